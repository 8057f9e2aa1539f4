/*
 * Supplies the waveform peaks of the catalogue's tiles, from a cache file where possible and by
 * rendering otherwise. load fills peaks_ from the file, lists the keys still missing and starts
 * renderNext, which renders one key on the utility executor, posts the result to the main queue
 * and goes on to the next. After the last key, finish hands a copy of the map to the executor for
 * saving. Background steps work on captured copies, and life_ tells them whether the object still
 * exists.
 */
#include "studio/session/StudioTilePeaks.h"

#include "composition/engine/StudioPreviews.h"
#include "composition/engine/StudioRenderer.h"
#include "composition/model/StudioInstrumentInfo.h"
#include "composition/model/StudioKind.h"
#include "platform/AtomicFile.h"
#include "storage/analysis/PropertyList.h"
#include "studio/session/StudioSignalRoutines.h"

#include <cmath>
#include <string_view>
#include <system_error>
#include <utility>

namespace zav {
namespace {

constexpr std::string_view kCardWaveformsBundlePrefix = "com.zavlib.mac";

} // namespace

StudioTilePeaks::Services StudioTilePeaks::catalogueServices(MainQueue& mainQueue, Executor& utility) {
    Services services{mainQueue, utility, {}, {}, {}, {}, 0};
    for (const StudioKind& kind : StudioKind::all()) {
        services.kinds.push_back(kind.id);
    }
    for (const StudioKind& kind : StudioKind::blocks()) {
        services.kinds.push_back(kind.id);
    }
    for (const StudioInstrumentInfo& instrument : StudioInstrumentInfo::all()) {
        services.instruments.push_back(instrument.id);
    }
    // This number becomes part of the cache file's name, so a catalogue with a different count of
    // kinds starts a new file. Instruments are not counted in it.
    services.catalogueSize = StudioKind::all().size() + StudioKind::blocks().size();
    return services;
}

StudioTilePeaks::StudioTilePeaks(Services services)
    : services_(std::move(services)) {
    if (!services_.render) {
        services_.render = &StudioTilePeaks::renderCatalogueTile;
    }
    // Without a usable bundle identifier there is no path; peaks are then rendered but neither
    // read from disk nor saved.
    file_ = cardWaveformsPath(services_.bundleInfo, services_.caches, services_.catalogueSize);
}

StudioTilePeaks::~StudioTilePeaks() = default;

// The result points into peaks_ and is not a copy; null means the key has no peaks yet.
const StudioTilePeaks::Peaks* StudioTilePeaks::peaksOf(const std::string& key) const {
    const auto found = peaks_.find(key);
    return found == peaks_.end() ? nullptr : &found->second;
}

void StudioTilePeaks::load() {
    // The file is read only while the map is empty, so calling load again does not overwrite
    // rendered peaks. A cache that lacks some keys is still used, and the rest are rendered below.
    if (peaks_.empty() && file_) {
        if (auto cached = readCardWaveforms(*file_)) {
            peaks_ = std::move(*cached);
            if (onPeaks) {
                for (const auto& [key, peaks] : peaks_) {
                    onPeaks(key, peaks);
                }
            }
        }
    }
    // A run under way already holds its list of missing keys; a second one would render the same
    // tiles again.
    if (rendering_) {
        return;
    }
    // Instruments first, then the kinds, each list in its own order.
    std::vector<std::string> missing;
    for (const std::string& id : services_.instruments) {
        // The prefix keeps an instrument apart from a kind with the same ID, and
        // renderCatalogueTile uses it to choose the renderer.
        if (std::string key = kInstrumentPrefix + id; !peaks_.contains(key)) {
            missing.push_back(std::move(key));
        }
    }
    for (const std::string& id : services_.kinds) {
        if (!peaks_.contains(id)) {
            missing.push_back(id);
        }
    }
    if (missing.empty()) {
        return;
    }
    rendering_ = true;
    renderNext(std::move(missing), 0);
}

void StudioTilePeaks::renderNext(std::vector<std::string> keys, std::size_t index) {
    if (index >= keys.size()) {
        finish();
        return;
    }
    // Both closures share one list, which stays alive until the last of them is gone.
    auto shared = std::make_shared<const std::vector<std::string>>(std::move(keys));
    const std::weak_ptr<int> life = life_;
    // Captured by reference so that the background step can post without going through this, which
    // may have been destroyed during the render.
    MainQueue& mainQueue = services_.mainQueue;
    auto render = services_.render;
    // One render at a time: the next starts once this one's peaks are in.
    services_.utility.execute([this, life, shared, index, render, &mainQueue] {
        if (life.expired()) {
            return;
        }
        Peaks peaks = render((*shared)[index]);
        // life is tested again on arrival, because the first test says nothing about the time the
        // render took.
        mainQueue.post([this, life, shared, index, peaks = std::move(peaks)]() mutable {
            if (life.expired()) {
                return; // the page went: nothing is written
            }
            const std::string& key = (*shared)[index];
            // Empty peaks are stored too, so a key that gives no sound counts as present and is
            // not rendered again by the next load.
            peaks_[key] = std::move(peaks);
            if (onPeaks) {
                onPeaks(key, peaks_[key]);
            }
            renderNext(std::vector<std::string>(*shared), index + 1);
        });
    });
}

void StudioTilePeaks::finish() {
    rendering_ = false;
    if (!file_) {
        return;
    }
    // Everything the task needs is copied, so the save completes even if this object goes away
    // first.
    services_.utility.execute([file = *file_, copy = peaks_, relief = services_.returnMemory] {
        saveCardWaveforms(file, copy);
        if (relief) {
            relief();
        }
    });
}

std::optional<std::filesystem::path> StudioTilePeaks::cardWaveformsPath(const nlohmann::json& bundleInfo,
                                                                        const std::filesystem::path& caches,
                                                                        std::size_t catalogueSize) {
    const auto identifier = bundleInfo.find("CFBundleIdentifier");
    if (identifier == bundleInfo.end() || !identifier->is_string()) {
        return std::nullopt;
    }
    const std::string& id = identifier->get_ref<const std::string&>();
    // The identifier names a folder: only ours, and nothing that would climb out of the caches folder.
    if (!id.starts_with(kCardWaveformsBundlePrefix) || id.find('/') != std::string::npos ||
        id.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    // A version that is missing, not text, empty or contains a slash falls back to "0", since it
    // becomes part of a file name. Version "12" with 80 kinds gives card-waveforms-12-80.plist.
    std::string version = "0";
    if (const auto stored = bundleInfo.find("CFBundleVersion");
        stored != bundleInfo.end() && stored->is_string() && !stored->get_ref<const std::string&>().empty() &&
        stored->get_ref<const std::string&>().find('/') == std::string::npos) {
        version = stored->get<std::string>();
    }
    return caches / ("ZAV Vorlek Studio " + id) /
           ("card-waveforms-" + version + "-" + std::to_string(catalogueSize) + ".plist");
}

std::optional<StudioTilePeaks::PeaksByKey> StudioTilePeaks::readCardWaveforms(const std::filesystem::path& file) {
    const std::optional<nlohmann::json> root = readPropertyListFile(file, kLargestCacheFile);
    if (!root || !root->is_object()) {
        return std::nullopt;
    }
    PeaksByKey peaks;
    for (const auto& [key, values] : root->items()) {
        // One malformed entry rejects the whole file, so a damaged cache is rendered anew rather
        // than shown in part.
        if (!values.is_array()) {
            return std::nullopt;
        }
        Peaks column;
        column.reserve(values.size());
        for (const nlohmann::json& value : values) {
            if (!value.is_number() || !std::isfinite(value.get<double>())) {
                return std::nullopt;
            }
            column.push_back(value.get<float>());
        }
        peaks.emplace(key, std::move(column));
    }
    return peaks;
}

void StudioTilePeaks::saveCardWaveforms(const std::filesystem::path& file, const PeaksByKey& peaks) {
    // With error codes the clean-up does not stop the save: a failed listing ends the loop, a
    // failed removal is passed over, and the write is still attempted.
    std::error_code error;
    const std::filesystem::path folder = file.parent_path();
    std::filesystem::create_directories(folder, error);
    // Every other file of the folder is an older build's cache.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // The current file is spared, so it stays readable until the atomic write replaces it.
        if (entry->path().filename() != file.filename()) {
            std::error_code ignored;
            std::filesystem::remove_all(entry->path(), ignored);
        }
    }
    nlohmann::json root = nlohmann::json::object();
    for (const auto& [key, column] : peaks) {
        nlohmann::json values = nlohmann::json::array();
        for (const float value : column) {
            // Every float fits exactly in a double, so the peaks read back equal the ones saved.
            values.push_back(static_cast<double>(value));
        }
        root[key] = std::move(values);
    }
    const auto bytes = binaryPropertyList(root);
    if (!bytes) {
        return;
    }
    try {
        writeFileAtomically(file, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } catch (const std::exception&) {
        // The next launch renders again.
    }
}

StudioTilePeaks::Peaks StudioTilePeaks::renderCatalogueTile(const std::string& key) {
    StudioRenderer::Output output;
    if (std::string_view(key).starts_with(kInstrumentPrefix)) {
        output = StudioRenderer::render(instrumentPreviewSound(std::string_view(key).substr(std::string_view(kInstrumentPrefix).size())));
    } else if (const std::optional<StudioKind> kind = StudioKind::lookup(key)) {
        // A key that names neither an instrument nor a known kind leaves the output empty and so
        // yields empty peaks.
        output = renderKindPreview(*kind);
    }
    if (output.left.empty()) {
        return {};
    }
    return stereoPeaks(output.left, output.right, 0, kColumns);
}

} // namespace zav
