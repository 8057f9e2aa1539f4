/*
 * Sends sounds to a running editor, and asks it about its composition, by filling a script
 * template, having it run and reading the JSON it writes. A SpotTarget describes one editor; its
 * place, send and fetchComp each hand a copy of it to a coroutine. All three go the same way:
 * readTemplate, runFiles for fresh file names, fillSpotTemplate, runEditorScript, then the parsers
 * of SpotScript.h. Only send looks for the running application first; for the other two the caller
 * names it. A missing template or a script without output comes back as a failed SpotResult with a
 * message.
 */
#include "delivery/SpotTarget.h"

#include "delivery/EditorScriptRunner.h"
#include "delivery/SpotScript.h"
#include "platform/AtomicFile.h"
#include "platform/BundleInfo.h"
#include "platform/LocalizedCompare.h"
#include "platform/Places.h"
#include "platform/ThreadPool.h"
#include "platform/Utf8.h"
#include "platform/Uuid.h"

#include <string_view>
#include <unistd.h>
#include <utility>

namespace zav {
namespace {

// Localized, case-insensitive; an unknown text contains nothing.
bool contains(const std::optional<std::string>& text, std::string_view part) {
    return text && localizedCaseInsensitiveContains(*text, part);
}

bool isAfterEffectsProcess(const std::optional<std::string>& name,
                           const std::optional<std::string>& bundleIdentifier) {
    return contains(name, "After Effects") || contains(bundleIdentifier, "aftereffects");
}

// A matching bundle identifier settles it at once. The name is the fallback, and there "Premiere
// Rush" has to be ruled out because it contains "Premiere" too.
bool isPremiereProcess(const std::optional<std::string>& name,
                       const std::optional<std::string>& bundleIdentifier) {
    if (contains(bundleIdentifier, "premierepro")) {
        return true;
    }
    return contains(name, "Premiere") && !contains(name, "Rush");
}

// A batch gets this base plus a share for each job: three jobs give 25 + 5 * 3 = 40.
constexpr double kPlaceTimeout = 25;
constexpr double kBatchTimeoutPerJob = 5;
constexpr std::size_t kLargestTemplate = std::size_t{4} << 20;
// kBeginUndo and kUndoOpen are cut from a batch's template by exact text. If the template's
// spacing or quotes change, the statement stays in and each job opens an undo group of its own.
constexpr std::string_view kBeginUndo = "app.beginUndoGroup(\"ZAV Spot\");";
constexpr std::string_view kUndoOpen = "undoOpen = true;";
constexpr std::string_view kEndUndo = "try { app.endUndoGroup(); } catch (e) {}";
constexpr std::string_view kStillLanding =
    ". Some sounds may still be landing: check the comp before sending again";

// The template `name`.jsx directly in the resources folder, when it is there and is UTF-8 text.
std::optional<std::string> readTemplate(const SpotContext& context, const std::string& name) {
    const std::filesystem::path folder = context.resources.empty() ? resourcesFolder() : context.resources;
    const std::filesystem::path file = folder / (name + ".jsx");
    std::error_code error;
    // The size is checked before the file is read into memory. If file_size fails it sets `error`,
    // which the last test catches, so neither call throws.
    if (!std::filesystem::is_regular_file(file, error) ||
        std::filesystem::file_size(file, error) > kLargestTemplate || error) {
        return std::nullopt;
    }
    try {
        std::string text = readFile(file);
        if (wellFormedUtf8(text) != text) {
            return std::nullopt;
        }
        return text;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Where this run's files go, and the fresh name they share: "<prefix><UUID>".
struct RunFiles {
    std::filesystem::path folder;
    std::string stem;
};

// Gives either the folder and stem or a message ready for the user, so the calling coroutines can
// turn a failure into a result without handling exceptions.
std::variant<RunFiles, std::string> runFiles(const SpotContext& context, std::string_view prefix) {
    try {
        RunFiles files;
        files.folder = context.temporaryFolder.empty() ? privateTemporaryFolder() : context.temporaryFolder;
        files.stem = std::string(prefix) + newUuidText();
        return files;
    } catch (const std::exception& error) {
        return std::string("The script could not be prepared: ") + error.what();
    }
}

void removeAll(std::string& text, std::string_view statement) {
    // After a cut the search goes on at the same place, since the text behind it has moved up.
    // `statement` must not be empty: an empty one would be found there again and again.
    for (auto found = text.find(statement); found != std::string::npos; found = text.find(statement, found)) {
        text.erase(found, statement.size());
    }
}

// Takes its arguments by value because a coroutine can outlive the call that started it; the
// copies live in its frame while it waits for the editor.
Task<SpotResult> placeJob(SpotTarget target, SpotContext context, SpotJob job, bool update,
                          std::string appName, std::optional<std::int32_t> pid) {
    const std::optional<std::string> templateText = readTemplate(context, target.script);
    if (!templateText) {
        co_return SpotResult::failure(target.label + " script is missing");
    }
    auto prepared = runFiles(context, "zavlib-spot-");
    if (auto* error = std::get_if<std::string>(&prepared)) {
        co_return SpotResult::failure(std::move(*error));
    }
    const RunFiles& files = std::get<RunFiles>(prepared);
    // Script and result share one fresh stem, so two runs at the same time do not read each
    // other's files.
    const std::filesystem::path scriptFile = files.folder / (files.stem + ".jsx");
    const std::filesystem::path resultFile = files.folder / (files.stem + ".json");
    std::string script = fillSpotTemplate(*templateText, job, update, resultFile);
    const ScriptOutcome outcome = co_await runEditorScript(context, std::move(script), scriptFile, resultFile,
                                                           target, std::move(appName), pid, kPlaceTimeout);
    co_return outcome.hasOutput() ? parseSpotResult(outcome.outputObject(), target) : outcome.failure();
}

// One script for every job, one undo step of the editor; each job writes its own result file.
Task<std::vector<SpotResult>> runBatch(SpotTarget target, SpotContext context, std::vector<SpotJob> jobs,
                                       std::string appName, std::optional<std::int32_t> pid) {
    // Needs at least one job, as resultFiles.back() is used below; sendJobs answers an empty list
    // before it gets here.
    const std::size_t count = jobs.size();
    std::optional<std::string> templateText = readTemplate(context, target.script);
    if (!templateText) {
        co_return std::vector<SpotResult>(count, SpotResult::failure(target.label + " script is missing"));
    }
    auto prepared = runFiles(context, "zavlib-batch-");
    if (auto* error = std::get_if<std::string>(&prepared)) {
        co_return std::vector<SpotResult>(count, SpotResult::failure(*error));
    }
    const RunFiles& files = std::get<RunFiles>(prepared);
    const std::filesystem::path scriptFile = files.folder / (files.stem + ".jsx");
    std::vector<std::filesystem::path> resultFiles;
    for (std::size_t i = 0; i < count; ++i) {
        // Numbered in job order, ending in -0.json, -1.json and so on, so a result is matched to
        // its job by index.
        resultFiles.push_back(files.folder / (files.stem + "-" + std::to_string(i) + ".json"));
    }

    // The statements that open an undo step are taken from the template before it is filled, so that
    // nothing a job brings in is ever cut.
    removeAll(*templateText, kBeginUndo);
    removeAll(*templateText, kUndoOpen);
    std::string script(kBeginUndo);
    script += '\n';
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            script += '\n';
        }
        script += fillSpotTemplate(*templateText, jobs[i], false, resultFiles[i]);
    }
    script += '\n';
    script += kEndUndo;
    script += '\n';

    const double timeout = kPlaceTimeout + kBatchTimeoutPerJob * static_cast<double>(count);
    // The last job's file stands for the whole run: the jobs' scripts follow one another, so once
    // it is written the earlier ones have had their turn.
    const ScriptOutcome outcome = co_await runEditorScript(
        context, std::move(script), scriptFile, resultFiles.back(), target, std::move(appName), pid, timeout);
    std::vector<SpotResult> results;
    results.reserve(count);
    // Left empty when the run gave output, as it is not used then. Otherwise the warning is added
    // because some jobs may have been carried out already.
    const std::string stillLanding =
        outcome.hasOutput() ? std::string() : outcome.failure().message + std::string(kStillLanding);
    // The last job is left out because its output came with `outcome`. An earlier job that wrote
    // its file keeps its own result even if the run gave none: with three jobs and a file from the
    // first alone, the first is parsed and the other two get the warning.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const std::optional<nlohmann::json> written = readScriptResult(resultFiles[i]);
        if (written) {
            results.push_back(parseSpotResult(*written, target));
        } else {
            results.push_back(SpotResult::failure(outcome.hasOutput() ? target.ranNothing : stillLanding));
        }
    }
    results.push_back(outcome.hasOutput() ? parseSpotResult(outcome.outputObject(), target)
                                          : SpotResult::failure(stillLanding));
    for (const std::filesystem::path& file : resultFiles) {
        ::unlink(file.c_str());
    }
    co_return results;
}

// Makes its checks before any script is built and gives one result for each job, in job order;
// when the batch is refused as a whole, the same failure is repeated for every job.
Task<std::vector<SpotResult>> sendJobs(SpotTarget target, SpotContext context, std::vector<SpotJob> jobs,
                                       std::optional<std::int32_t> pid) {
    const std::size_t count = jobs.size();
    if (count == 0) {
        co_return std::vector<SpotResult>{};
    }
    if (target.unavailable) {
        co_return std::vector<SpotResult>(count, SpotResult::failure(*target.unavailable));
    }
    const std::optional<RunningApplication> application =
        context.workspace == nullptr ? std::nullopt : target.runningApplication(*context.workspace, pid);
    if (!application) {
        co_return std::vector<SpotResult>(count, SpotResult::failure(target.notRunning));
    }
    if (application->activationPolicy == ActivationPolicy::prohibited || application->terminated) {
        co_return std::vector<SpotResult>(count, SpotResult::failure(target.label + " is not available"));
    }
    std::string appName =
        application->localizedName.empty() ? target.fallbackAppName : application->localizedName;
    // Runs on the shared pool, so reading the template and building the script do not hold up the
    // thread that awaits this. Target and context go in as copies; jobs and name are moved, as
    // they are not needed here again.
    const Job<std::vector<SpotResult>> batch =
        spawn(ThreadPool::shared().executor(TaskPriority::userInitiated),
              runBatch(target, context, std::move(jobs), std::move(appName), pid));
    co_return co_await batch;
}

// Uses the CompInfo template for every target instead of target.script, and passes no pid, so
// `appName` alone tells the runner which application is meant.
Task<SpotCompReading> readComp(SpotTarget target, SpotContext context, std::string appName) {
    const std::optional<std::string> templateText = readTemplate(context, "CompInfo");
    if (!templateText) {
        co_return SpotCompReading{SpotResult::failure(target.label + " script is missing")};
    }
    auto prepared = runFiles(context, "zavlib-comp-");
    if (auto* error = std::get_if<std::string>(&prepared)) {
        co_return SpotCompReading{SpotResult::failure(std::move(*error))};
    }
    const RunFiles& files = std::get<RunFiles>(prepared);
    const std::filesystem::path scriptFile = files.folder / (files.stem + ".jsx");
    const std::filesystem::path resultFile = files.folder / (files.stem + ".json");
    std::string script = fillSpotTemplate(*templateText, SpotJob{}, false, resultFile);
    const ScriptOutcome outcome =
        co_await runEditorScript(context, std::move(script), scriptFile, resultFile, target,
                                 std::move(appName), std::nullopt, kPlaceTimeout);
    if (!outcome.hasOutput()) {
        co_return SpotCompReading{outcome.failure()};
    }
    const nlohmann::json& output = outcome.outputObject();
    const auto ok = output.find("ok");
    // Has to be checked here because parseSpotComp puts defaults in place of whatever is missing:
    // an error object would otherwise read as a comp with no name and duration 0.
    if (ok != output.end() && ok->is_boolean() && ok->get<bool>()) {
        co_return SpotCompReading{parseSpotComp(output)};
    }
    const auto error = output.find("error");
    if (error != output.end() && error->is_string() && !error->get<std::string>().empty()) {
        co_return SpotCompReading{SpotResult::failure(error->get<std::string>())};
    }
    co_return SpotCompReading{SpotResult::failure(target.label + " failed")};
}

} // namespace

