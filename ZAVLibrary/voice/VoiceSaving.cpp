/*
 * Renders spoken takes and moves them into the library through a chain of coroutines:
 * saveVoiceToLibrary picks a name, gets a take from renderToTemporaryFile, hands it to
 * importVoiceFile and polls with waitForLibraryItem. renderToTemporaryFile puts the take in a
 * locked folder registered in the process-wide HeldTakeFolders, and the rendering or importing
 * step that fails or sees a cancellation removes that folder through removeTemporaryFolder. The
 * renderer comes in as a function, so the chain itself knows no engine; speakWith supplies one
 * that does.
 */
#include "voice/VoiceSaving.h"

#include "model/NativeLibraryModel.h"
#include "platform/AtomicFile.h"
#include "platform/AudioFileReader.h"
#include "platform/MainQueue.h"
#include "platform/StateFiles.h"
#include "platform/ThreadPool.h"
#include "platform/Uuid.h"
#include "storage/app/ApplicationFolders.h"
#include "voice/MonoWAV.h"
#include "voice/SpeechEngine.h"
#include "voice/VoiceGeneratorError.h"
#include "voice/VoiceName.h"
#include "voice/VoicePlace.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

namespace zav {
namespace {

constexpr const char* kVoiceImportFolder = "Voice Designer";
constexpr double kLibraryListingWait = 15.0;
constexpr double kLibraryPollInterval = 0.1;

class ModelVoiceLibrary final : public VoiceLibrary {
public:
    explicit ModelVoiceLibrary(NativeLibraryModel& model)
        : model_(model) {}

    Task<std::vector<std::string>> importFiles(std::vector<std::filesystem::path> files,
                                               std::string folderName) override {
        auto imported = co_await model_.library().importFiles(std::move(files), std::move(folderName));
        // The explicit move matters: a member of a local is not moved implicitly on co_return, so
        // the list would be copied.
        co_return std::move(imported.relativePaths);
    }
    void scanLibrary(bool full) override { model_.scanLibrary(full); }
    std::optional<LibrarySnapshot::Item> itemAt(const std::string& rel) const override {
        // The full pass below runs only when the path index has no entry. While waitForLibraryItem
        // polls for a sound not yet listed, each poll therefore costs one pass over all items.
        if (const auto* item = model_.byRel().find(rel)) {
            return *item;
        }
        for (const auto& item : model_.items()) {
            if (item.rel == rel) {
                return item;
            }
        }
        return std::nullopt;
    }
    void keepTemporaryAudioFolder(const std::filesystem::path& folder) override {
        model_.addTemporaryAudioFolder(folder);
    }
    void playExternalAudio(const std::filesystem::path& file, const std::string& title) override {
        model_.playExternalAudio(file, title);
    }

private:
    NativeLibraryModel& model_;
};

// The take folders this run holds: each is locked while it is there (see LockedFolder), so that the
// start's sweep of another copy leaves it alone and the next start removes it once a kill let it go.
// One that someone else removed (the library model's shut-down) is let go at the next take.
class HeldTakeFolders {
public:
    static HeldTakeFolders& shared() {
        static HeldTakeFolders folders;
        return folders;
    }

    // The folder is made before the mutex is taken, so a slow file system does not hold up other
    // threads. The path is copied out first because the pointer then moves into the map.
    std::filesystem::path make() {
        std::unique_ptr<LockedFolder> folder;
        try {
            folder = std::make_unique<LockedFolder>(voiceTakeParent(), kVoiceTakeFolderPrefix);
        } catch (const std::filesystem::filesystem_error& failure) {
            // Only the message changes; the first path and the error code are passed on, so a
            // caller can still tell a full disk from a missing parent.
            throw std::filesystem::filesystem_error("The voice take's folder could not be made", failure.path1(),
                                                    failure.code());
        }
        std::filesystem::path path = folder->path();
        const std::lock_guard guard(lock_);
        // Dropping an entry destroys its LockedFolder, which lets the lock go. symlink_status with
        // an error code neither throws for a missing folder nor follows a link at that path.
        std::erase_if(held_, [](const auto& entry) {
            std::error_code error;
            return !std::filesystem::exists(std::filesystem::symlink_status(entry.first, error));
        });
        held_.emplace(path, std::move(folder));
        return path;
    }

