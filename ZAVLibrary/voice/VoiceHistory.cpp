#include "voice/VoiceHistory.h"

#include "model/LibraryFileActions.h"
#include "voice/VoiceFormat.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace zav {

VoiceHistoryDates readVoiceHistoryDates(const std::filesystem::path& root,
                                        const std::vector<LibrarySnapshot::Item>& items) {
    VoiceHistoryDates dates;
    dates.reserve(items.size());
    for (const auto& item : items) {
        std::error_code error;
        const auto date = std::filesystem::last_write_time(root / item.rel, error);
        dates[item.id] = error ? std::filesystem::file_time_type::min() : date;
    }
    return dates;
}

bool VoiceHistoryList::reload(const std::vector<LibrarySnapshot::Item>& items,
                              const nlohmann::json* generatedVoices, std::int64_t listRevision,
                              std::int64_t libraryRevision, const DateReader& readDates) {
    if (historyRevision_ == listRevision) {
        return false;
    }
    historyRevision_ = listRevision;
    const nlohmann::json* marks = generatedVoices != nullptr && generatedVoices->is_object() ? generatedVoices : nullptr;
    generated_.clear();
    for (const auto& item : items) {
        if (LibraryFileActions::isGeneratedVoice(item, marks)) {
            generated_.push_back(item);
        }
    }
    if (datesRevision_ != libraryRevision) {
        datesRevision_ = libraryRevision;
        auto read = readDates ? readDates(generated_) : std::nullopt;
        dates_ = read ? std::move(*read) : VoiceHistoryDates();
    }
    using Date = std::filesystem::file_time_type;
    std::vector<std::pair<Date, std::size_t>> order;
    order.reserve(generated_.size());
    for (std::size_t i = 0; i < generated_.size(); ++i) {
        const auto found = dates_.find(generated_[i].id);
        order.emplace_back(found == dates_.end() ? Date::min() : found->second, i);
    }
    std::sort(order.begin(), order.end(), [this](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first > b.first;
        }
        return generated_[a.second].id < generated_[b.second].id;
    });
    std::vector<LibrarySnapshot::Item> sorted;
    sorted.reserve(generated_.size());
    for (const auto& entry : order) {
        sorted.push_back(std::move(generated_[entry.second]));
    }
    generated_ = std::move(sorted);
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
    return "Saved " + std::to_string(copied) + (copied == 1 ? " copy" : " copies") + " to Downloads.";
}

std::string voiceHistoryDuration(const PeakSnapshot* peaks) {
    return peaks != nullptr ? formatDouble("%.2f s", peaks->d) : std::string();
}

std::string voiceHistoryDetail(const std::string& duration, const std::string& file) {
    std::string extension = std::filesystem::path(file).extension().string();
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
