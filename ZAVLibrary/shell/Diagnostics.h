#pragma once

#include "platform/MainQueue.h"
#include "platform/Task.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The Troubleshooting menu's two tasks and the self-check report: the self-check walks the preview
// path once (folder, access, first sound, decode, audible playback) writing one verdict line per step;
// the preview audit resolves and decodes every sound and reports counts and failing paths. The report
// `selfcheck.log` in the application folder is rewritten from the diagnostic lines, at most once per
// turn of the main queue however many lines arrive. Main thread unless said otherwise.
namespace zav {

class AudioPreviewEngine;
class LibraryStore;
class NativeWindowController;

// The audio extensions the self-check's first-file search accepts (compared lower-cased).
const std::vector<std::string>& selfCheckAudioExtensions();

// The first audio file under `folder` in enumeration order (hidden entries skipped); none when there
// is none or the folder cannot be listed.
std::optional<std::filesystem::path> firstAudioFile(const std::filesystem::path& folder);

// The report file: "selfcheck.log" in the application folder.
std::filesystem::path selfCheckLogFile();

// Rewrites the report from `lines` now: "ZAV Vorlek self-check — <ISO 8601 UTC>" then each line, each
// followed by a line feed. Folder creation and write errors are ignored. Any thread.
void writeSelfCheckLog(const std::vector<std::string>& lines);

// Installs the diagnostic report writer: every diagnostic line asks for one rewrite of the report on
// `queue`; requests that arrive before that rewrite ran are served by it. The rewrite itself (a file
// synced to disk) runs on a writer thread of its own, in order, with the lines newest when it starts.
// The queue outlives the process's logging (the application's). `removeSelfCheckLogWriter` takes it
// away again.
void installSelfCheckLogWriter(MainQueue& queue);
void removeSelfCheckLogWriter();
// Waits until the rewrites asked for so far are written. Any thread but the writer's.
void waitForSelfCheckLogWrites();

// Walks the preview path and logs one line per step through `logDiagnostic`; never throws.
Task<void> runPreviewSelfCheck(LibraryStore& library, AudioPreviewEngine& engine, bool audible,
                               MainQueue& queue);

struct PreviewAuditResult {
    std::int64_t total = 0;
    std::int64_t resolved = 0;
    std::vector<std::string> unresolvable;
    std::vector<std::string> undecodable; // "rel (reason)", or the bare rel without a reason
    std::vector<std::string> decoded;
};

// Scans the library, resolves every sound, then decodes each resolved one off the main thread.
Task<PreviewAuditResult> auditPreviewPlayback(LibraryStore& library);

// The audit report: counts and at most 20 entries per kind, lines joined by line feeds.
std::string previewAuditSummary(const PreviewAuditResult& result);

// The window's side: each starts its task as an activity of its own and answers the running job.
class DiagnosticTasks {
public:
    explicit DiagnosticTasks(NativeWindowController& window);
    Job<void> runSelfCheck();
    Job<void> auditPreview();

private:
    NativeWindowController& window_;
};

} // namespace zav
