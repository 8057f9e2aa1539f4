#pragma once

#include "model/NativeEditorDestination.h"
#include "storage/files/Provenance.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The texts the Explorer's cells show, as plain functions of the model's values.
namespace zav {

// One number through a printf format (such as "%.1f"), for the texts of cells and the inspector.
std::string explorerPrinted(const char* format, double value);

// "%.2f s" of the duration; "0.00 s" without a waveform or when the duration is not a finite number.
std::string explorerDurationText(const PeakSnapshot* peak);

// "Mono", "Stereo", else the count and " channels".
std::string explorerChannelText(std::int64_t channels);

// The name tooltip: the display name, the facts (pack unless "(root)" or empty; with a waveform its
// channels and "%.1f kHz") joined with " · ", and the relative path, one per line.
std::string explorerNameTooltip(const std::string& displayName, const LibrarySnapshot::Item& item,
                                const PeakSnapshot* peak);

// The match reasons joined with ", " while there is a query, else empty.
std::string explorerReasonsText(const std::string& query, const std::vector<std::string>* reasons);

// The licence of a downloaded sound: empty without a record, "unrecorded" without provenance, else its
// licence name.
std::string explorerLicenseText(const std::map<std::string, DownloadRecord>& records, const std::string& rel);

// The sound's tags, then those of its top sound classes not already among them (compared exactly),
// joined with ", ".
std::string explorerTagsText(const std::vector<std::string>& tags, const std::vector<std::string>& classes);

// The file's extension in upper case.
std::string explorerFormatText(const std::string& file);

// A sound's size as a file manager shows it (decimal units), from its size in kilobytes of 1,024 bytes.
std::string soundSizeText(std::int64_t sizeKb);

std::string explorerPreviewTooltip(const std::string& name);
std::string explorerSimilarExplanation(bool anyAnalysed);
std::string explorerSimilarTooltip(const std::string& name, bool anyAnalysed);
std::string explorerSimilarAccessibilityLabel(const std::string& name);
// "Drag <name> into <editor>" for editors fed through the handoff window, else the action title, ": "
// and the name.
std::string explorerSendTooltip(const std::string& name, NativeEditorDestination destination);

// Sounds saved by Studio live under "Imports/Made in Studio/".
bool explorerMadeInStudio(const LibrarySnapshot::Item& item);

// The downloads keyed by library-relative path ("Downloads/" and the file); the first record of a path
// wins.
std::map<std::string, DownloadRecord> explorerDownloadRecords(const std::vector<DownloadRecord>& records);

} // namespace zav
