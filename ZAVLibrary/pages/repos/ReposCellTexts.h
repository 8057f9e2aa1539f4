#pragma once

#include "repository/CloudStore.h"
#include "storage/files/Provenance.h"
#include "storage/library/LibrarySnapshot.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// The texts of the repository page's table cells, by table and column identifier. Plain functions.
namespace zav {

// The short licence label of a Freesound result, tested in order on the text as it is: "/zero/" gives
// "CC0", "by-nc" "CC-BY-NC", "/by/" "CC-BY", an empty text "unrecorded", anything else "Licensed".
std::string shortLicense(std::string_view license);

// Seconds as "%.2f s"; "—" when unknown or not finite.
std::string repoSecondsText(std::optional<double> seconds);

// A text cell of a downloads row (any column but "wave" and "actions"); `peak` is the stored waveform of
// the download's library item, when it has one.
std::string downloadCellText(const DownloadRecord& record, std::string_view column, const PeakSnapshot* peak);

// A text cell of a cloud row.
std::string cloudCellText(const CloudStore::Entry& entry, std::string_view column);

// A text cell of a Freesound result (any value; only a JSON object has fields).
std::string resultCellText(const nlohmann::json& result, std::string_view column);

// Where a downloaded sound lies in the library: "Downloads/" and its file name (its library item is the
// one at that relative path).
std::string downloadItemRel(const DownloadRecord& record);

} // namespace zav
