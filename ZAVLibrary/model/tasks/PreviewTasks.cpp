/*
 * Prepares a sound for playback and reads the waveforms that go with it. A request passes through
 * locating, conversion, measuring, region, render and channel copy. Before each of these waits the
 * task lets go of the model, and afterwards it asks `currentModel` again, so a superseded or
 * cancelled request ends without disturbing a newer one. Waveforms come through a cache shared
 * with the pool jobs, whose loader reads local files in place and downloads remote ones to a
 * temporary folder first.
 */
#include "model/tasks/PreviewTasks.h"

#include "model/LibraryModelContext.h"
#include "model/PlayerServices.h"
#include "platform/AudioFileReader.h"
#include "platform/Failure.h"
#include "platform/PercentDecoding.h"
#include "platform/Places.h"
#include "platform/ThreadPool.h"
#include "platform/Uuid.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/files/FormatBridge.h"
#include "storage/files/PlayableDamage.h"
#include "storage/library/LibraryStore.h"
#include "storage/library/WaveformPeaks.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <coroutine>
#include <exception>
#include <string_view>
#include <utility>

namespace zav {

namespace fs = std::filesystem;

namespace {

std::string lowerCased(std::string text) {
    // The lambda takes an unsigned char because `std::tolower` is undefined for negative values,
    // which the bytes of UTF-8 text can be as plain chars.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The scheme of a URL given as text, lower-cased; none when the text does not start with one.
std::optional<std::string> schemeOf(const std::string& location) {
    // A scheme must begin with a letter, so the absolute path "/a:b.wav" has none despite its
    // colon.
    const auto colon = location.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(location[0]))) {
        return std::nullopt;
    }
    // After the first letter, digits and "+", "-" and "." are allowed too. "my file:1.wav" is
    // therefore a path, because of its space.
    for (std::size_t index = 1; index < colon; ++index) {
        const auto c = static_cast<unsigned char>(location[index]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
    }
    return lowerCased(location.substr(0, colon));
}

// The file a local location names: a path as it is, a "file:" URL's path with its escapes decoded.
fs::path localPath(const std::string& location) {
    // An empty optional compares unequal to "file", so a plain path comes back untouched and a "%"
    // in its name is not decoded.
    if (schemeOf(location) != "file") {
        return fs::path(location);
    }
    std::string rest = location.substr(location.find(':') + 1);
    if (rest.starts_with("//")) {
        rest = rest.substr(2);
        rest = rest.substr(std::min(rest.find('/'), rest.size())); // the host ("localhost" or none)
    }
    // Cut before decoding, so an escaped "?" or "#" inside a file name stays part of the name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    return fs::path(percentDecoded(rest));
}

// The path extension of a URL's path (query and fragment left out), lower-cased; empty when none.
std::string urlPathExtension(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    // Leaves the host out, so that a URL without a path cannot pass off the end of its host name
    // as an extension.
    if (const auto scheme = path.find("://"); scheme != std::string::npos) {
        const auto slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const auto dot = name.rfind('.');
    // A leading dot alone marks a hidden name, not an extension: ".wav" has none, while
    // "take.1.WAV" gives "wav".
    if (dot == std::string::npos || dot == 0) {
        return {};
    }
    return lowerCased(name.substr(dot + 1));
}

// Kept in lower case, because what is looked up here has already been lower-cased by
// `urlPathExtension`.
constexpr std::array<std::string_view, 13> kAudioExtensions{
    "wav", "wave", "mp3", "mp2", "m4a", "aac", "aif", "aiff", "aifc", "caf", "flac", "ogg", "opus"};

bool isAudioExtension(const std::string& extension) {
    return std::find(kAudioExtensions.begin(), kAudioExtensions.end(), extension) != kAudioExtensions.end();
}

std::optional<std::string> extensionOfMimeType(const std::string& mimeType) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> table{{
        {"audio/wav", "wav"},
        {"audio/x-wav", "wav"},
        {"audio/wave", "wav"},
        {"audio/vnd.wave", "wav"},
        {"audio/mpeg", "mp3"},
        {"audio/mp3", "mp3"},
        {"audio/mp4", "m4a"},
        {"audio/x-m4a", "m4a"},
        {"audio/aac", "aac"},
        {"audio/aiff", "aiff"},
        {"audio/x-aiff", "aiff"},
        {"audio/flac", "flac"},
        {"audio/x-flac", "flac"},
        {"audio/ogg", "ogg"},
        {"application/ogg", "ogg"},
        {"audio/opus", "opus"},
        {"audio/x-caf", "caf"},
    }};
    const std::string key = lowerCased(mimeType);
    for (const auto& [type, extension] : table) {
        if (type == key) {
            return std::string(extension);
        }
    }
    return std::nullopt;
}

void removeQuietly(const fs::path& path) {
    // `remove_all` takes a single file as well as a folder with its contents, and a path that does
    // not exist is no error.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// The modification time as seconds since 1970 with its fraction, in the shortest text that reads back.
std::string modificationSecondsText(const struct stat& status) {
    // A double near 1.7 billion seconds resolves about 0.24 microseconds, so the nanoseconds are
    // rounded, but two writes a millisecond apart still differ.
    const double seconds =
        static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
    return FormatBridge::cacheSecondsText(seconds);
}

} // namespace

// ---- Remote preview waveforms ----------------------------------------------------------------------

HttpFetchOptions PreviewPeakFetch::defaultOptions() {
    HttpFetchOptions options;
    options.protocols = {"https", "http"};
    options.maxBytes = kMaxBytes;
    options.totalTimeout = 30;
    return options;
}

// Asks the address the download ended at, then the server's type, then the address first
// requested. A final name ending in ".php" with type "audio/mpeg" gives "mp3". The fallback
// "audio" keeps the file name well formed when none of them tells.
std::string previewFileExtension(const std::string& finalURL, const std::string& mimeType,
                                 const std::string& requestedURL) {
    if (const std::string extension = urlPathExtension(finalURL); isAudioExtension(extension)) {
        return extension;
    }
    if (auto extension = extensionOfMimeType(mimeType)) {
        return *extension;
    }
    if (const std::string extension = urlPathExtension(requestedURL); isAudioExtension(extension)) {
        return extension;
    }
    return "audio";
}

bool isLocalLocation(const std::string& location) {
    const auto scheme = schemeOf(location);
    return !scheme || *scheme == "file";
}

namespace {

std::optional<PeakSnapshot> wholePeaks(const fs::path& file, std::stop_token stop) {
    PeakReading reading = readPeaks(file, kDetailWaveformSlices, std::move(stop));
    // A reading that did not cover the whole sound is thrown away, so a partial waveform is
    // neither shown nor cached.
    if (!reading.whole) {
        return std::nullopt;
    }
    return std::move(reading.peaks);
}

} // namespace

// Blocks while it reads or downloads, so it belongs on a pool thread. Each way to fail, a stop
// included, answers none.
std::optional<PeakSnapshot> loadPreviewPeaks(const std::string& location, std::stop_token stop,
                                             const PreviewPeakFetch& fetch) {
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    if (isLocalLocation(location)) {
        return wholePeaks(localPath(location), stop);
    }
    const auto scheme = schemeOf(location);
    if (scheme != "https" && scheme != "http") {
        return std::nullopt;
    }
    try {
        const fs::path temporary =
            fetch.temporaryFolder.empty() ? privateTemporaryFolder() : fetch.temporaryFolder;
        fs::create_directories(temporary);
        const fs::path download = temporary / ("zav-preview-download-" + newUuidText());
        std::atomic<bool> cancelled{false};
        // Turns the stop request into the flag the fetch watches. The callback may run on
        // whichever thread asks for the stop, hence the atomic. Declared after the flag, it is
        // unregistered before the flag goes away.
        const std::stop_callback onStop(stop, [&cancelled] { cancelled = true; });
        const HttpFetchResponse response = httpFetchToFile(location, download, fetch.options, cancelled);
        // A failed fetch has removed its file already.
        if (response.result != HttpFetchResult::fetched) {
            return std::nullopt;
        }
        std::error_code error;
        const auto size = fs::file_size(download, error);
        // Asked again because a stop may arrive just as the fetch ends. An empty file and one over
        // the limit are dropped here too, whatever the fetch reported.
        if (stop.stop_requested() || error || size < 1 || size > PreviewPeakFetch::kMaxBytes) {
            removeQuietly(download);
            return std::nullopt;
        }
        const fs::path folder = temporary / ("zav-preview-wave-" + Uuid::random().text());
        fs::create_directories(folder, error);
        if (error) {
            removeQuietly(download);
            return std::nullopt;
        }
        const fs::path target =
            folder / ("preview." + previewFileExtension(response.finalURL, response.mimeType, location));
        // Both paths lie below the same temporary folder. A failure leaves the download where it
        // was, so both it and the new folder have to be removed.
        fs::rename(download, target, error);
        if (error) {
            removeQuietly(folder);
            removeQuietly(download);
            return std::nullopt;
        }
        auto peaks = wholePeaks(target, stop);
        removeQuietly(folder);
        return peaks;
    } catch (const std::exception&) {
        // No private temporary folder, no random bytes for a name: no waveform.
        return std::nullopt;
    }
}

// ---- Playback waveform cache -----------------------------------------------------------------------

NativePlaybackWaveformCache::NativePlaybackWaveformCache(Loader loader)
    : loader_(std::move(loader)) {}

// Path, size and modification time make the key, so a file that is written again gets a new one
// and its old waveform is no longer found; the old entry leaves the cache by age.
std::optional<std::string> NativePlaybackWaveformCache::fileKey(const fs::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        return std::nullopt;
    }
    std::error_code error;
    // Makes "/a/./b.wav" and "/a/b.wav" one key. This works on the text alone, so a symbolic link
    // keeps a key of its own.
    const fs::path standardized = fs::absolute(file, error).lexically_normal();
    if (error) {
        return std::nullopt;
    }
    return standardized.string() + ":" + std::to_string(static_cast<long long>(status.st_size)) + ":" +
           modificationSecondsText(status);
}

std::optional<PeakSnapshot> NativePlaybackWaveformCache::peaks(const std::string& location,
                                                               std::stop_token stop) {
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    // A remote location has no size or time to tell one state from another, so it is loaded anew
    // on each call and not kept.
    if (!isLocalLocation(location)) {
        return loader_(location, stop);
    }
    // Taken before loading: if the file changes in between, the result is filed under the old
    // state, and the next lookup misses and reads again.
    const auto key = fileKey(localPath(location));
    if (!key) {
        return std::nullopt;
    }
    {
        std::lock_guard lock(mutex_);
        if (const auto found = values_.find(*key); found != values_.end()) {
            // Moves the key to the back, which makes `order_` run from the least to the most
            // recently used.
            std::erase(order_, *key);
            order_.push_back(*key);
            return found->second;
        }
    }
    // Loads without the lock, so a slow file does not hold up other lookups. Two callers may then
    // load the same file at once, and the later result replaces the earlier.
    std::optional<PeakSnapshot> loaded = loader_(location, stop);
    if (!loaded || stop.stop_requested()) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    values_[*key] = *loaded;
    // The key may have been added by another caller during the load; erasing it first keeps it in
    // the list only once.
    std::erase(order_, *key);
    order_.push_back(*key);
    // `values_` and `order_` must hold the same keys, so the least recently used one leaves both
    // together.
    while (order_.size() > kCapacity) {
        values_.erase(order_.front());
        order_.erase(order_.begin());
    }
    return loaded;
}

std::vector<std::string> NativePlaybackWaveformCache::order() const {
    std::lock_guard lock(mutex_);
    return order_;
}

// ---- The play task ---------------------------------------------------------------------------------

namespace {

// Waits for a job without handing it the waiting task's cancellation: a render that was started goes on
// when its preview is superseded (a stop cancels the render through the model). Answers the job's error
// instead of throwing it: keep the awaiter a named local and rethrow after the `co_await`.
struct UnlinkedJobAwaiter {
    Job<void> job;

