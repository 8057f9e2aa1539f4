/*
 * Turns storage entries, a cache size and plain counts into the sentences a storage list shows.
 * One predicate decides which entries a filter lets through, and the summary line counts with that
 * same predicate, so the two agree. The detail line is gathered as separate parts and joined at
 * the end, which lets a part be left out without stray separators. The caller hands in the current
 * time, and no state is kept between calls.
 */
#include "pages/settings/StorageTexts.h"

#include "delivery/NativeSentAudioStore.h"
#include "delivery/RenderedFXCache.h"
#include "platform/DateText.h"
#include "platform/NumberFormat.h"

#include <QString>

#include <algorithm>

namespace zav {
namespace {

std::string countedFiles(std::int64_t count) {
    return formatCounted(count, "file", "files");
}

// Matches whole folder names: "Sent Audio/kick.wav" lies in "Sent Audio", while "Sent Audio
// Old/kick.wav" does not because a space follows the prefix.
bool recordPathStartsWith(const NativeSentAudioEntry& entry, std::string_view folder) {
    const std::string& path = entry.record.path;
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

DateTime asDateTime(std::chrono::system_clock::time_point time) {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(time);
}

std::string upperCasedFirstLetter(const std::string& text) {
    if (text.empty()) {
        return text;
    }
    // Goes through QString because a first letter such as "é" takes two bytes in UTF-8 and cannot
    // be upper-cased byte by byte.
    const QString whole = QString::fromStdString(text);
    return (whole.left(1).toUpper() + whole.mid(1)).toStdString();
}

} // namespace

StorageFilter storageFilterAt(int index) {
    // The range is checked before the cast, so -1 or 5 gives all and not a value without a name.
    return index >= 0 && index <= 4 ? static_cast<StorageFilter>(index) : StorageFilter::all;
}

bool passesStorageFilter(const NativeSentAudioEntry& entry, StorageFilter filter) {
    switch (filter) {
    case StorageFilter::all:
        return true;
    case StorageFilter::versions:
        return !entry.untracked && recordPathStartsWith(entry, "Sent Audio");
    case StorageFilter::copies:
        return !entry.untracked && recordPathStartsWith(entry, "Editor Transfers");
    case StorageFilter::temporary:
        // Looks at the record alone and not at its folder, so an entry may pass this filter as
        // well as another one. The counts of the filters therefore need not add up to the total.
        return isExpirable(entry.record);
    case StorageFilter::earlier:
        return entry.untracked;
    }
    return false;
}

std::string storageSummary(const std::vector<NativeSentAudioEntry>& entries, StorageFilter filter) {
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    for (const NativeSentAudioEntry& entry : entries) {
        if (passesStorageFilter(entry, filter)) {
            ++count;
            bytes += entry.size;
        }
    }
    // Tests the count and not the bytes, so a single empty file is still reported as one file.
    return count == 0 ? std::string("None") : countedFiles(count) + " · " + formatByteCount(bytes);
}

std::string previewCacheSummary(const NativeFXCacheSize& cache) {
    return cache.entries == 0 ? std::string("Empty")
                              : countedFiles(cache.entries) + " · " + formatByteCount(cache.bytes);
}

std::string storageTotal(const std::vector<NativeSentAudioEntry>& entries, const NativeFXCacheSize& cache) {
    std::int64_t bytes = cache.bytes;
    for (const NativeSentAudioEntry& entry : entries) {
        bytes += entry.size;
    }
    return formatByteCount(bytes);
}

std::string storageEntryTitle(const NativeSentAudioEntry& entry) {
    if (entry.untracked) {
        return "Edited sound from an earlier version";
    }
    return entry.record.edit.empty() ? entry.record.title : entry.record.title + " — " + entry.record.edit;
}

// For a tracked entry with the uses "Dragged" and "Saved", last used 20 seconds ago and with no
// removal time or voice mark, the parts give "Dragged into an app, saved as a file · used just now
// · " and the size. An untracked entry has no usage part and starts with its age.
std::string storageEntryDetail(const NativeSentAudioEntry& entry, std::chrono::system_clock::time_point now,
                               NativeCopyCleanup period) {
    std::vector<std::string> parts;
    if (!entry.untracked) {
        const std::vector<std::string>& uses = entry.record.uses;
        std::vector<std::string> applications;
        // "Dragged" and "Saved" share the list with application names, so they are taken out here
        // and worded separately below.
        std::copy_if(uses.begin(), uses.end(), std::back_inserter(applications),
                     [](const std::string& use) { return use != "Dragged" && use != "Saved"; });
        std::vector<std::string> pieces;
        if (!applications.empty()) {
            pieces.push_back("Used in " + formatList(applications));
        }
        const auto has = [&](const char* marker) {
            return std::find(uses.begin(), uses.end(), marker) != uses.end();
        };
        if (has("Dragged")) {
            // The capital is used just when this piece comes first; after "Used in …" it continues
            // the same sentence.
            pieces.push_back(pieces.empty() ? "Dragged into an app" : "dragged into an app");
        }
        if (has("Saved")) {
            pieces.push_back(pieces.empty() ? "Saved as a file" : "saved as a file");
        }
        std::string usage;
        for (const std::string& piece : pieces) {
            usage += (usage.empty() ? "" : ", ") + piece;
        }
        parts.push_back(usage.empty() ? std::string("Not sent yet") : usage);
    }
    const auto lastUsed = entry.record.lastUsed;
    // A last use later than now, as after the clock was set back, would give a negative age that
    // passes the 60 second test. The first condition sends it to the relative wording instead. An
    // age of exactly 60 seconds goes there too.
    if (lastUsed <= now && now - lastUsed < std::chrono::seconds(60)) {
        parts.emplace_back("used just now");
    } else {
        parts.push_back("used " + formatRelativeDateTime(asDateTime(lastUsed), asDateTime(now)));
    }
    parts.push_back(formatByteCount(entry.size));
    const auto length = copyCleanupPeriod(period);
    if (isExpirable(entry.record) && length) {
        // A removal time already past is shown as now. With a period of 7 days and a last use 9
        // days ago, the sum lies 2 days back and would read as if the file were gone.
        const auto removal = std::max(now, lastUsed + *length);
        parts.push_back("removed " + formatRelativeDateTime(asDateTime(removal), asDateTime(now)));
    } else if (entry.record.voice) {
        parts.emplace_back("voiceover, kept");
    }
    std::string detail;
    for (const std::string& part : parts) {
        detail += (detail.empty() ? "" : " · ") + part;
    }
    // Needed for untracked entries, whose first part begins with the lower-case "used".
    return upperCasedFirstLetter(detail);
}

std::vector<std::string> linkingApplications(const std::vector<NativeSentAudioEntry>& entries) {
    std::vector<std::string> names;
    for (const NativeSentAudioEntry& entry : entries) {
        for (const std::string& use : entry.record.uses) {
            if (std::find(kLinkedUses.begin(), kLinkedUses.end(), use) != kLinkedUses.end()) {
                names.push_back(use);
            }
        }
    }
    // Sorting brings equal names side by side, which std::unique needs to drop the repeats.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string trashQuestion(std::int64_t count) {
    return "Move " + countedFiles(count) + " to the Trash?";
}

std::string trashInformation(const std::vector<std::string>& applications) {
    if (applications.empty()) {
        return "You can put them back from the Trash in the file manager. Your original sounds are not "
               "touched.";
    }
    return "Used in " + formatList(applications) +
           ". Projects there link to these files and will show them as missing until you put them back from "
           "the "
           "Trash. Your original sounds are not touched.";
}

std::string trashFailureText(std::int64_t count) {
    return countedFiles(count) + " could not be moved to the Trash.";
}

std::string removedCopiesStatus(std::int64_t count) {
    if (count <= 0) {
        return "No CapCut copies are old enough to remove";
    }
    return "Removed " + formatDecimal(count) + (count == 1 ? " CapCut copy" : " CapCut copies");
}

} // namespace zav