// Built on the first call and kept until the program ends, so the reference may be held. The
// values are given by position and must keep the order of SpotTarget's fields. The last one,
// `unavailable`, is none here, which lets sendJobs go on to look for the application.
const SpotTarget& SpotTarget::afterEffects() {
    static const SpotTarget target{
        "after-effects",
        "After Effects",
        "Ae",
        &isAfterEffectsProcess,
        "Spot",
        "Adobe After Effects 2026",
        "Open After Effects and a project, then send again. You can also drag sounds into After Effects.",
        "After Effects ran nothing \u2014 open a project and a composition, then try again",
        "To send automatically, enable Allow Scripts to Write Files in After Effects preferences. You can "
        "also "
        "drag sounds into the project.",
        "it may be showing a dialog, or its scripting is switched off (Preferences \u25B8 General \u25B8 "
        "Allow "
        "Scripts to Write Files)",
        std::nullopt};
    return target;
}

// Here `unavailable` holds a text, so sendJobs answers each job with it and runs no script,
// whether or not the editor is open.
const SpotTarget& SpotTarget::premiere() {
    static const SpotTarget target{
        "premiere",
        "Premiere Pro",
        "Pr",
        &isPremiereProcess,
        "Premiere",
        "Adobe Premiere Pro 2026",
        "Premiere Pro is not running \u2014 open it, and a sequence, first",
        "Premiere Pro ran nothing \u2014 open a sequence with the playhead where you want the sound, then "
        "try "
        "again",
        "Premiere Pro refused the script \u2014 check that it is allowing scripts",
        "it may be showing a dialog, or it may be busy importing",
        std::string("Premiere Pro doesn't take sounds sent from another app yet. Drag the sound into your "
                    "Premiere timeline instead")};
    return target;
}

