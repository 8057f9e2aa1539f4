#pragma once

#include "delivery/PreparedEditorAssets.h"
#include "delivery/SpotTarget.h"
#include "model/NativeEditorDestination.h"
#include "platform/Executor.h"
#include "platform/Task.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Sending a list of sounds to one editor, the way that editor takes them, with
// one outcome for the user: Final Cut Pro and DaVinci Resolve get the handoff
// window from which the sounds are dragged; After Effects and Premiere Pro get
// a script run per sound, one after another; CapCut gets numbered WAV copies in
// a new transfer folder, shown in the prepared handoff window.
namespace zav {

inline constexpr const char* kTooManySoundsMessage = "Choose 50 sounds or fewer, or drag the full selection.";
inline constexpr std::size_t kScriptedSendLimit = 50;

// The handoff windows, as the interface shows them. Main thread only.
class EditorHandoffPresenter {
public:
    virtual ~EditorHandoffPresenter() = default;

    // Shows the compact window for the sounds' own files, replacing an open one;
    // throws `Failure`
    // ("A selected sound is unavailable. Check its source folder.") when a sound
    // is not an existing regular file or there are none, and then leaves the open
    // window as it is. Holds access to `sourceFolder` while the window is open.
    virtual void presentCompact(const std::vector<NativeEditorAudio>& sounds,
                                NativeEditorDestination destination,
                                const std::optional<std::filesystem::path>& sourceFolder) = 0;

    // Replaces any open window by the prepared window for `assets`, and opens the
    // editor when it is installed.
    virtual void presentPrepared(NativeEditorDestination destination,
                                 const std::vector<NativeEditorAsset>& assets) = 0;
};

// Places one sound by script with no edit, no anchor and nothing to keep,
// addressing the editor as `appName`: `SpotTarget::place` unless a test says
// otherwise.
using ScriptPlacement = std::function<Task<SpotResult>(const SpotTarget& target, std::filesystem::path file,
                                                       std::string appName)>;

// What a send stands on; the pointers must outlive the send.
struct EditorSendServices {
    EditorHandoffPresenter* handoff = nullptr;
    const Workspace* workspace = nullptr;
    // Where "Editor Transfers" lies; empty: the application folder.
    std::filesystem::path applicationFolder;
    // For the default placement.
    SpotContext spot;
    // Empty: `SpotTarget::place` with `spot`.
    ScriptPlacement place;
    // Where each placement runs, away from the main thread; null: the shared
    // pool's user-initiated work.
    Executor* background = nullptr;
    // How CapCut's copies are made.
    EditorAssetServices assets;
};

// Sends `sounds` (in the user's order) to `destination`; runs on the main
// thread. The outcome is a value with one sentence, also on success:
// - Final Cut Pro, DaVinci Resolve: the compact handoff window with
// `sourceFolder`'s access; "Ready to
//   drag into " and the editor's name. Any number of sounds.
// - Any other editor with more than 50 sounds: failure kTooManySoundsMessage;
// nothing runs.
// - After Effects, Premiere Pro: "Select a sound first" without sounds; then
// per sound, in order: the
//   target's `unavailable` text, its `notRunning` text when no running
//   application is the editor, its label + " is not available" when that
//   application is prohibited or has ended, else one placement in a task of its
//   own; the first failure ends the send as it came back (sounds placed stay
//   placed); all placed: the last result.
// - CapCut: `prepareEditorAssets` into "Editor Transfers"/<new UUID> of the
// application folder (copies
//   only with `prepareCopies`), the prepared handoff window, and "N sound(s)
//   ready for CapCut".
// Thrown, not returned: the handoff window's refusal and the errors of
// `prepareEditorAssets` (the transfer folder is removed first, with everything
// in it).
Task<SpotResult> sendToEditor(std::vector<NativeEditorAudio> sounds, NativeEditorDestination destination,
                              bool prepareCopies, std::optional<std::filesystem::path> sourceFolder,
                              EditorSendServices services);

// Records one copy made for a send: the sound's index in `items`, the copy's
// file, the items and the destination the copy is recorded under (the library
// model's `recordSentSound`).
using SentSoundRecorder =
    std::function<void(std::size_t index, const std::filesystem::path& copy,
                       const std::vector<LibrarySnapshot::Item>& items, NativeEditorDestination recordAs)>;

// `sendToEditor`, and in addition every CapCut copy is recorded with `record`
// as soon as it is written (before it is read back). Without `prepareCopies`
// nothing is copied and nothing is recorded; an index beyond `items` is never
// recorded.
Task<SpotResult> sendToEditorWithProgress(std::vector<NativeEditorAudio> sounds,
                                          NativeEditorDestination destination, bool prepareCopies,
                                          std::optional<std::filesystem::path> sourceFolder,
                                          std::vector<LibrarySnapshot::Item> items, SentSoundRecorder record,
                                          NativeEditorDestination recordAs, EditorSendServices services);

// The message of a CapCut send: the count in the locale's decimal style, "
// sound" or " sounds", then " ready for CapCut".
std::string capCutReadyMessage(std::size_t count);

} // namespace zav
