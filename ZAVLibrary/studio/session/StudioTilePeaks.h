#pragma once

#include "platform/Executor.h"
#include "platform/MainQueue.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The small waveforms of Studio's template, block and instrument tiles: 72 peaks per sound, by tile key
// (a kind's id, or "instrument:" + an instrument's id). They are read from the card waveform cache of
// this build when there is one, the missing ones are rendered one at a time on the utility executor and
// handed over as each arrives, and the cache is written once the last one is done. Main thread only,
// apart from the renders and the write.
namespace zav {

class StudioTilePeaks {
public:
    using Peaks = std::vector<float>;
    using PeaksByKey = std::map<std::string, Peaks>;

    static constexpr std::size_t kColumns = 72;
    static constexpr const char* kInstrumentPrefix = "instrument:";
    // A cache file larger than this is not ours (a full cache holds about 200 × 72 numbers).
    static constexpr std::uintmax_t kLargestCacheFile = 8U << 20U;

    struct Services {
        MainQueue& mainQueue;
        Executor& utility; // the renders and the write
        // The build's information dictionary (its identifier and version name the cache).
        nlohmann::json bundleInfo;
        // The user's caches folder.
        std::filesystem::path caches;
        // The keys in the order they are rendered when missing: the kinds, and the instruments' ids.
        std::vector<std::string> kinds;
        std::vector<std::string> instruments;
        // The number of kinds the catalogue has (its part of the cache's name).
        std::size_t catalogueSize = 0;
        // Renders one tile's peaks on the utility executor; none: the catalogue's preview sounds.
        std::function<Peaks(const std::string& key)> render = {};
        // Gives freed memory back after the cache is written (on the utility executor).
        std::function<void()> returnMemory = {};
    };

    // The catalogue's keys and size: every kind of `StudioKind::all()` then of `blocks()`, and every
    // instrument of `StudioInstrumentInfo::all()`.
    static Services catalogueServices(MainQueue& mainQueue, Executor& utility);

    explicit StudioTilePeaks(Services services);
    ~StudioTilePeaks();
    StudioTilePeaks(const StudioTilePeaks&) = delete;
    StudioTilePeaks& operator=(const StudioTilePeaks&) = delete;

    // Told of every tile's peaks as they become known (from the cache, then each render).
    std::function<void(const std::string& key, const Peaks& peaks)> onPeaks;

    // Reads the cache when nothing is known yet, then starts rendering what is missing, instruments
    // first. Nothing is started when every key is known.
    void load();
    const PeaksByKey& peaks() const { return peaks_; }
    const Peaks* peaksOf(const std::string& key) const;
    bool rendering() const { return rendering_; }

    // The cache file: the caches folder's "ZAV Vorlek Studio <identifier>/card-waveforms-<version>-<size>
    // .plist"; none unless the identifier begins with "com.zavlib.mac". A version that is missing or not
    // text reads "0".
    static std::optional<std::filesystem::path> cardWaveformsPath(const nlohmann::json& bundleInfo,
                                                                  const std::filesystem::path& caches,
                                                                  std::size_t catalogueSize);
    // The cache's peaks; none when the file is missing, too large, or not a dictionary of arrays of
    // finite numbers.
    static std::optional<PeaksByKey> readCardWaveforms(const std::filesystem::path& file);
    // Writes `peaks` as the cache at `file` (atomically) after deleting every other entry of its folder.
    // Failures are silent: the next launch renders again.
    static void saveCardWaveforms(const std::filesystem::path& file, const PeaksByKey& peaks);

    // The 72 peaks of one tile key, rendered now (a kind's preview, or an instrument's preview sound).
    static Peaks renderCatalogueTile(const std::string& key);

private:
    void renderNext(std::vector<std::string> keys, std::size_t index);
    void finish();

    Services services_;
    std::optional<std::filesystem::path> file_;
    PeaksByKey peaks_;
    bool rendering_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

} // namespace zav
