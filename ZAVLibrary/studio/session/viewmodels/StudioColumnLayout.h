#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

// The editor page's three columns: the widths kept under "native:studio-layout", which side columns show
// at a width, and the dictionary a save writes. No Qt.
namespace zav {

inline constexpr double kStudioSourcesColumnWidth = 256;
inline constexpr double kStudioInspectorColumnWidth = 296;
inline constexpr double kStudioColumnsPreviewNarrowest = 320;
inline constexpr double kStudioColumnsWide = 914;
inline constexpr double kStudioColumnsDivider = 1;

// The stored layout as a dictionary of numbers; anything else (text, a list, a dictionary holding a value
// that is not a number) counts as empty.
std::map<std::string, double> studioStoredLayout(const nlohmann::json* stored);

// The widths the first placement gives the side columns in a page `width` wide. A width that is not a
// positive finite number, or that would leave the preview under 320 points, falls back to its default.
struct StudioColumnWidths {
    double sources = kStudioSourcesColumnWidth;
    double inspector = kStudioInspectorColumnWidth;
    bool storedSources = false; // the layout holds "sources": later resizes count as by hand
};
StudioColumnWidths studioColumnWidths(const std::map<std::string, double>& stored, double width);

// Which side columns show. Wide (≥ 914 points, or not measured yet): the sources when wanted, and the
// inspector; narrow: one of them, the sources only when brought over the inspector.
struct StudioColumnVisibility {
    bool sources = true;
    bool inspector = true;
    bool sourcesOverInspector = false; // cleared in a wide page
};
StudioColumnVisibility studioColumnVisibility(double width, bool blocksOpen, bool sourcesOverInspector);

// The dictionary a save writes, or none when it equals the stored one: after a drag by hand the visible
// columns' widths replace their entries (a hidden column keeps its own), and "timeline" goes.
std::optional<nlohmann::json> studioSavedLayout(const nlohmann::json* stored, bool byHand,
                                                std::optional<double> sourcesWidth,
                                                std::optional<double> inspectorWidth);

} // namespace zav