// The match is exact: "premiere" is found, "Premiere" is not. The result is a copy, independent of
// the shared target.
std::optional<SpotTarget> SpotTarget::lookup(std::string_view identifier) {
    for (const SpotTarget* target : {&afterEffects(), &premiere()}) {
        if (target->id == identifier) {
            return *target;
        }
    }
    return std::nullopt;
}

std::optional<RunningApplication> SpotTarget::runningApplication(const Workspace& workspace,
                                                                 std::optional<std::int32_t> pid) const {
    for (const RunningApplication& application : workspace.runningApplications()) {
        // A given pid narrows the search, but that process must still pass isProcess, so a pid
        // that belongs to another program finds nothing. Without a pid the first match wins.
        if (pid && application.pid != *pid) {
            continue;
        }
        // An empty name is passed as none, which leaves the decision to the bundle identifier.
        const std::optional<std::string> name =
            application.localizedName.empty() ? std::nullopt : std::optional(application.localizedName);
        if (isProcess(name, application.bundleIdentifier)) {
            return application;
        }
    }
    return std::nullopt;
}

// Not a coroutine itself: it copies the target and moves the arguments into placeJob, so the
// returned task does not need this object to stay alive. The same holds for send and fetchComp.
Task<SpotResult> SpotTarget::place(SpotContext context, std::filesystem::path fileURL,
                                   std::optional<NativeAdobeEdit> edit, bool update,
                                   std::optional<SpotAnchor> anchor, std::optional<std::string> keepAs,
                                   std::string appName, std::optional<std::int32_t> pid) const {
    SpotJob job{std::move(fileURL), std::move(edit), std::move(anchor), std::move(keepAs)};
    return placeJob(*this, std::move(context), std::move(job), update, std::move(appName), pid);
}

Task<std::vector<SpotResult>> SpotTarget::send(SpotContext context, std::vector<SpotJob> jobs,
                                               std::optional<std::int32_t> pid) const {
    return sendJobs(*this, std::move(context), std::move(jobs), pid);
}

Task<SpotCompReading> SpotTarget::fetchComp(SpotContext context, std::string appName) const {
    return readComp(*this, std::move(context), std::move(appName));
}

} // namespace zav
