/*
 * Finds out whether the library's sounds can be located, opened and played, and reports the
 * outcome as text. The self-check takes one sound through the live library and audio engine and
 * ends at the first failed step; the audit resolves every scanned item, then opens the resolved
 * files off the main thread. Logged lines reach the report file through a post to the main queue
 * and a serial writer, with a shared flag merging bursts. The window's tasks run both checks under
 * an activity entry. The queue given to installSelfCheckLogWriter must live until
 * removeSelfCheckLogWriter has run.
 */
#include "shell/Diagnostics.h"

#include "platform/TextCase.h"

#include "model/NativeLibraryModel.h"
#include "model/PlayerServices.h"
#include "platform/AtomicFile.h"
#include "platform/AudioFileReader.h"
#include "platform/DateText.h"
#include "platform/Diagnostics.h"
#include "platform/SerialQueue.h"
#include "platform/SystemLog.h"
#include "platform/ThreadPool.h"
#include "platform/Uuid.h"
#include "shell/NativeWindowController.h"
#include "shell/ShellLaunch.h"
#include "shell/ShellPrompts.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/library/LibraryStore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

namespace zav {
namespace {

// Three fixed decimals: 1.23456 becomes "1.235". snprintf cuts an overlong number short instead of
// writing past the buffer.
std::string format3(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// One writer serves the report: a pending flag makes every line that arrives before the queued rewrite
// ran share it.
struct ReportWriter {
    // Guards the two fields below, so a request never meets a queue that is just being replaced or
    // removed.
    std::mutex mutex;
    MainQueue* queue = nullptr;
    // Shared, so that a posted job clears the very flag it was posted under, even after a new
    // installation has put another one in its place.
    std::shared_ptr<std::atomic<bool>> pending = std::make_shared<std::atomic<bool>>(false);
};

ReportWriter& reportWriter() {
    static ReportWriter writer;
    return writer;
}

// Queued rewrites run one after another here, so two of them never write the file at the same
// time.
SerialQueue& selfCheckLogWriter() {
    static SerialQueue writer("self-check report");
    return writer;
}

} // namespace

// Lower case and without the dot, the form to which firstAudioFile reduces an extension before the
// lookup.
const std::vector<std::string>& selfCheckAudioExtensions() {
    static const std::vector<std::string> extensions = {"wav", "mp3", "aif",  "aiff",
                                                        "m4a", "caf", "flac", "ogg"};
    return extensions;
}

// Returns the first match in the order the file system lists entries, which is not sorted. An
// empty result means no match, but also a folder that could not be opened or a walk that broke
// off; the error_code overloads report those without throwing.
std::optional<std::filesystem::path> firstAudioFile(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::recursive_directory_iterator entries(folder, error);
    if (error) {
        return std::nullopt;
    }
    const auto& extensions = selfCheckAudioExtensions();
    for (auto end = std::filesystem::recursive_directory_iterator(); entries != end;
         entries.increment(error)) {
        if (error) {
            return std::nullopt;
        }
        const std::filesystem::path& path = entries->path();
        // Dot entries are passed over. For a dot folder the pending descent is cancelled as well,
        // since `continue` alone would let the next increment step into it.
        if (path.filename().string().starts_with('.')) {
            if (entries->is_directory(error)) {
                entries.disable_recursion_pending();
            }
            continue;
        }
        // extension() keeps the dot: "Kick.WAV" gives ".WAV", then "WAV", then "wav". The test for
        // empty is needed because substr(1) on an empty string throws.
        std::string extension = path.extension().string();
        if (!extension.empty()) {
            extension = lowercasedBytes(extension.substr(1));
        }
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end()) {
            return path;
        }
    }
    return std::nullopt;
}

std::filesystem::path selfCheckLogFile() {
    return applicationFolder() / "selfcheck.log";
}

void writeSelfCheckLog(const std::vector<std::string>& lines) {
    try {
        std::string text = applicationName() + " self-check — " + utcTimestampNow() + "\n";
        for (const std::string& line : lines) {
            text += line;
            text += '\n';
        }
        // A folder that already exists is no error. If it cannot be created, the outcome is left
        // to the write below and the catch.
        std::error_code ignored;
        std::filesystem::create_directories(selfCheckLogFile().parent_path(), ignored);
        writeFileAtomically(selfCheckLogFile(), text, FileAccess::ownerOnly);
    } catch (...) {
        // The report is a convenience: failing to write it changes nothing else.
    }
}

void installSelfCheckLogWriter(MainQueue& queue) {
    ReportWriter& writer = reportWriter();
    {
        std::lock_guard lock(writer.mutex);
        writer.queue = &queue;
        // A fresh flag, because the old one may still be set by a job whose earlier queue never
        // ran it; kept in use, it would hold back every later request.
        writer.pending = std::make_shared<std::atomic<bool>>(false);
    }
    setDiagnosticReportWriter([](const std::vector<std::string>&) {
        ReportWriter& shared = reportWriter();
        std::lock_guard lock(shared.mutex);
        // exchange tests and claims the flag in one step: of three lines logged in a row, the
        // first finds false and posts, the other two find true and leave. The queue is tested
        // first, so a request without a queue does not set the flag.
        if (!shared.queue || shared.pending->exchange(true)) {
            return;
        }
        std::shared_ptr<std::atomic<bool>> pending = shared.pending;
        // Posted with the mutex held, so the queue cannot be removed, and then destroyed by its
        // owner, between the test above and this call.
        shared.queue->post([pending] {
            // Lines logged from here on ask for the next rewrite.
            pending->store(false);
            // The file is synced to disk, which may take long on a busy disk: written in order on a
            // thread of its own, with the newest lines when the write starts.
            selfCheckLogWriter().execute([] { writeSelfCheckLog(diagnosticLines()); });
        });
    });
}

// Covers rewrites already handed to the serial writer. One that still waits on the main queue has
// not arrived there, so it is not waited for.
void waitForSelfCheckLogWrites() {
    selfCheckLogWriter().flush();
}

// Stops new requests first, then clears the pointer under the lock. A request already under way
// has either posted by then or finds null and returns.
void removeSelfCheckLogWriter() {
    setDiagnosticReportWriter({});
    ReportWriter& writer = reportWriter();
    std::lock_guard lock(writer.mutex);
    writer.queue = nullptr;
}

// Each step builds on the one before, so a FAIL line ends the check, while a WARN line is logged
// as not ok and lets it go on. Clearing the shared lines first keeps earlier entries out of this
// run's report.
Task<void> runPreviewSelfCheck(LibraryStore& library, AudioPreviewEngine& engine, bool audible,
                               MainQueue& queue) {
    clearDiagnosticLines();
    // Every end writes the report once more; the ends after the file was resolved give back the
    // folder access kept for playback.
    bool holdsAudioAccess = false;
    const auto end = [&](const std::string& line, bool ok) {
        logDiagnostic(line, ok);
        if (holdsAudioAccess) {
            library.releaseAudioRoot();
        }
        // Written directly, not through the queued writer, so the write has been attempted by the
        // time the coroutine returns and selfCheckTask can read the file.
        writeSelfCheckLog(diagnosticLines());
    };

    const auto root = library.sourceRootURL();
    if (!root) {
        end("FAIL source folder: no bookmark in user defaults", false);
        co_return;
    }
    logDiagnostic("OK   source folder: " + root->string(), true);
    logDiagnostic("OK   voice table: AI voice is not part of this build", true);
    std::error_code error;
    if (!std::filesystem::is_directory(*root, error)) {
        end("FAIL source folder: path is missing (drive not mounted?)", false);
        co_return;
    }
    logDiagnostic("OK   source folder reachable", true);
    // Only a trial: the access is given back at once, and the file itself is reached through
    // audioURL further down.
    try {
        FolderAccessScope scope = library.accessSourceRoot();
        scope.end();
    } catch (const std::exception&) {
        end("FAIL security scope: startAccessingSecurityScopedResource returned false — the bundle is "
            "missing the user-selected entitlement",
            false);
        co_return;
    }
    logDiagnostic("OK   security scope acquired", true);
    const auto first = firstAudioFile(*root);
    if (!first) {
        end("FAIL library: no audio files found under the source folder", false);
        co_return;
    }
    logDiagnostic("OK   first sound: " + first->filename().string(), true);
    // The walk builds its paths on the root, so cutting off the root's length leaves the relative
    // part: "/Music/Drums/kick.wav" under "/Music" gives "/Drums/kick.wav", and the loop below
    // makes it "Drums/kick.wav". The min keeps substr from throwing when the root is the longer
    // text.
    std::string rel = first->string().substr(std::min(first->string().size(), root->string().size()));
    while (!rel.empty() && rel.front() == '/') {
        rel.erase(rel.begin());
    }
    while (!rel.empty() && rel.back() == '/') {
        rel.pop_back();
    }
    const auto resolved = library.audioURL(rel);
    if (!resolved) {
        // holdsAudioAccess is still false at this point, so end() would not release the folder; it
        // is done by hand.
        library.releaseAudioRoot();
        end("FAIL audio access: library could not resolve " + rel, false);
        co_return;
    }
    logDiagnostic("OK   file resolved: " + resolved->filename().string(), true);
    const LibraryIndex::LoadFailure stored = library.storedIndexStatus();
    if (stored.isNone()) {
        logDiagnostic("OK   index: the stored one will be used", true);
    } else {
        logDiagnostic("WARN index not used: " + stored.reason() + " — this launch will read every file",
                      false);
    }
    holdsAudioAccess = true;
    try {
        engine.load(*resolved);
    } catch (const std::exception& failure) {
        end(std::string("FAIL decode: ") + failure.what(), false);
        co_return;
    }
    logDiagnostic("OK   decoded: duration " + format3(engine.hasPlayer() ? engine.duration() : 0) + "s",
                  true);
    if (!audible) {
        engine.setVolume(0);
    }
    engine.play();
    if (!engine.hasPlayer() || !engine.isPlaying()) {
        end("FAIL output: player started but isPlaying is false — no usable output device", false);
        co_return;
    }
    // Gives the position time to move. The coroutine is suspended meanwhile, so the thread is not
    // blocked.
    try {
        co_await sleepFor(queue, MainQueue::Seconds(0.4));
    } catch (const CancellationError&) {
        // A cancelled wait goes straight on.
    }
    const double position = engine.currentTime();
    if (position > 0) {
        logDiagnostic("OK   playing: position advanced to " + format3(position) + "s", true);
    } else {
        logDiagnostic("WARN playing: isPlaying was true but position never advanced", false);
    }
    // Stopped before end(), which gives back the folder access the playing file relies on.
    engine.stop();
    end("=== self-check complete: preview path is healthy ===", true);
}

// Each item lands in one list: resolved plus unresolvable makes the total, decoded plus
// undecodable makes resolved. With 10 items, 2 unresolvable and 1 undecodable, resolved is 8 and
// decoded holds 7. A scan without a result is audited as zero items.
Task<PreviewAuditResult> auditPreviewPlayback(LibraryStore& library) {
    const auto scanned = co_await library.scanLibrary(false, {});
    std::vector<LibrarySnapshot::Item> items;
    if (scanned) {
        items = scanned->library.items;
    }
    systemLog(LogCategory::audit, LogLevel::notice, "auditing " + std::to_string(items.size()) + " items");
    PreviewAuditResult result;
    result.total = static_cast<std::int64_t>(items.size());
    std::vector<std::pair<std::string, std::filesystem::path>> kept;
    for (const auto& item : items) {
        if (const auto url = library.audioURL(item.rel)) {
            ++result.resolved;
            kept.emplace_back(item.rel, *url);
        } else {
            result.unresolvable.push_back(item.rel);
        }
    }
    // One file at a time off the main thread; a reason is empty when the file decoded with a duration.
    auto decode = [kept] {
        // Works on its own copy of the pairs and returns the outcomes by value, so the pool thread
        // shares no data with the waiting coroutine.
        std::vector<std::pair<std::string, std::optional<std::string>>> outcomes;
        for (const auto& [rel, url] : kept) {
            try {
                const auto reader = openAudioFile(url);
                const AudioFileFormat format = reader->format();
                // Frames over rate: 22050 frames at 44100 Hz make 0.5 seconds. An unknown frame
                // count or a rate of 0 gives 0, which is recorded as "zero duration"; the rate
                // test also prevents a division by zero.
                const double duration = format.sampleRate > 0 && format.frameCount
                                            ? static_cast<double>(*format.frameCount) / format.sampleRate
                                            : 0;
                outcomes.emplace_back(rel, duration > 0 ? std::nullopt
                                                        : std::optional<std::string>("zero duration"));
            } catch (const std::exception& failure) {
                // The exception is kept as this file's outcome and the loop goes on. Even an empty
                // text marks a failure, because the optional is set.
                outcomes.emplace_back(rel, std::string(failure.what()));
            }
        }
        return outcomes;
    };
    const auto outcomes =
        co_await runOn(ThreadPool::shared().executor(TaskPriority::utility), std::move(decode));
    for (const auto& [rel, reason] : outcomes) {
        if (!reason) {
            result.decoded.push_back(rel);
        } else {
            // A failure with an empty text is listed by its path alone, without empty brackets.
            result.undecodable.push_back(reason->empty() ? rel : rel + " (" + *reason + ")");
        }
    }
    // Only after the wait: the files opened on the pool lie under this folder access.
    library.releaseAudioRoot();
    co_return result;
}

std::string previewAuditSummary(const PreviewAuditResult& result) {
    // Limits the listed paths, not the counts: 35 failures are reported as 35, with the first 20
    // named.
    constexpr std::size_t kListed = 20;
    std::vector<std::string> lines;
    lines.push_back("=== preview audit: " + std::to_string(result.total) + " items ===");
    lines.push_back("resolved by the bridge: " + std::to_string(result.resolved));
    lines.push_back("decoded with a duration: " + std::to_string(result.decoded.size()));
    lines.push_back("UNRESOLVABLE (bridge could not find the file): " +
                    std::to_string(result.unresolvable.size()));
    for (std::size_t i = 0; i < std::min(kListed, result.unresolvable.size()); ++i) {
        lines.push_back("  - " + result.unresolvable[i]);
    }
    lines.push_back("UNDECODABLE (found but the player's decoder refused it): " +
                    std::to_string(result.undecodable.size()));
    for (std::size_t i = 0; i < std::min(kListed, result.undecodable.size()); ++i) {
        lines.push_back("  - " + result.undecodable[i]);
    }
    if (!result.unresolvable.empty()) {
        lines.emplace_back();
        lines.push_back("first unresolved: " + result.unresolvable.front());
    }
    if (!result.undecodable.empty()) {
        lines.emplace_back();
        lines.push_back("first undecodable: " + result.undecodable.front());
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The line break goes before every line but the first, so the text does not end in one.
        text += (i ? "\n" : "") + lines[i];
    }
    return text;
}

// ---- The window's tasks ---------------------------------------------------------------------------

namespace {

// Asked after a wait, when the entry may have left the list; the tasks finish only an entry that
// is still there.
bool isListed(NativeActivityCenter& activity, const std::string& id) {
    const auto& running = activity.activities();
    return std::any_of(running.begin(), running.end(), [&id](const auto& entry) { return entry.id == id; });
}

// The weak pointer lets a task that starts after the model is gone do nothing. Once locked, the
// model stays alive through the wait until reset() below.
Task<void> selfCheckTask(std::weak_ptr<NativeLibraryModel> weakModel, std::string id, MainQueue* queue) {
    auto model = weakModel.lock();
    if (!model) {
        co_return;
    }
    model->stopPlayback();
    // The check plays on the model's own engine, so looping is switched off for its duration and
    // the earlier setting put back afterwards.
    const bool loop = model->loop();
    model->transport().setLoop(false);
    co_await runPreviewSelfCheck(model->library(), model->audio(), true, *queue);
    model->transport().setLoop(loop);
    if (isListed(model->activity(), id)) {
        model->activity().finish(id, "Self-check report ready", true);
    }
    std::ifstream file(selfCheckLogFile(), std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    NativeAlert alert;
    alert.messageText = QStringLiteral("Self-check report");
    alert.informativeText =
        file ? QString::fromUtf8(contents.str()) : QStringLiteral("The report could not be read.");
    // Gives up this task's hold before the alert, so that showing it does not prolong the model's
    // life.
    model.reset();
    shellPrompts().present(alert);
}

Task<void> auditTask(QPointer<NativeWindowController> window, std::weak_ptr<NativeLibraryModel> weakModel,
                     std::string id) {
    auto model = weakModel.lock();
    if (!model) {
        co_return;
    }
    const PreviewAuditResult result = co_await auditPreviewPlayback(model->library());
    const std::string text = previewAuditSummary(result);
    model->postStatus(text);
    if (isListed(model->activity(), id)) {
        model->activity().finish(id, text, true);
    }
    // A QPointer turns null when its window is destroyed, which can happen during the wait above.
    if (window) {
        window->refreshWorkspace();
    }
}

} // namespace

DiagnosticTasks::DiagnosticTasks(NativeWindowController& window)
    : window_(window) {}

// The entry begins before the task is spawned, so the task finds it listed. The fresh UUID in the
// id keeps two runs apart.
Job<void> DiagnosticTasks::runSelfCheck() {
    const std::string id = "task:" + newUuidText();
    window_.model().activity().begin(id, "Running self-check…", 0);
    return spawn(window_.mainQueue(), selfCheckTask(window_.sharedModel(), id, &window_.mainQueue()));
}

// &window_ is turned into a QPointer for the task, so the audit may outlast the window.
Job<void> DiagnosticTasks::auditPreview() {
    const std::string id = "task:" + newUuidText();
    window_.model().activity().begin(id, "Auditing preview playback…", 0);
    return spawn(window_.mainQueue(), auditTask(&window_, window_.sharedModel(), id));
}

} // namespace zav
