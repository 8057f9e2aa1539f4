/*
 * Builds the texts for groups of duplicate sounds and works out which copies go to the Trash and
 * what is left afterwards. A `Keepers` map ties a group's index to the id kept in it, so groups
 * and keepers must always be passed as a matching pair. `firstKeepers` makes the initial pair,
 * `itemsToTrash` picks the other copies, `removedIDs` turns the completed paths into ids, and
 * `afterRemoval` uses those to build the next pair. The sizes shown come from the same selection
 * through `trashedKb`.
 */
#include "maintenance/views/DuplicatesTexts.h"

#include "platform/NumberFormat.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace zav::duplicates {
namespace {

constexpr const char* kNoBreakSpace = "\u00a0";

// Works byte by byte, which leaves multi-byte UTF-8 characters intact because none of their bytes
// equals a plain space.
std::string withNoBreakSpaces(const std::string& text) {
    std::string result;
    for (char character : text) {
        if (character == ' ') {
            result += kNoBreakSpace;
        } else {
            result += character;
        }
    }
    return result;
}

std::string upperExtension(const LibrarySnapshot::Item& item) {
    const std::string& name = item.file.empty() ? item.rel : item.file;
    const auto dot = name.rfind('.');
    // Both a name without a dot and one ending in a dot give an empty result, and `detailLine`
    // then omits the part. "door.wav" gives "WAV".
    if (dot == std::string::npos || dot + 1 >= name.size()) {
        return {};
    }
    std::string extension = name.substr(dot + 1);
    // The `unsigned char` parameter matters: `std::toupper` is undefined for the negative values a
    // plain `char` can hold.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char character) { return static_cast<char>(std::toupper(character)); });
    return extension;
}

} // namespace

std::string groupHeader(std::size_t copies, std::optional<double> duration, std::int64_t freedKb) {
    std::string seconds;
    if (duration) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2f s", *duration);
        seconds = buffer;
    }
    return std::to_string(copies) + " copies · " + seconds + " · frees " + formatByteCount(freedKb * 1024);
}

std::string summaryLine(const Groups& groups, const Keepers& keepers) {
    if (groups.empty()) {
        return kEmptySummary;
    }
    std::int64_t extra = 0;
    std::int64_t freed = 0;
    for (std::size_t index = 0; index < groups.size(); ++index) {
        // The cast comes before the subtraction so that the arithmetic is signed. Groups of 3 and
        // 2 sounds add 2 + 1 = 3 extra copies. The freed size describes those same copies only if
        // each group has a keeper that belongs to it.
        extra += static_cast<std::int64_t>(groups[index].size()) - 1;
        freed += trashedKb(groups, keepers, index);
    }
    const auto count = static_cast<std::int64_t>(groups.size());
    return formatDecimal(count) + (count == 1 ? " sound is" : " sounds are") + " stored more than once · " +
           withNoBreakSpaces(formatDecimal(extra) + (extra == 1 ? " extra copy" : " extra copies")) + " · " +
           withNoBreakSpaces(formatByteCount(freed * 1024) + " to free");
}

std::string channelText(std::int64_t channels) {
    if (channels == 1) {
        return "mono";
    }
    if (channels == 2) {
        return "stereo";
    }
    return std::to_string(channels) + " channels";
}

std::string detailLine(const LibrarySnapshot::Item& item, const PeakSnapshot* peaks) {
    std::vector<std::string> parts;
    if (std::string extension = upperExtension(item); !extension.empty()) {
        parts.push_back(std::move(extension));
    }
    // Without peaks both the rate and the channel part are left out. A rate of 44100 prints as
    // "44.1 kHz".
    if (peaks != nullptr) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f kHz", static_cast<double>(peaks->r) / 1000.0);
        parts.emplace_back(buffer);
        parts.push_back(channelText(peaks->c));
    }
    parts.push_back(formatByteCount(item.sizeKb * 1024));
    if (!item.rel.empty()) {
        parts.push_back(item.rel);
    }
    std::string line;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        line += (index > 0 ? " · " : "") + parts[index];
    }
    return line;
}

std::string confirmMessage(std::size_t count) {
    return "Move " + std::to_string(count) + " duplicate " + (count == 1 ? "copy" : "copies") + " to Trash?";
}

Keepers firstKeepers(const Groups& groups) {
    Keepers keepers;
    for (std::size_t index = 0; index < groups.size(); ++index) {
        // An empty group gets no entry, since `front()` on it would be undefined.
        if (!groups[index].empty()) {
            keepers[index] = groups[index].front().id;
        }
    }
    return keepers;
}

Group itemsToTrash(const Groups& groups, const Keepers& keepers, std::size_t index) {
    if (index >= groups.size()) {
        return {};
    }
    const auto keeper = keepers.find(index);
    Group items;
    for (const auto& item : groups[index]) {
        // With no keeper, or one whose id is not in this group, every sound is returned and no
        // copy would stay. Refresh the keepers together with the groups before sending the result
        // to the Trash.
        if (keeper == keepers.end() || item.id != keeper->second) {
            items.push_back(item);
        }
    }
    return items;
}

std::int64_t trashedKb(const Groups& groups, const Keepers& keepers, std::size_t index) {
    std::int64_t total = 0;
    for (const auto& item : itemsToTrash(groups, keepers, index)) {
        total += item.sizeKb;
    }
    return total;
}

Remaining afterRemoval(const Groups& groups, const Keepers& keepers, const std::vector<std::string>& removedIDs) {
    const std::set<std::string> removed(removedIDs.begin(), removedIDs.end());
    // Keeper ids are pooled without their group index, because indices shift once groups are
    // dropped. Ids are enough to find an earlier choice again.
    std::set<std::string> kept;
    for (const auto& [index, id] : keepers) {
        kept.insert(id);
    }
    Remaining remaining;
    for (const auto& group : groups) {
        Group left;
        for (const auto& item : group) {
            if (!removed.contains(item.id)) {
                left.push_back(item);
            }
        }
        // A single remaining sound is no longer a duplicate, so its group disappears and later
        // groups move up: if group 0 is dropped, the old group 1 becomes group 0.
        if (left.size() < 2) {
            continue;
        }
        const auto keeper = std::find_if(left.begin(), left.end(), [&](const auto& item) { return kept.contains(item.id); });
        // The size is read before the push below, so it is the index this group is about to get.
        // If the old keeper was itself removed, the first remaining sound takes over.
        remaining.keepers[remaining.groups.size()] = keeper != left.end() ? keeper->id : left.front().id;
        remaining.groups.push_back(std::move(left));
    }
    return remaining;
}

std::vector<std::string> removedIDs(const Group& sent, const std::vector<std::string>& completed) {
    const std::set<std::string> finished(completed.begin(), completed.end());
    std::vector<std::string> ids;
    for (const auto& item : sent) {
        // Completion is matched by relative path while the result carries ids, which is what
        // `afterRemoval` expects. Sounds that did not complete are left out and so stay in their
        // groups.
        if (finished.contains(item.rel)) {
            ids.push_back(item.id);
        }
    }
    return ids;
}

} // namespace zav::duplicates
