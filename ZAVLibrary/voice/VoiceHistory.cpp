/*
 * Picks the generated voices out of the library's sounds, orders them by file date and words their
 * rows and messages. A reload filters the sounds, refreshes the date cache if the library revision
 * moved, then sorts and copies the rows, which row lookups search afterwards. The list and the
 * dates have separate revisions, so a changed list alone costs no file work.
 */
#include "voice/VoiceHistory.h"

#include "model/LibraryFileActions.h"
#include "voice/VoiceFormat.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav {

VoiceHistoryDates readVoiceHistoryDates(const std::filesystem::path& root,
                                        const std::vector<const LibrarySnapshot::Item*>& items) {
    using Date = std::filesystem::file_time_type;
    VoiceHistoryDates dates;
    dates.reserve(items.size());
    // Each file is looked up from the open library folder, so its path is not resolved from / every time.
    const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const LibrarySnapshot::Item* item : items) {
        struct stat info {};
        // fstatat ignores the folder for an absolute path, so a leading slash is refused first. A
        // folder that did not open gives every item the distant past.
        if (folder < 0 || item->rel.starts_with('/') || ::fstatat(folder, item->rel.c_str(), &info, 0) != 0) {
            dates[item->id] = Date::min();
            continue;
        }
        // The file clock counts from the same epoch as the system clock here (libstdc++).
        const auto since = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
        // Subtracts the system time of the file clock's zero point, which turns a count from the
        // system clock's epoch into the file clock's own.
        dates[item->id] = Date(std::chrono::duration_cast<Date::duration>(since) -
                              std::chrono::duration_cast<Date::duration>(
                                  std::chrono::file_clock::to_sys(Date()).time_since_epoch()));
    }
    if (folder >= 0) {
        ::close(folder);
    }
    return dates;
}

bool VoiceHistoryList::reload(const std::vector<LibrarySnapshot::Item>& items,
                              const nlohmann::json* generatedVoices, std::int64_t listRevision,
                              std::int64_t libraryRevision, const DateReader& readDates) {
    // Any different number rebuilds, a lower one too. The revision starts at -1, so a first call
    // with -1 would do nothing.
    if (historyRevision_ == listRevision) {
        return false;
    }
    historyRevision_ = listRevision;
    // The sounds marked true, gathered once: a library of 100,000 sounds asks for each of them.
    std::unordered_set<std::string_view> marked;
    if (generatedVoices != nullptr && generatedVoices->is_object()) {
        marked.reserve(generatedVoices->size());
        for (const auto& [id, value] : generatedVoices->items()) {
            // Only a JSON true counts, not 1 or "true"; get<bool> throws for other types, so the
            // type is tested first.
            if (value.is_boolean() && value.get<bool>()) {
                // The set holds views of the object's own keys, so it must not outlive the JSON.
                marked.insert(id);
            }
        }
    }
    std::vector<const LibrarySnapshot::Item*> listed;
    for (const auto& item : items) {
        // One test for both conditions, so a sound that meets both is listed once.
        if (item.rel.starts_with(LibraryFileActions::kVoiceDesignerFolder) || marked.contains(item.id)) {
            listed.push_back(&item);
        }
    }
    if (datesRevision_ != libraryRevision) {
        datesRevision_ = libraryRevision;
        auto read = readDates ? readDates(listed) : std::nullopt;
        // Without a reader or an answer the cache is emptied, so dates of an earlier library
        // revision are not kept.
        dates_ = read ? std::move(*read) : VoiceHistoryDates();
    }
    using Date = std::filesystem::file_time_type;
    std::vector<std::pair<Date, const LibrarySnapshot::Item*>> order;
    order.reserve(listed.size());
    for (const auto* item : listed) {
        const auto found = dates_.find(item->id);
        // A sound without a cached date sorts at the end, with those whose file could not be read.
        order.emplace_back(found == dates_.end() ? Date::min() : found->second, item);
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first > b.first;
        }
        // Equal dates fall back to the id, because std::sort is not stable and rows could
        // otherwise change places between rebuilds.
        return a.second->id < b.second->id;
    });
    generated_.clear();
    generated_.reserve(order.size());
    for (const auto& entry : order) {
        // Copied, since the pointers lead into the caller's list and hold only during this call.
        generated_.push_back(*entry.second);
    }
    return true;
}

std::optional<int> VoiceHistoryList::rowOf(const std::string& soundID) const {
    const auto found = std::find_if(generated_.begin(), generated_.end(),
                                    [&](const LibrarySnapshot::Item& item) { return item.id == soundID; });
    if (found == generated_.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - generated_.begin());
}

bool voiceHistoryClickPlays(int clickedRow, int rowCount, int selectedCount, bool extendsSelection,
                            int clickCount) {
    return clickedRow >= 0 && clickedRow < rowCount && selectedCount == 1 && !extendsSelection && clickCount == 1;
}

std::string voiceHistoryCopiesMessage(int copied) {
    // Every count but 1 takes the plural, 0 included.
    return "Saved " + std::to_string(copied) + (copied == 1 ? " copy" : " copies") + " to Downloads.";
}

std::string voiceHistoryDuration(const PeakSnapshot* peaks) {
    return peaks != nullptr ? formatDouble("%.2f s", peaks->d) : std::string();
}

std::string voiceHistoryDetail(const std::string& duration, const std::string& file) {
    std::string extension = std::filesystem::path(file).extension().string();
    // The extension still has its dot: "take.wav" gives ".wav", then "WAV", and with "3.40 s" the
    // line reads "Generated voice · 3.40 s · WAV".
    if (!extension.empty()) {
        extension.erase(0, 1);
    }
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::string detail = "Generated voice";
    for (const std::string& part : {duration, extension}) {
        if (!part.empty()) {
            detail += " · " + part;
        }
    }
    return detail;
}

} // namespace zav
