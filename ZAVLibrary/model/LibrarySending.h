#pragma once

#include "model/DeliveryServices.h"
#include "model/DesktopHost.h"
#include "model/NativeEditorDestination.h"
#include "model/NativeFXSettings.h"
#include "model/PreviewRequest.h"
#include "platform/Task.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zav {

class LibraryModelContext;
class LibraryModelTasks;
class PlayerServices;

// How a drag out of the application ended; `none` is a cancelled drag.
enum class NativeDragOperation { none, copy, move, link };

// The model's side of sounds leaving the library: the one entry of every send to a video editor and its
// problem reports, the files a drag out of the lists hands over (with variations prepared in the
// background), the records of finished drags, the Direct Drop preferences, the sent-audio store and the
// export of one sound as the file that stands for it with its edit.
//
// Main thread only. Renders run off the main thread on values they were given; tasks hold the model
// weakly and end quietly once it is gone or shutting down. Security-scoped access to the library folder
// is held by a scope object, so it ends on every path.
class LibrarySending {
public:
    using EditorSendOverride =
        std::function<void(NativeEditorDestination, const std::vector<LibrarySnapshot::Item>&)>;
    using Paths = std::map<std::string, std::filesystem::path>;

    struct DirectDropDialog {
        std::string title;
        std::string message;
        friend bool operator==(const DirectDropDialog&, const DirectDropDialog&) = default;
    };

    static constexpr std::size_t kDirectDropLimit = 50;
    static constexpr double kIndexingHold = 4; // seconds audio indexing waits for a send
    static constexpr const char* kLimitSentence = "Choose 50 sounds or fewer, or drag the full selection.";
    static constexpr const char* kUnavailableForDrag =
        "A selected sound is unavailable. Scan the library before dragging.";
    static constexpr const char* kPreparingVariations =
        "Preparing selected variations… Drag again when ready.";
    static constexpr const char* kVariationsReady = "Selected variations ready to drag";
    static constexpr const char* kNoSourceFolder = "Choose a source folder first";
    static constexpr const char* kSoundUnavailable = "Sound file is unavailable";
    static constexpr const char* kEditNoLongerPrepared = "The edit is no longer prepared";
    static constexpr const char* kDragged = "Dragged";
    static constexpr const char* kAnotherApp = "another app";
    static constexpr const char* kSentAudioFolder = "Sent Audio";
    static constexpr const char* kHitOnPlayheadKey = "native:send-hit-on-playhead";
    static constexpr const char* kKeepWithProjectKey = "native:send-keep-with-project";
    static constexpr const char* kInARowKey = "native:send-in-a-row";

    // `renderCache`: the Sound FX preview renders, named by their render token and ".wav".
    LibrarySending(LibraryModelContext& model, DesktopHost& desktop, DeliveryServices& delivery,
                   std::shared_ptr<PlayerServices> player, LibraryModelTasks& tasks,
                   std::filesystem::path projectStateDirectory, std::filesystem::path renderCache);
    ~LibrarySending();
    LibrarySending(const LibrarySending&) = delete;
    LibrarySending& operator=(const LibrarySending&) = delete;

    // ---- Sending to editors ----

    // The entry of every send: holds audio indexing, then refuses more than 50 sounds for the Direct
    // Drop editors, hands the request to the override when one is set, answers the drag-only editors
    // with a drag instruction, and otherwise starts a Direct Drop under a new "task:" activity. `sounds`
    // none: the selection. `isCurrent` (optional) tells the Direct Drop whether the send is still wanted.
    void sendToEditor(NativeEditorDestination destination,
                      std::optional<std::vector<LibrarySnapshot::Item>> sounds,
                      std::optional<std::int32_t> processIdentifier, std::function<bool()> isCurrent);

    // The one way sending reports a problem: an alert while the application is active, else a failed
    // notice and a system notification.
    void reportDirectDropProblem(const std::string& title, const std::string& message);

    const std::optional<DirectDropDialog>& lastDirectDropDialog() const { return lastDirectDropDialog_; }
    void setEditorSendOverride(EditorSendOverride override) { editorSendOverride_ = std::move(override); }

    // The Direct Drop preferences (a value that is not a Boolean reads as the default).
    bool sendHitOnPlayhead() const;
    bool sendKeepWithProject() const;
    bool sendInARow() const;

    // ---- Dragging out ----

    // The edit a sound is handed over with: its saved settings (or the neutral ones) and the selected
    // region when it is the current sound.
    std::pair<NativeFXSettings, std::optional<SoundRegion>>
    soundEdit(const LibrarySnapshot::Item& sound) const;

    // The file to hand over for each sound, or none when no drag starts now (the status line says why;
    // variations not ready yet are prepared in the background).
    std::optional<Paths> dragFileURLs(const std::vector<LibrarySnapshot::Item>& sounds);

