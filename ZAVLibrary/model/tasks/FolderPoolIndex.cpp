#include "model/tasks/FolderPoolIndex.h"

#include "platform/LocalizedCompare.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace zav {
namespace {

// The folder of a relative path: its non-empty components but the last, joined by "/".
std::string folderOf(std::string_view rel) {
    std::string folder;
    std::string_view pending; // the component seen last; a folder only once another follows it
    std::size_t start = 0;
    while (start <= rel.size()) {
        const std::size_t slash = std::min(rel.find('/', start), rel.size());
        const std::string_view component = rel.substr(start, slash - start);
        if (!component.empty()) {
            if (!pending.empty()) {
                if (!folder.empty()) {
                    folder += '/';
                }
                folder += pending;
            }
            pending = component;
        }
        start = slash + 1;
    }
    return folder;
}

// Sorts folder paths in Finder order, one collation key per distinct path.
void sortInFinderOrder(std::vector<std::string>& folders,
                       std::unordered_map<std::string, std::string>& keys) {
    for (const std::string& folder : folders) {
        if (!keys.contains(folder)) {
            keys.emplace(folder, localizedStandardSortKey(folder));
        }
    }
    std::sort(folders.begin(), folders.end(), [&keys](const std::string& a, const std::string& b) {
        const std::string& keyA = keys.at(a);
        const std::string& keyB = keys.at(b);
        return keyA != keyB ? keyA < keyB : a < b;
    });
}

} // namespace

NativeFolderPoolIndex buildFolderPoolIndex(std::string rootName,
                                           std::span<const LibrarySnapshot::Item> items) {
    NativeFolderPoolIndex index;
    index.rootName = std::move(rootName);
    // Many sounds share a folder, and a scan lists a folder's sounds together: count into a hash map, skip
    // the lookup while the folder repeats, and walk a folder up to the top only the first time it is seen.
    std::unordered_map<std::string, std::int64_t> counts;
    std::set<std::string> folders;
    std::string folder;
    std::string previous;
    std::int64_t* previousCount = nullptr;
    for (const LibrarySnapshot::Item& item : items) {
        folder = folderOf(item.rel);
        if (previousCount && folder == previous) {
            ++*previousCount;
            continue;
        }
        const auto [slot, added] = counts.try_emplace(folder, 0);
        ++slot->second;
        previousCount = &slot->second;
        previous = folder;
        if (!added) {
            continue;
        }
        for (std::size_t end = folder.size(); end > 0;) {
            const std::string prefix = folder.substr(0, end);
            if (!folders.insert(prefix).second) {
                break; // its ancestors were added with it
            }
            const std::size_t slash = prefix.rfind('/');
            end = slash == std::string::npos ? 0 : slash;
        }
    }
    index.counts.insert(counts.begin(), counts.end());
    std::unordered_map<std::string, std::string> keys;
    index.paths.reserve(index.counts.size());
    for (const auto& [folder, count] : index.counts) {
        index.paths.push_back(folder);
    }
    sortInFinderOrder(index.paths, keys);
    for (const std::string& folder : folders) {
        const std::size_t slash = folder.rfind('/');
        const std::string parent = slash == std::string::npos ? std::string() : folder.substr(0, slash);
        index.children[parent].push_back(folder);
    }
    for (auto& [parent, list] : index.children) {
        sortInFinderOrder(list, keys);
    }
    return index;
}

} // namespace zav