    bool await_ready() const { return job.isDone(); }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) {
        // Resumes on the waiting coroutine's own executor, not on the pool thread that finished
        // the job, so the code after the wait runs where the code before it did.
        Executor* home = handle.promise().executor;
        // Has to stay the last step: once registered, the completion may resume the coroutine, and
        // this awaiter with it may be gone.
        job.onCompletion(*home, [handle] { handle.resume(); });
    }
    std::exception_ptr await_resume() const noexcept {
        try {
            job.result();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
};

// The model while the request is current: it exists, does not shut down, its generation is the
// request's and the task was not cancelled. Empty otherwise.
std::shared_ptr<LibraryModelContext> currentModel(const std::weak_ptr<LibraryModelContext>& weakModel,
                                                  std::int64_t generation, const std::stop_token& stop) {
    // The answer is a strong pointer, so a caller has to reset it before its next wait or it keeps
    // the model alive meanwhile.
    auto model = weakModel.lock();
    if (!model || stop.stop_requested() || model->isShuttingDown() || !model->previewIsCurrent(generation)) {
        return nullptr;
    }
    return model;
}

// What the preview learns of the file it is about to play.
struct MeasuredFile {
    // Its length in seconds; none when it cannot be opened as audio or states no rate or length.
    std::optional<double> seconds;
    // It opens, but does not hold the whole sound (`FormatBridge::playableIsDamaged`).
    bool damaged = false;
};

MeasuredFile measureFile(const fs::path& source, const FormatBridge::Outcome& playable,
                         const std::stop_token& stop) {
    MeasuredFile measured;
    try {
        const auto reader = openAudioFile(playable.url);
        const AudioFileFormat& format = reader->format();
        if (format.sampleRate > 0 && format.frameCount) {
            measured.seconds = static_cast<double>(*format.frameCount) / format.sampleRate;
        }
    } catch (const std::exception&) {
        // Not being able to open the file is not reported as damage: `seconds` stays empty and the
        // caller falls back to the stored waveform's length.
        return measured;
    }
    measured.damaged = FormatBridge::playableIsDamaged(source, playable, stop);
    return measured;
}

// Takes its arguments by value because it runs as a separate job that can outlast the request that
// started it.
Task<void> renderEdit(std::shared_ptr<PlayerServices> player, fs::path source, NativeFXSettings settings,
                      std::optional<SoundRegion> region, fs::path destination) {
    // This is the render job's own stop token, not the one of the preview waiting for it.
    const std::stop_token stop = co_await currentStopToken();
    fs::create_directories(destination.parent_path());
    player->renderFXEdit(source, settings, region, destination, stop);
}

} // namespace

std::string PreviewTasks::unreadableSentence(const std::string& file) {
    return file + " could not be read: the file is damaged or incomplete.";
}

PreviewTasks::PreviewTasks(LibraryModelContext& model, PreviewFolders folders)
    : model_(model)
    , folders_(std::move(folders)) {
    if (folders_.renders.empty()) {
        folders_.renders = cachesFolder() / "com.zavlib.mac" / "NativeFX";
    }
    // The loader holds its own copy of the fetch settings and the cache is shared, so a lookup
    // still running on the pool needs nothing from this object.
    cache_ = std::make_shared<NativePlaybackWaveformCache>(
        [fetch = folders_.peakFetch](const std::string& location, std::stop_token stop) {
            return loadPreviewPeaks(location, std::move(stop), fetch);
        });
}

Task<void> PreviewTasks::preparePreview(PreviewRequest request) {
    const std::weak_ptr<LibraryModelContext> weakModel = model_.weakContext();
    const std::stop_token stop = co_await currentStopToken();
    const std::int64_t generation = request.generation;
    // Copied now, together with the weak context above, so that the steps after the waits need
    // neither `model_` nor `folders_`.
    const fs::path rendersFolder = folders_.renders;

    // 1. Still current.
    auto model = currentModel(weakModel, generation, stop);
    if (!model) {
        co_return;
    }
    // 2. The file inside the library folder (whose access then stays open for playback).
    const std::optional<fs::path> file = model->libraryStore().audioURL(request.item.rel);
    if (!file) {
        model->failPreview(request, kInaccessible, false);
        co_return;
    }
    // Let go before the conversion, which may take long; the model is free to go away meanwhile.
    model.reset();

    // 3. Its playable form.
    const FormatBridge::Outcome playable = co_await FormatBridge::playableURL(*file);
    // Assigns and tests in one: `model` is filled again for the next steps, or the request is
    // over.
    if (!(model = currentModel(weakModel, generation, stop))) {
        co_return;
    }
    // From here on the playable form is what gets measured, rendered and played. The original in
    // `file` is still needed to judge damage.
    const fs::path source = playable.url;

    // 4. The waveform loads on its own.
    model->loadPlaybackWaveform(source, request.item.id, request.same);
    model.reset();

    // 5. Its length, read off the main thread; else the stored waveform's. A file that cannot be read
    // whole says so instead of playing silence or a part (one the converter could not convert is
    // decoded here in full first, as the one who opens it).
    auto measure = [original = *file, playable, stop] { return measureFile(original, playable, stop); };
    const MeasuredFile measuredFile =
        co_await runOn(ThreadPool::shared().executor(TaskPriority::userInitiated), std::move(measure));
    if (!(model = currentModel(weakModel, generation, stop))) {
        co_return;
    }
    // Checked before the length, since a damaged file can still state one and would otherwise go
    // on to play.
    if (measuredFile.damaged) {
        model->failPreview(request, unreadableSentence(request.item.file), true);
        co_return;
    }
    const std::optional<double>& measured = measuredFile.seconds;
    double duration = 0;
    if (measured) {
        // The order is the file's own length, then the stored waveform's, then 0. An infinite,
        // negative or not-a-number value also ends as 0, so the model gets a finite span.
        duration = *measured;
    } else if (const PeakSnapshot* peaks = model->storedPeaks(request.item.id)) {
        duration = peaks->d;
    }
    if (!std::isfinite(duration) || duration < 0) {
        duration = 0;
    }
    // Set first with the region as requested, then again after step 6 with the clamped one. If
    // that step fails, the length is already known to the model.
    model->setPreviewSpan(duration, request.region);

    // 6. The effective region.
    std::optional<SoundRegion> region;
    if (request.region) {
        // A requested region of which nothing is left fails the preview; going on with none would
        // play the whole sound instead.
        region = model->clampedRegion(*request.region);
        if (!region) {
            model->failPreview(request, kRegionOutside, true);
            co_return;
        }
    }
    model->setPreviewSpan(duration, region);

    // 7. The render, found in the cache or made.
    const bool rendered = region.has_value() || request.settings.hasEffects();
    // A region alone already calls for a render, even without effects. With neither, the source is
    // played directly.
    fs::path toPlay = source;
    const std::shared_ptr<PlayerServices> player = model->playerServices();
    if (rendered) {
        // The token is made from the source, the settings and the region, so asking for the same
        // edit again leads to the same file name and the existing render is reused.
        const std::string token = player->fxRenderToken(source, request.settings, region);
        toPlay = rendersFolder / (token + ".wav");
        std::error_code error;
        if (!fs::exists(toPlay, error)) {
            Job<void> render = spawn(ThreadPool::shared().executor(TaskPriority::userInitiated),
                                     renderEdit(player, source, request.settings, region, toPlay));
            // The model receives the job so that a stop can reach it. `player` stays held by this
            // task and by the render, so the model itself can be released during the wait.
            model->setPreviewProcessing(render);
            model.reset();
            UnlinkedJobAwaiter waitForRender{render};
            const std::exception_ptr renderError = co_await waitForRender;
            std::optional<std::string> failure;
            if (renderError) {
                // Thrown again only to sort it by type: a cancellation ends quietly, a `Failure`
                // shows its own text, and anything else gets the general sentence.
                try {
                    std::rethrow_exception(renderError);
                } catch (const CancellationError&) {
                    co_return;
                } catch (const Failure& renderFailure) {
                    failure = renderFailure.what();
                } catch (...) {
                    failure = "Could not create processed audio";
                }
            }
            if (failure) {
                // Looked up again after the wait, so a failed render of a superseded request does
                // not put its error over the newer preview.
                if (const auto stillCurrent = currentModel(weakModel, generation, stop)) {
                    stillCurrent->failPreview(request, *failure, true);
                }
                co_return;
            }
            // 8. Still current.
            if (!(model = currentModel(weakModel, generation, stop))) {
                co_return;
            }
        }
    }

    // 9. One channel, as the model has it now.
    const std::optional<int> channel = model->previewChannel();
    model.reset();
    // Catches inside the pool job and answers none, so a failed copy arrives as a value and is
    // reported only after the check that the request is still current.
    auto copy = [player, toPlay, channel]() -> std::optional<fs::path> {
        try {
            return player->makeChannelCopy(toPlay, channel);
        } catch (const std::exception&) {
            return std::nullopt; // no copy could be made
        }
    };
    const std::optional<fs::path> heard =
        co_await runOn(ThreadPool::shared().executor(TaskPriority::userInitiated), std::move(copy));
    if (!(model = currentModel(weakModel, generation, stop))) {
        co_return;
    }
    if (!heard) {
        model->failPreview(request, kChannelFailed, true);
        co_return;
    }

    // 10 to 18: load, position, play, remember and publish.
    PreparedPreview prepared;
    prepared.file = *heard;
    prepared.rawDuration = duration;
    prepared.region = region;
    prepared.rendered = rendered;
    // `file` is what is heard and may be a one-channel copy; `render` keeps the render it was made
    // from, and stays empty for an unedited sound.
    if (rendered) {
        prepared.render = toPlay;
    }
    model->finishPreview(request, prepared);
}

Task<std::optional<PeakSnapshot>> PreviewTasks::playbackWaveform(fs::path location) {
    const std::stop_token stop = co_await currentStopToken();
    // Captures the cache by shared pointer and the path as text, so the lookup stands on its own
    // on the pool, where a miss may block while it loads.
    auto lookup = [cache = cache_, location = location.string(), stop] {
        return cache->peaks(location, stop);
    };
    co_return co_await runOn(ThreadPool::shared().executor(TaskPriority::utility), std::move(lookup));
}

} // namespace zav
