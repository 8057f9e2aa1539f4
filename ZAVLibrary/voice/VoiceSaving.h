#pragma once

#include "platform/Task.h"
#include "storage/library/LibrarySnapshot.h"
#include "voice/SpeechVoice.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Turning a recipe into a take file and a take into a library sound: `speak` renders through the speech
// engine and applies the pitch step and the place; `renderToTemporaryFile` gives each take a private
// folder of its own; `importVoiceFile` copies a take into "Imports/Voice Designer/" and
// `waitForLibraryItem` waits until the library lists it. Used by the voice page, Quick Search and Studio.
// All of these start on the main thread; `speak` does its file and signal work on the shared pool.
namespace zav {

class MainQueue;
class NativeLibraryModel;
class SpeechEngine;

// The library as saving takes sees it. Main thread only.
class VoiceLibrary {
public:
    virtual ~VoiceLibrary() = default;
    // Copies `files` into "Imports/<folderName>/" of the source folder under free names; the copies'
    // relative paths. Throws as the library store does (no folder, a bad folder name, copy errors).
    virtual Task<std::vector<std::string>> importFiles(std::vector<std::filesystem::path> files,
                                                       std::string folderName) = 0;
    // Starts a library check; a quick one lists new files.
    virtual void scanLibrary(bool full) = 0;
    // The sound at a relative path: the path index first, else the first item with that `rel`.
    virtual std::optional<LibrarySnapshot::Item> itemAt(const std::string& rel) const = 0;
    // A previewed take's folder, removed when the library model shuts down.
    virtual void keepTemporaryAudioFolder(const std::filesystem::path& folder) = 0;
    virtual void playExternalAudio(const std::filesystem::path& file, const std::string& title) = 0;
};

// The library model as a `VoiceLibrary`; the model must outlive the answer.
std::unique_ptr<VoiceLibrary> voiceLibraryOf(NativeLibraryModel& model);

// Renders a recipe into a file (asynchronous, may throw).
using VoiceRenderer = std::function<Task<>(NativeVoiceRecipe, std::filesystem::path)>;

// Renders `recipe` through `engine` and writes the take at `destination` atomically: a 16-bit mono WAV
// when the pitch step or the place applied, else the engine's file unchanged. Throws
// `VoiceGeneratorError` 1 with the engine's problem (or for a speed or pitch that is not finite, before
// any work), 2 when a take to process is not a WAV `readMonoWAV16` takes, `CancellationError` when
// cancelled, and file errors. The engine's own file beside the destination is removed in every case.
Task<> speak(NativeVoiceRecipe recipe, std::filesystem::path destination, SpeechEngine& engine);
// `speak` through `engine` (which must outlive the renderer's tasks) as a renderer.
VoiceRenderer speakWith(SpeechEngine& engine);

// Makes a private folder "zav-native-voice-<UUID>" in `voiceTakeParent()`, locked for as long as the take
// is in use (until `removeTemporaryFolder`, or the end of the run) so that only a kill's leftover is swept
// at a start, and renders into "<baseName>.wav" in it; the file's path. The folder is removed when
// rendering fails or is cancelled.
Task<std::filesystem::path> renderToTemporaryFile(NativeVoiceRecipe recipe, std::string baseName,
                                                  VoiceRenderer renderer);

// Removes the folder holding `file`, with everything in it; errors are ignored.
void removeTemporaryFolder(const std::filesystem::path& file);

// Imports a take into "Imports/Voice Designer/", starts a quick library check and removes the take's
// folder (also when the import fails or the task was cancelled); the copies' relative paths.
Task<std::vector<std::string>> importVoiceFile(std::filesystem::path take, VoiceLibrary& library);

// Looks for `rel` in the library every 0.1 s of `queue`'s clock until it is listed (the item), `seconds`
// have passed or the task is cancelled (none). A waiting time of 0 or less answers none at once.
Task<std::optional<LibrarySnapshot::Item>> waitForLibraryItem(std::string rel, VoiceLibrary& library,
                                                              MainQueue& queue, double seconds);

// Renders `recipe` with `renderer`, imports the take and waits up to 15 s for the library to list it.
// The file is named from `name` when it is given and not empty, else from the recipe's text. Throws
// `VoiceGeneratorError` 3 when nothing was imported and 4 when the sound was not listed in time, and the
// errors of rendering and importing unchanged.
Task<LibrarySnapshot::Item> saveVoiceToLibrary(NativeVoiceRecipe recipe, std::optional<std::string> name,
                                               VoiceLibrary& library, MainQueue& queue,
                                               VoiceRenderer renderer);

// The length in seconds of an audio file (frames ÷ rate), or none when it cannot be opened as audio.
std::optional<double> audioFileSeconds(const std::filesystem::path& file);

} // namespace zav