    // Removes `folder` with all it holds; false when this run does not hold it.
    bool remove(const std::filesystem::path& folder) {
        std::unique_ptr<LockedFolder> removed;
        {
            const std::lock_guard guard(lock_);
            const auto found = held_.find(folder);
            if (found == held_.end()) {
                return false;
            }
            // The pointer is moved out before the erase; otherwise the erase would destroy the
            // folder, and delete its contents, while the mutex is held.
            removed = std::move(found->second);
            held_.erase(found);
        }
        return true; // the folder goes as `removed` ends, outside the lock
    }

private:
    std::mutex lock_;
    // Guarded by lock_ and keyed by the path LockedFolder gave, so remove() finds an entry only by
    // an equal path, such as the parent_path() of the take inside it.
    std::map<std::filesystem::path, std::unique_ptr<LockedFolder>> held_;
};

void removeEngineFile(const std::filesystem::path& file) {
    // The error is dropped because this runs while another exception is on its way out, which must
    // reach the caller unchanged.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

// The take at `engineFile` as it goes to the destination: processed when the pitch step or the place
// applies, else the engine's bytes. Runs on the pool.
std::string processedTake(const std::filesystem::path& engineFile, double pitch, const std::string& place) {
    std::string bytes = readFile(engineFile);
    const VoicePlace::Preset& preset = VoicePlace::preset(place);
    // Steps this close to zero count as none: 0.0005 leaves the take alone, while -2 and 2 both
    // resample. In the first case, with a dry place, the bytes go back without being parsed.
    const bool pitched = std::abs(pitch) > 0.001;
    if (!pitched && !(preset.wet > 0.001)) {
        return bytes;
    }
    auto take = readMonoWAV16(bytes);
    if (!take) {
        throw VoiceGeneratorError::unprocessable();
    }
    std::vector<float> samples = std::move(take->samples);
    if (pitched) {
        // Resampling comes before the place, so the place's effect is added to the shifted voice
        // and is not shifted itself.
        samples = resampleSemitones(std::move(samples), pitch);
    }
    // This also runs for a take that is only pitched, whose preset has a wet value of 0.001 or
    // less. Only the samples were moved out of the take, so its sample rate is still valid here.
    samples = VoicePlace::apply(preset, std::move(samples), take->sampleRate);
    return writeMonoWAV16(samples, take->sampleRate);
}

} // namespace

std::unique_ptr<VoiceLibrary> voiceLibraryOf(NativeLibraryModel& model) {
    return std::make_unique<ModelVoiceLibrary>(model);
}

Task<> speak(NativeVoiceRecipe recipe, std::filesystem::path destination, SpeechEngine& engine) {
    // A NaN pitch would compare as "not pitched" in processedTake and pass unnoticed, so it is
    // refused here, before there is an engine file to clean up.
    if (!std::isfinite(recipe.speed) || !std::isfinite(recipe.pitch)) {
        throw VoiceGeneratorError(1, "The voice settings could not be used.");
    }
    // The fresh UUID keeps renders into the same folder apart: "/t/a.wav" gets
    // "/t/.voice-<UUID>.wav" beside it.
    const std::filesystem::path engineFile = destination.parent_path() / (".voice-" + newUuidText() + ".wav");
    auto request = engine.render(recipe.text, recipe.voice, recipe.speed, engineFile);
    const SpeechResult<SpeechRender> result = co_await request;
    if (const auto* problem = std::get_if<SpeechProblem>(&result)) {
        removeEngineFile(engineFile);
        throw VoiceGeneratorError(1, problem->message);
    }
    const std::stop_token stop = co_await currentStopToken();
    // The engine may finish although the task was cancelled; its file is then dropped before the
    // pool does any work on it.
    if (stop.stop_requested()) {
        removeEngineFile(engineFile);
        throw CancellationError();
    }
    // The lambda owns copies of its inputs because it runs on a pool thread. It also removes the
    // engine file itself on failure, as the coroutine has no handler around the co_await.
    auto process = [engineFile, pitch = recipe.pitch, place = recipe.place] {
        try {
            return processedTake(engineFile, pitch, place);
        } catch (...) {
            removeEngineFile(engineFile);
            throw;
        }
    };
    std::string bytes =
        co_await runOn(ThreadPool::shared().executor(TaskPriority::userInitiated), std::move(process));
    // This is the last test before the destination is touched. A cancellation during the write
    // leaves a finished take, which renderToTemporaryFile catches with its own test.
    if (stop.stop_requested()) {
        removeEngineFile(engineFile);
        throw CancellationError();
    }
    auto write = [engineFile, destination, bytes = std::move(bytes)] {
        try {
            writeFileAtomically(destination, bytes);
        } catch (...) {
            removeEngineFile(engineFile);
            throw;
        }
        removeEngineFile(engineFile);
    };
    co_await runOn(ThreadPool::shared().executor(TaskPriority::userInitiated), std::move(write));
}

VoiceRenderer speakWith(SpeechEngine& engine) {
    // The lambda is no coroutine: it returns the task of speak, whose frame owns the recipe and
    // the destination, so the task does not need the lambda to stay alive.
    return [&engine](NativeVoiceRecipe recipe, std::filesystem::path destination) {
        return speak(std::move(recipe), std::move(destination), engine);
    };
}

Task<std::filesystem::path> renderToTemporaryFile(NativeVoiceRecipe recipe, std::string baseName,
                                                  VoiceRenderer renderer) {
    // This stands outside the try because a failure here leaves no folder to remove.
    const std::filesystem::path folder = HeldTakeFolders::shared().make();
    const std::filesystem::path take = folder / (baseName + ".wav");
    try {
        co_await renderer(std::move(recipe), take);
    } catch (...) {
        removeTemporaryFolder(take);
        throw;
    }
    const std::stop_token stop = co_await currentStopToken();
    // Covers a renderer that returns normally in spite of a cancellation. Past this point the
    // caller owns the take and has to end it with removeTemporaryFolder.
    if (stop.stop_requested()) {
        removeTemporaryFolder(take);
        throw CancellationError();
    }
    co_return take;
}

void removeTemporaryFolder(const std::filesystem::path& file) {
    // A folder this run does not hold is removed by its path instead; after a second call for the
    // same take that finds nothing, which is no error. The whole parent goes, so `file` must lie
    // in a folder of its own.
    if (!HeldTakeFolders::shared().remove(file.parent_path())) {
        std::error_code ignored;
        std::filesystem::remove_all(file.parent_path(), ignored);
    }
}

Task<std::vector<std::string>> importVoiceFile(std::filesystem::path take, VoiceLibrary& library) {
    const std::stop_token stop = co_await currentStopToken();
    if (stop.stop_requested()) {
        removeTemporaryFolder(take);
        throw CancellationError();
    }
    std::vector<std::string> paths;
    std::vector<std::filesystem::path> files{take};
    try {
        auto import = library.importFiles(std::move(files), std::string(kVoiceImportFolder));
        paths = co_await import;
    } catch (...) {
        removeTemporaryFolder(take);
        throw;
    }
    // The check starts once the copies exist, so that it can find them for waitForLibraryItem.
    // Cancellation is not tested again, because the sound is already in the library folder.
    library.scanLibrary(false);
    removeTemporaryFolder(take);
    co_return paths;
}

Task<std::optional<LibrarySnapshot::Item>> waitForLibraryItem(std::string rel, VoiceLibrary& library,
                                                              MainQueue& queue, double seconds) {
    // Written as a negation so that NaN is turned away too.
    if (!(seconds > 0)) {
        co_return std::nullopt;
    }
    // The cap keeps the cast in range for huge or infinite waits: 1e9 s is 1e18 ns, below the
    // 9.2e18 a signed 64-bit count can hold.
    const auto deadline = queue.now() + std::chrono::duration_cast<MainQueue::Clock::duration>(
                                            MainQueue::Seconds(std::min(seconds, 1e9)));
    const std::stop_token stop = co_await currentStopToken();
    // The first lookup happens at once and none follows the deadline: with 0.25 s the lookups fall
    // at about 0, 0.1 and 0.2 s.
    while (queue.now() < deadline && !stop.stop_requested()) {
        if (auto item = library.itemAt(rel)) {
            co_return item;
        }
        try {
            co_await sleepFor(queue, MainQueue::Seconds(kLibraryPollInterval));
        } catch (const CancellationError&) {
            // The loop test sees the cancellation.
        }
    }
    co_return std::nullopt;
}

Task<LibrarySnapshot::Item> saveVoiceToLibrary(NativeVoiceRecipe recipe, std::optional<std::string> name,
                                               VoiceLibrary& library, MainQueue& queue,
                                               VoiceRenderer renderer) {
    // The name has to be worked out before the recipe is moved into the renderer below.
    const std::string baseName = voiceNameFromText(name && !name->empty() ? *name : recipe.text);
    const std::filesystem::path take =
        co_await renderToTemporaryFile(std::move(recipe), baseName, std::move(renderer));
    const std::vector<std::string> paths = co_await importVoiceFile(take, library);
    if (paths.empty()) {
        throw VoiceGeneratorError::notSaved();
    }
    auto item = co_await waitForLibraryItem(paths.front(), library, queue, kLibraryListingWait);
    // The imported file stays in the library folder in this case; only its listing was not seen.
    if (!item) {
        throw VoiceGeneratorError::notListed();
    }
    co_return std::move(*item);
}

std::optional<double> audioFileSeconds(const std::filesystem::path& file) {
    try {
        const auto reader = openAudioFile(file);
        const AudioFileFormat& format = reader->format();
        // An unknown frame count gives none, but a known count of 0 gives 0.0. The rate test keeps
        // zero and NaN out of the division; 66,150 frames at 44,100 Hz give 1.5.
        if (!format.frameCount || !(format.sampleRate > 0)) {
            return std::nullopt;
        }
        return static_cast<double>(*format.frameCount) / format.sampleRate;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace zav
