/*
 * Reads the stored column widths, decides which side columns fit beside the preview and prepares
 * the layout to store again. Stored JSON first becomes a map of numbers, which both the placement
 * and the save start from. Entries under other names pass through a save unchanged, apart from
 * "timeline".
 */
#include "studio/session/viewmodels/StudioColumnLayout.h"

#include <cmath>

namespace zav {

namespace {

// The room left counts both dividers: a 1000 point page with 400 for the sources and 296 for the
// inspector leaves 302, which is under 320.
bool studioPreviewKeepsRoom(double width, double sources, double inspector) {
    return width - sources - inspector - 2 * kStudioColumnsDivider >= kStudioColumnsPreviewNarrowest;
}

std::optional<double> studioUsableWidth(const std::map<std::string, double>& stored, const std::string& key) {
    const auto found = stored.find(key);
    if (found == stored.end() || !std::isfinite(found->second) || found->second <= 0) {
        return std::nullopt;
    }
    return found->second;
}

nlohmann::json studioLayoutJson(const std::map<std::string, double>& layout) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : layout) {
        object[key] = value;
    }
    return object;
}

} // namespace

std::map<std::string, double> studioStoredLayout(const nlohmann::json* stored) {
    std::map<std::string, double> layout;
    if (stored == nullptr || !stored->is_object()) {
        return layout;
    }
    for (const auto& [key, value] : stored->items()) {
        // One value that is not a number discards the entries read before it too, so no partly
        // read layout is used.
        if (!value.is_number()) {
            return {};
        }
        layout[key] = value.get<double>();
    }
    return layout;
}

StudioColumnWidths studioColumnWidths(const std::map<std::string, double>& stored, double width) {
    StudioColumnWidths widths;
    // Set by the entry's presence alone, even when its width is unusable and the default is taken.
    widths.storedSources = stored.contains("sources");
    const std::optional<double> sources = studioUsableWidth(stored, "sources");
    const std::optional<double> inspector = studioUsableWidth(stored, "inspector");
    // The sources are tested against the default inspector, then the inspector against the sources
    // just settled. In a 1000 point page, stored widths 350 and 340 keep the 350 (352 left) but
    // turn the 340 down (308 left), so the inspector gets 296.
    if (sources && studioPreviewKeepsRoom(width, *sources, kStudioInspectorColumnWidth)) {
        widths.sources = *sources;
    }
    if (inspector && studioPreviewKeepsRoom(width, widths.sources, *inspector)) {
        widths.inspector = *inspector;
    }
    return widths;
}

StudioColumnVisibility studioColumnVisibility(double width, bool blocksOpen, bool sourcesOverInspector) {
    StudioColumnVisibility shown;
    // A width of zero or less means no measurement yet and is treated as wide.
    if (width >= kStudioColumnsWide || width <= 0) {
        shown.sourcesOverInspector = false;
        shown.sources = blocksOpen;
        shown.inspector = true;
        return shown;
    }
    shown.sourcesOverInspector = sourcesOverInspector;
    shown.sources = blocksOpen && sourcesOverInspector;
    shown.inspector = !shown.sources;
    return shown;
}

std::optional<nlohmann::json> studioSavedLayout(const nlohmann::json* stored, bool byHand,
                                                std::optional<double> sourcesWidth,
                                                std::optional<double> inspectorWidth) {
    std::map<std::string, double> layout = studioStoredLayout(stored);
    if (byHand) {
        if (sourcesWidth && std::isfinite(*sourcesWidth)) {
            layout["sources"] = *sourcesWidth;
        }
        if (inspectorWidth && std::isfinite(*inspectorWidth)) {
            layout["inspector"] = *inspectorWidth;
        }
    }
    layout.erase("timeline");
    nlohmann::json written = studioLayoutJson(layout);
    // Compared with the raw stored value, not the parsed map, so stored text or a list is replaced
    // by an object even when no width changed.
    if (stored != nullptr && *stored == written) {
        return std::nullopt;
    }
    return written;
}

} // namespace zav
