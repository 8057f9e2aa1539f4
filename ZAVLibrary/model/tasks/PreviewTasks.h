#pragma once

#include "model/PreviewRequest.h"
#include "platform/HttpFetch.h"
#include "platform/Task.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// Previews of library sounds and the waveforms the player shows: the play task that turns a request
// into a file the preview engine plays (its region and Sound FX edit rendered once into a cached WAV
// file, one channel as a mono copy), the small cache of playback waveforms and the waveform of a preview
// that is only on the web.
namespace zav {

class LibraryModelContext;

// ---- Waveforms of previews that are not in the library index --------------------------------------

// Where a remote preview is fetched to be measured, and how.
struct PreviewPeakFetch {
    // The folder the private download folders are made in; empty: `privateTemporaryFolder()`.
    std::filesystem::path temporaryFolder;
    // Web schemes only, 32 MiB at most, 30 s for the whole fetch.
    HttpFetchOptions options = defaultOptions();

    static constexpr std::uint64_t kMaxBytes = std::uint64_t{32} << 20; // 33,554,432
    static HttpFetchOptions defaultOptions();
};

// The extension a downloaded preview is stored under: the final URL's path extension when it is a known
// audio extension, else the response's MIME type through the table, else the requested URL's extension,
// else "audio". Extensions compare in lower case.
std::string previewFileExtension(const std::string& finalURL, const std::string& mimeType,
                                 const std::string& requestedURL);

// Whether `location` (a path, or a URL given as text) names a local file: an absolute or relative path,
// or a "file:" URL. Anything else with a scheme ("https:", "ftp:", "data:" …) is remote.
bool isLocalLocation(const std::string& location);

// The peaks (2,048 points) of the sound at `location`. A local file is measured where it lies and never
// touches the network. A remote one must be "https" or "http"; it is downloaded (2xx only, 1 byte to
// 32 MiB) into a new folder "zav-preview-wave-<UUID>" of the temporary folder, measured, and that folder
// is removed again on every path. A file that does not decode whole (cut inside its data, a header that
// promises more than the file holds: see `readPeaks`) has no waveform, as the library's scan gives it
// none: what it would show is not the sound the file says it is, and a preview stores it for the sound's
// row. Never throws: every failure, and a `stop` requested before the start or during the download,
// gives none. Blocks: for a background thread.
std::optional<PeakSnapshot> loadPreviewPeaks(const std::string& location, std::stop_token stop,
                                             const PreviewPeakFetch& fetch = {});

// The waveforms of the last few files played, so that going back and forth between a handful of sounds
// decodes each once. Keys are made of the file's standardized path, size and modification time, so a
// replaced or touched file is loaded again; remote previews are loaded on every lookup and never kept.
//
// Any thread. The entries sit under one mutex, released while a load runs (two misses of the same file
// may both load it; the later one is kept, once).
class NativePlaybackWaveformCache {
public:
    // Loads the peaks of a location on a miss (the calling thread; honours `stop`).
    using Loader =
        std::function<std::optional<PeakSnapshot>(const std::string& location, std::stop_token stop)>;

    static constexpr std::size_t kCapacity = 6;

    explicit NativePlaybackWaveformCache(Loader loader);

    // The peaks of `location`, or none: when `stop` is requested first, when a local file's attributes
    // cannot be read (nothing is loaded then), when the loader gives none, or when `stop` is requested
    // while it loads (nothing is stored then).
    std::optional<PeakSnapshot> peaks(const std::string& location, std::stop_token stop = {});

    // The key of a local file: "<standardized path>:<size>:<modification seconds>"; none when its
    // attributes cannot be read.
    static std::optional<std::string> fileKey(const std::filesystem::path& file);

    // The keys, least recently used first.
    std::vector<std::string> order() const;

private:
    Loader loader_;
    mutable std::mutex mutex_;
    std::map<std::string, PeakSnapshot> values_;
    std::vector<std::string> order_;
};

// ---- The play task ---------------------------------------------------------------------------------

// Where previews keep their files.
struct PreviewFolders {
    // The renders of edits, named by their render token and ".wav"; empty: "com.zavlib.mac/NativeFX" in
    // the user's caches folder.
    std::filesystem::path renders;
    PreviewPeakFetch peakFetch;
};

// The preview bodies of the model's task component (see `LibraryModelTasks::preparePreview` and
// `playbackWaveform`). Made once per model; holds the model through its internal interface and the
// waveform cache for the model's life.
class PreviewTasks {
public:
    static constexpr const char* kInaccessible = "The sound could not be accessed. Check its source folder.";
    static constexpr const char* kRegionOutside =
        "The selected region is outside this sound. Select a new region or clear it.";
    static constexpr const char* kChannelFailed = "This channel could not be prepared for playback.";
    // "Hit.wav could not be read: the file is damaged or incomplete."
    static std::string unreadableSentence(const std::string& file);

    PreviewTasks(LibraryModelContext& model, PreviewFolders folders = {});

    // The play task of one request. Ends without touching the model whenever the request stops being
    // current (the model went or shuts down, a newer play or a stop raised the generation, the task was
    // cancelled) — checked at the start and after every wait.
    Task<void> preparePreview(PreviewRequest request);

    // The playback waveform of `location` (a file, or a web URL as text) from the cache, looked up on a
    // utility thread of the shared pool.
    Task<std::optional<PeakSnapshot>> playbackWaveform(std::filesystem::path location);

    const std::filesystem::path& rendersFolder() const { return folders_.renders; }
    NativePlaybackWaveformCache& waveformCache() { return *cache_; }

private:
    LibraryModelContext& model_;
    PreviewFolders folders_;
    std::shared_ptr<NativePlaybackWaveformCache> cache_;
};

} // namespace zav