    // Records a drag that ended in another application: for the working project, and in the dragged
    // count unless it went to the desktop's file manager.
    void recordDraggedSounds(const std::vector<std::string>& soundIDs, NativeDragOperation operation,
                             DesktopHost::ScreenPoint point);

    const std::map<std::string, NativePreparedCopy>& preparedExports() const { return preparedExports_; }
    void setPreparedExport(const std::string& soundID, NativePreparedCopy copy);
    // Forgets the prepared copies (their files stay with the sent-audio store).
    void clearPreparedExports() { preparedExports_.clear(); }
    // The running preparation of variations; invalid when none runs.
    const Job<void>& dragPreparation() const { return dragPreparation_; }
    // Called by the preparation as it ends, whatever the outcome.
    void dragPreparationDidEnd() { dragPreparation_ = {}; }

    // ---- Copies handed out ----

    // The store of copies handed to editors, opened on first use.
    NativeSentAudio& sentAudio();
    bool sentAudioWasOpened() const { return sentAudio_ != nullptr; }

    // Moves to the Trash the CapCut copies older than the cleanup period and logs how many went.
    void removeExpiredCapCutCopies();

    // The file that stands for `sound` with its edit: the library file itself when nothing changes it
    // (and `save` is false), else a copy in "Sent Audio" named by the edit's render token, rendered once
    // and reused, with its use recorded. Runs on the main queue; throws `Failure` ("Choose a source folder
    // first", "Sound file is unavailable"), the render's error, or `CancellationError` once the model is
    // gone or shutting down.
    static Task<std::filesystem::path> exportAudio(std::weak_ptr<LibraryModelContext> weakModel,
                                                   LibrarySnapshot::Item sound, bool save,
                                                   std::optional<SoundRegion> region,
                                                   std::optional<NativeFXSettings> settings,
                                                   std::optional<std::string> application);

    // Records the use of a copy in the sent-audio store (a new record, or the token, last use and uses
    // of the existing one) and saves; nothing for a file outside the store.
    void recordCopy(const std::filesystem::path& copy, const std::string& token,
                    const LibrarySnapshot::Item& sound, const std::string& editText,
                    const std::optional<std::string>& application);

    // Whether the sound is a generated voice (its copies never expire).
    bool isGeneratedVoice(const LibrarySnapshot::Item& sound) const;

    const std::filesystem::path& renderCache() const { return renderCache_; }
    DeliveryServices& delivery() { return delivery_; }

    // Shut-down: cancels the preparation of variations.
    void cancel();

private:
    LibraryModelContext& model_;
    DesktopHost& desktop_;
    DeliveryServices& delivery_;
    std::shared_ptr<PlayerServices> player_; // shared with renders still running
    LibraryModelTasks& tasks_;
    std::filesystem::path projectStateDirectory_;
    std::filesystem::path renderCache_;

    EditorSendOverride editorSendOverride_;
    std::optional<DirectDropDialog> lastDirectDropDialog_;
    std::map<std::string, NativePreparedCopy> preparedExports_;
    Job<void> dragPreparation_;
    std::unique_ptr<NativeSentAudio> sentAudio_;
};

// Whether a drag request has to be rendered before it can be handed over: an effect or a region.
bool dragRequestNeedsPreparation(const NativeDragRequest& request);

// Whether a prepared copy was made with exactly this edit and its file still exists.
bool preparedCopyMatches(const NativePreparedCopy& copy, const NativeFXSettings& settings,
                         const std::optional<SoundRegion>& region);

// The preparation of dragged variations (`LibraryModelTasks::prepareDragVariations`): renders, one sound at
// a time and in order, every request that needs it and has no matching prepared copy, keeps each copy in
// the prepared exports, and ends with "Selected variations ready to drag" or the first error's sentence
// in the status line (copies made before an error stay). Ends quietly once the model is gone or shutting
// down; cancellation is checked before every sound.
Task<void> prepareSelectedVariations(std::weak_ptr<LibraryModelContext> weakModel,
                                     std::vector<LibrarySnapshot::Item> sounds,
                                     std::vector<NativeDragRequest> requests);

// A recorded copy in "Sent Audio" of an edit the Sound FX panel rendered (`render`, named by its token):
// the existing copy for the token, else a new copy of the render. Throws `Failure` "The edit is no longer
// prepared" when the render is gone, or the file system's error; the store changes only after a copy.
std::filesystem::path sentCopyForPreparedEdit(LibraryModelContext& model, const LibrarySnapshot::Item& sound,
                                              const std::filesystem::path& render,
                                              const NativeFXSettings& settings,
                                              const std::optional<SoundRegion>& region);

} // namespace zav
