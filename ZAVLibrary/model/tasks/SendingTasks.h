#pragma once

#include "delivery/EditorSending.h"
#include "delivery/NativePremiereHandoff.h"
#include "delivery/SpotTarget.h"
#include "model/LibraryModelTasks.h"
#include "platform/Task.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zav {

class Executor;
class LibraryModelContext;
class Workspace;

// Runs one job in the editor a target names, looking the editor up by itself (the model's sender).
using SpotSender = std::function<Task<SpotResult>(
    SpotTarget target, std::filesystem::path file, std::optional<NativeAdobeEdit> edit,
    std::optional<SpotAnchor> anchor, std::optional<std::string> keepAs)>;
// Runs every job of one send in one script run; one result per job is expected, in job order (fewer or
// more may come back).
using SpotBatchSender =
    std::function<Task<std::vector<SpotResult>>(SpotTarget target, std::vector<SpotJob> jobs)>;
// One drop into Premiere Pro through its panel plug-in (`NativePremiereHandoff::send` by default).
using PremiereDrop = std::function<Task<SpotResult>(
    int count, std::function<void(int)> progress, std::optional<std::int32_t> process,
    std::function<bool()> isCurrent, NativePremiereHandoff::StatusPoster postStatus,
    NativePremiereHandoff::ExportStep exportSounds)>;

// What sending stands on besides the model. Empty members take the defaults named; the pointers must
// outlive the model.
struct SendingServices {
    // The running applications; null: the Linux desktop's own.
    Workspace* workspace = nullptr;
    // Script runs; a null clock is the model's main queue, a null workspace the one above.
    SpotContext spot;
    // None: `defaultSpotSender`.
    std::optional<SpotSender> spotSender;
    // None: `defaultSpotBatchSender`. An empty function: the sounds are placed one at a time.
    std::optional<SpotBatchSender> spotBatchSender;
    // Empty: the plug-in exchange with the members below.
    PremiereDrop premiereDrop;
    NativePremiereHandoff::SetupPrompt premierePrompt;             // empty: the setup is declined
    NativePremiereHandoff::PrepareCopies premiereCopies;           // empty: WAV copies of the exported files
    NativePremiereHandoff::WallClock premiereWallClock;            // empty: the system clock
    std::optional<NativePremiereHandoff::Storage> premiereStorage; // none: the standard folders
    // The CapCut transfer; its workspace and script context are filled in as above when unset.
    EditorSendServices editorSend;
    // One line of the quick-search log; empty: appended to "quick-search.log" in the logs folder.
    std::function<void(const std::string&)> log;
    // Where files are measured and read away from the main thread; null: the shared pool.
    Executor* background = nullptr;
};

// A sound made ready for a scriptable editor.
struct PreparedSpotJob {
    SpotJob job;
    double lead = 0;         // seconds from the placed audio's start to its hit
    double length = 0;       // seconds of placed audio
    bool adjustable = false; // the job carries an edit the editor applies to the library file

    friend bool operator==(const PreparedSpotJob&, const PreparedSpotJob&) = default;
};

// The name under which an editor keeps a copy of a file with its project: the stem, a blank, the first
// four bytes of the file's SHA-256 as eight hexadecimal digits, then the extension. None when the file
// cannot be read. Reads the whole file; any thread.
std::optional<std::string> keepAsName(const std::filesystem::path& file);

// The length of an audio file in seconds: the stated frame count over the sample rate; 0 when the file
// cannot be opened, states no length or has no positive rate. Any thread.
double audioFileDuration(const std::filesystem::path& file);

// The model's side of delivering sounds to running editors: the Direct Drop body, the placement of
// sounds by script, the handoff hooks the Premiere Pro exchange and the editor transfer call, and the
// record of delivered files.
//
// Main thread only. Every task holds the model weakly: once it is gone or shutting down a placement ends
// with `CancellationError` and the Direct Drop ends without a word. File measuring runs on `background`.
class SendingTasks {
public:
    SendingTasks(LibraryModelContext& model, SendingServices services);
    ~SendingTasks();
    SendingTasks(const SendingTasks&) = delete;
    SendingTasks& operator=(const SendingTasks&) = delete;

    // The Direct Drop body (`LibraryModelTasks::runDirectDrop`): one outcome per send, on the status
    // line, in the activity, in the quick-search log and, for a failure, in the Direct Drop dialog.
    Task<void> runDirectDrop(LibraryModelTasks::DirectDropRequest request);

    // Places `sounds` in After Effects by script, or hands them to the Premiere Pro plug-in. Answers one
    // sentence; throws a changed validity check, preparation errors and the plug-in exchange's errors.
    Task<SpotResult> spotSounds(std::vector<LibrarySnapshot::Item> sounds, SpotTarget target,
                                std::optional<std::int32_t> process, std::function<bool()> isValid,
                                std::function<void(int)> progress);

    // One sound as a job for a scriptable editor: an adjustable edit of the library file when the editor
    // can apply it, else a finished file; with its lead, length and anchor. Throws the errors of
    // preparing the finished file.
    Task<PreparedSpotJob> makeSpotJob(LibrarySnapshot::Item sound, SpotTarget target, bool alignHit,
                                      bool allowAdjustable, double offset);

    // Runs one job: through `spotSender` without a process, else in that very process. Never throws.
    Task<SpotResult> sendSpotJob(SpotJob job, SpotTarget target, std::optional<std::int32_t> process);

    // The Premiere handoff's waiting sentences: the status line, a notice in the activity log (blank
    // text adds nothing there), then `onChange`.
    void postStatus(const std::string& text);

    // One finished file per item, in order, each prepared only after `check` accepted it. Throws
    // "The editor or source folder changed. Try Direct Drop again." at the first refusal.
    Task<std::vector<NativeEditorAudio>>
    exportForHandoff(std::vector<LibrarySnapshot::Item> items,
                     std::function<bool(const LibrarySnapshot::Item&)> check, SpotTarget target);

    // Notes a file the editor transfer delivered: a use of its record, or a new record. Files outside the
    // sent-audio folder are not recorded. Never throws.
    void recordSentSound(std::size_t index, const std::filesystem::path& file,
                         const std::vector<LibrarySnapshot::Item>& items,
                         NativeEditorDestination destination);

    // A recorded copy in "Sent Audio" of an edit the Sound FX panel rendered (see
    // `sentCopyForPreparedEdit`).
    std::filesystem::path exportPreparedEdit(const LibrarySnapshot::Item& sound,
                                             const std::filesystem::path& render,
                                             const NativeFXSettings& settings,
                                             const std::optional<SoundRegion>& region);

    // The default senders: the editor looked up among the running applications, the batch as one run.
    Task<SpotResult> defaultSpotSender(SpotTarget target, std::filesystem::path file,
                                       std::optional<NativeAdobeEdit> edit, std::optional<SpotAnchor> anchor,
                                       std::optional<std::string> keepAs);
    Task<std::vector<SpotResult>> defaultSpotBatchSender(SpotTarget target, std::vector<SpotJob> jobs);

    // The senders in use (set once, when the model is made).
    const SpotSender& spotSender() const;
    const SpotBatchSender& spotBatchSender() const;

    struct Shared;

private:
    LibraryModelContext& model_;
    std::shared_ptr<Shared> shared_; // held by the running tasks
};

} // namespace zav
