#pragma once

#include "delivery/SpotTarget.h"
#include "platform/Task.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zav {

class Executor;
class MainQueue;
class StudioOutputHost;
class StudioSession;
class Workspace;
struct StudioMix;

// The open Studio sound and the video editors: sending it into the editor's project (one file per sound
// in "Studio Sends", rewritten by every later send so the editor updates the layer in place), reopening
// the sound behind a layer selected in After Effects, and reading the open After Effects comp to fit the
// sound to it, now, for the next sound opened, or again when the comp changed while the person was away.
//
// Every editor is reached through two seams, `editorSender` and `compReader`, and whether After Effects
// runs through `afterEffectsRunning`; their defaults look for the editor among the running applications
// and run its script off the main thread. Work on the session's open sound; the tasks hold this object
// weakly and do nothing once it is gone. Main thread only.
class StudioSessionSend {
public:
    using EditorSender =
        std::function<Task<SpotResult>(SpotTarget target, std::filesystem::path file, std::optional<SpotAnchor> anchor)>;
    using CompReader = std::function<Task<SpotCompReading>(SpotTarget target)>;

    struct Services {
        std::filesystem::path sendsDirectory;        // empty: "Studio Sends" in the application folder
        std::shared_ptr<const Workspace> workspace;  // the running applications; none: the desktop's
        std::shared_ptr<StudioOutputHost> host;      // errors and the beep; none: neither shows
        // Opens a stored sound in the editor; none: the session's `openDraft`.
        std::function<void(const StudioMix&)> open;
        // Shows the start page's templates so the person picks the sound a comp waits for.
        std::function<void()> showTemplates;
        EditorSender editorSender;               // none: `defaultEditorSender`
        CompReader compReader;                   // none: `defaultCompReader`
        std::function<bool()> afterEffectsRunning; // none: `isAfterEffectsRunning` over the workspace
        double renderWait = 60;                  // seconds a send waits for pending renders
    };

    static constexpr const char* kSendTargetKey = "native:studio-send-target";
    static constexpr const char* kFollowCompKey = "native:studio-follow-comp";
    static constexpr const char* kSendActivity = "studio-send";
    static constexpr const char* kCompActivity = "studio-comp";
    static constexpr const char* kSelectLayerFirst = "Select a layer in After Effects first";
    static constexpr const char* kNotSentFromStudio =
        "That layer wasn't sent from Studio, so there's no Studio sound to reopen";

    StudioSessionSend(StudioSession& session, MainQueue& mainQueue, Executor& background, Services services);
    StudioSessionSend(const StudioSessionSend&) = delete;
    StudioSessionSend& operator=(const StudioSessionSend&) = delete;

    // ---- Sending

    // The stored target when it names one that takes sounds, else After Effects.
    SpotTarget sendTarget() const;
    // Sends the open sound to `target` (none: `sendTarget`): beeps without an audible layer, remembers the
    // target, waits for pending renders, writes the finished mix over the sound's file and hands it to the
    // editor with the update flag, reported as the activity "studio-send".
    void sendSound(std::optional<SpotTarget> target = std::nullopt);
    // The folder of sent files (not made by asking).
    const std::filesystem::path& sendsDirectory() const { return sendsDirectory_; }
    // The open sound's file in the folder (made first), a new name recorded on its first send. Throws
    // std::filesystem::filesystem_error when the folder cannot be made.
    std::filesystem::path sendFileURL();

    // ---- Reopening a sent sound

    struct Reopened {
        bool opened = false;
        std::string message;
    };
    // Opens the stored sound that was sent as `layerFile`; the message says what happened.
    Reopened reopenSentSound(const std::optional<std::string>& layerFile);
    // "Edit Selected After Effects Layer": reads the selected layer and reopens its sound.
    void reopenSelectedLayer();

    // ---- The After Effects comp

    // "Match After Effects Comp": reads the comp and fits the open sound to it.
    void matchComp();
    // "Sound for my comp": reads the comp and keeps it for the next sound opened from the templates.
    void startFromComp();
    bool followsComp() const;
    void toggleFollowComp();
    // The application became active: with following on and the editor showing, a sound fitted to a comp
    // is fitted again when that comp changed (the playhead aside).
    void refitCompOnActivation(bool editorShown);
    bool following() const { return following_; }
    bool isAfterEffectsRunning() const;

    void setHost(std::shared_ptr<StudioOutputHost> host) { services_.host = std::move(host); }

    // The default seams over `workspace`, with the script runs' waits on `clock` and their work on
    // `background`.
    static EditorSender defaultEditorSender(std::shared_ptr<const Workspace> workspace, MainQueue& clock,
                                            Executor& background);
    static CompReader defaultCompReader(std::shared_ptr<const Workspace> workspace, MainQueue& clock,
                                        Executor& background);

private:
    struct Captured;
    enum class CompBody { match, nextSound, selectedLayer };
    static Task<void> sendTask(std::weak_ptr<const void> life, StudioSessionSend* self, Captured captured);
    static Task<void> readTask(std::weak_ptr<const void> life, StudioSessionSend* self, CompBody body);
    static Task<void> refitTask(std::weak_ptr<const void> life, StudioSessionSend* self, std::string mixID,
                                SpotComp followed);
    void readComp(const std::string& title, CompBody body);
    bool pendingAudio() const;
    void failComp(const std::string& message);

    StudioSession& session_;
    MainQueue& mainQueue_;
    Executor& background_;
    Services services_;
    std::filesystem::path sendsDirectory_;
    bool following_ = false;
    std::shared_ptr<const void> life_ = std::make_shared<int>(0);
};

} // namespace zav
