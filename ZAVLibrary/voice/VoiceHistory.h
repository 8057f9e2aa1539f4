#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The list of generated voices on the voice page, without its widgets: which library sounds it lists
// (those in "Imports/Voice Designer/" and those marked true in "native:generated-voices"), their order
// (newest file first, then by sound id), the file dates cached per library revision, and the small rules
// of its rows and buttons. Main thread only; the date reader does file work.
namespace zav {

using VoiceHistoryDates = std::unordered_map<std::string, std::filesystem::file_time_type>;

// The modification dates of `items`' files under `root`; a file whose date cannot be read gets the most
// distant past.
VoiceHistoryDates readVoiceHistoryDates(const std::filesystem::path& root,
                                        const std::vector<const LibrarySnapshot::Item*>& items);

class VoiceHistoryList {
public:
    // Reads the dates of the listed sounds; none when the library folder cannot be opened.
    using DateReader =
        std::function<std::optional<VoiceHistoryDates>(const std::vector<const LibrarySnapshot::Item*>&)>;

    // Rebuilds the rows when `listRevision` moved since the last rebuild, reading the dates again only
    // when `libraryRevision` moved too; whether the rows were rebuilt. `generatedVoices` is the stored
    // "native:generated-voices" (anything but an object counts as absent).
    bool reload(const std::vector<LibrarySnapshot::Item>& items, const nlohmann::json* generatedVoices,
                std::int64_t listRevision, std::int64_t libraryRevision, const DateReader& readDates);

    const std::vector<LibrarySnapshot::Item>& generated() const { return generated_; }
    std::int64_t historyRevision() const { return historyRevision_; }
    std::int64_t datesRevision() const { return datesRevision_; }
    const VoiceHistoryDates& dates() const { return dates_; }
    // The row of a sound id, if listed.
    std::optional<int> rowOf(const std::string& soundID) const;

private:
    std::vector<LibrarySnapshot::Item> generated_;
    std::int64_t historyRevision_ = -1;
    std::int64_t datesRevision_ = -1;
    VoiceHistoryDates dates_;
};

// Whether a click on the list plays the clicked row: inside the list, exactly one row selected, a single
// click that neither extends nor toggles the selection (no Shift, no Ctrl).
bool voiceHistoryClickPlays(int clickedRow, int rowCount, int selectedCount, bool extendsSelection,
                            int clickCount);

// "Saved 1 copy to Downloads." / "Saved 3 copies to Downloads.".
std::string voiceHistoryCopiesMessage(int copied);

// The row's duration ("3.40 s") from the sound's peaks; empty without peaks.
std::string voiceHistoryDuration(const PeakSnapshot* peaks);

// The row's second tool-tip line: "Generated voice", the duration and the file's extension in capitals,
// empty parts left out, joined by " · ".
std::string voiceHistoryDetail(const std::string& duration, const std::string& file);

} // namespace zav
