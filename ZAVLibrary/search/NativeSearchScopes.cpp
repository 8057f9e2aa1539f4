#include "search/NativeSearchScopes.h"

#include <algorithm>

namespace zav {

namespace {

// True when the folder path of `rel` (see searchFolderPath) equals `path`, without building it.
bool folderPathEquals(std::string_view rel, std::string_view path) {
    const std::size_t fileSlash = rel.rfind('/');
    std::string_view rest =
        fileSlash == std::string_view::npos ? std::string_view() : rel.substr(0, fileSlash);
    bool first = true;
    while (true) {
        // Skip empty pieces.
        while (!rest.empty() && rest.front() == '/') {
            rest.remove_prefix(1);
        }
        if (rest.empty()) {
            return path.empty();
        }
        if (!first) {
            if (path.empty() || path.front() != '/') {
                return false;
            }
            path.remove_prefix(1);
        }
        const std::size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        if (!path.starts_with(piece)) {
            return false;
        }
        path.remove_prefix(piece.size());
        rest.remove_prefix(piece.size());
        first = false;
    }
}

bool containsTag(const SearchWordList& tags, std::string_view tag) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

} // namespace

NativeSearchRecentPositions searchRecentPositions(const NativeSearchSelection& selection) {
    NativeSearchRecentPositions positions;
    for (std::size_t index = 0; index < selection.recent.size(); ++index) {
        positions.try_emplace(selection.recent[index], static_cast<int>(index));
    }
    return positions;
}

std::string searchFolderPath(std::string_view rel) {
    std::string path;
    const std::size_t fileSlash = rel.rfind('/');
    if (fileSlash == std::string_view::npos) {
        return path;
    }
    std::string_view rest = rel.substr(0, fileSlash);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        if (!piece.empty()) {
            if (!path.empty()) {
                path += '/';
            }
            path += piece;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(slash + 1);
    }
    return path;
}

bool entryMatchesScope(const NativeSearchEntry& entry, const NativeSearchSelection& selection,
                       const NativeSearchRecentPositions& recentPositions) {
    const std::string_view filter = selection.filter;
    const std::string& id = entry.item.id;
    if (filter == "favorites") {
        return selection.favorites.contains(id);
    }
    if (filter == "recent") {
        return recentPositions.contains(id);
    }
    if (filter == "selected") {
        return selection.selected.contains(id);
    }
    if (filter.starts_with("tag:")) {
        return containsTag(entry.savedTags, filter.substr(4));
    }
    if (filter.starts_with("folder:")) {
        return folderPathEquals(entry.item.rel, filter.substr(7));
    }
    if (filter.starts_with("pool:")) {
        return entry.pool == filter.substr(5);
    }
    if (filter.starts_with("similar:")) {
        return selection.similarRanks.contains(id);
    }
    if (filter.starts_with("project:")) {
        return selection.projectMembers.contains(id);
    }
    return true;
}

std::string sortText(const NativeSearchEntry& entry, std::string_view key) {
    if (key == "pool") {
        return entry.poolName;
    }
    if (key == "format") {
        const std::string& file = entry.item.file;
        const std::size_t dot = file.rfind('.');
        return dot == std::string::npos ? std::string() : file.substr(dot + 1);
    }
    if (key == "tags") {
        std::string text;
        for (const std::string_view tag : entry.savedTags) {
            text += tag;
        }
        return text;
    }
    return entry.title;
}

} // namespace zav
