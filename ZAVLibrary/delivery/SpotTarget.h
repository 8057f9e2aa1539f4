#pragma once

#include "delivery/EditDescription.h"
#include "platform/Task.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Placing sounds into After Effects and Premiere Pro by running a script inside the editor, and reading
// the open After Effects comp the same way.
//
// A run fills a script template of NativeResources ("Spot.jsx", "Premiere.jsx", "CompInfo.jsx") with the
// job's values, has the editor execute it through osascript, and reads back the JSON object the script
// wrote. Every outcome is a value with one sentence for the user; nothing here throws. The editors do
// not run on Linux: a run reaches whatever `$ZAV_OSASCRIPT` names, else "/usr/bin/osascript".
//
// Threads: the targets are constants and `isProcess` may be called on any thread. `place`, `send` and
// `fetchComp` are tasks that keep no shared state; they run off the main thread, several at once, each
// with files of its own under a fresh UUID. Their waits suspend the task on the clock's timers.
namespace zav {

class MainQueue;

// The outcome of one sound sent to an editor, with one finished sentence for the user (also on success).
struct SpotResult {
    bool ok = false;
    std::string message;
    bool unsupported = false; // the script said it does not support the request

    static SpotResult failure(std::string text) { return SpotResult{false, std::move(text), false}; }

    friend bool operator==(const SpotResult&, const SpotResult&) = default;
};

// Where in an After Effects comp a sound goes.
struct SpotAnchor {
    std::optional<std::string> comp;
    double time = 0; // seconds in the comp
    double lead = 0; // seconds handed to the script
    std::optional<std::int64_t> compID;
    double offset = 0; // seconds; zero means none

    friend bool operator==(const SpotAnchor&, const SpotAnchor&) = default;

    // The object literal handed to the script: {comp: "Main", compId: 4, time: 3.5, lead: 0.25,
    // offset: -0.5}; comp and compId "null" when absent, a time or lead that is not finite written 0.0,
    // offset only when finite and not zero; numbers in their shortest round-trip form, whole ones as 3.0.
    std::string scriptLiteral() const;
};

// One sound to place by script.
struct SpotJob {
    std::filesystem::path fileURL;
    std::optional<NativeAdobeEdit> edit;
    std::optional<SpotAnchor> anchor;
    std::optional<std::string> keepAs;

    friend bool operator==(const SpotJob&, const SpotJob&) = default;
};

// What one script run gives: the JSON object the script wrote, or a failure (`ok` and `unsupported`
// both false) with the reason for the user.
struct ScriptOutcome {
    std::variant<nlohmann::json, SpotResult> value;

    static ScriptOutcome output(nlohmann::json object) { return ScriptOutcome{std::move(object)}; }
    static ScriptOutcome failed(std::string message) {
        return ScriptOutcome{SpotResult::failure(std::move(message))};
    }
    bool hasOutput() const { return std::holds_alternative<nlohmann::json>(value); }
    const nlohmann::json& outputObject() const { return std::get<nlohmann::json>(value); }
    const SpotResult& failure() const { return std::get<SpotResult>(value); }
};

// The open After Effects comp as its comp-information script reports it. Two readings are equal when
// every field is.
struct SpotComp {
    std::string name;
    double fps = 0;
    double duration = 0; // seconds
    double time = 0;     // the playhead, seconds
    double workStart = 0;
    double workDuration = 0;
    std::optional<std::int64_t> id;
    std::vector<double> markers; // seconds, in the order given
    std::optional<double> keyframe;
    std::vector<double> otherKeyframes; // ascending, none within 0.0005 s of `keyframe`
    std::optional<std::string> layerFile;

    friend bool operator==(const SpotComp&, const SpotComp&) = default;
};

// A comp, or the failure of reading it.
using SpotCompReading = std::variant<SpotComp, SpotResult>;

// What a run needs of its surroundings. Empty paths take the defaults; the clock and the workspace
// must outlive every task that is given them. The workspace's running applications are read from the
// run's own thread (the Linux workspace only reads the process table, which any thread may).
struct SpotContext {
    MainQueue* clock = nullptr;            // timers of the waits (its monotonic clock sets deadlines)
    const Workspace* workspace = nullptr;  // running applications: `send` and runs with a process id
    std::filesystem::path resources;       // the templates' folder; empty: resourcesFolder()
    std::filesystem::path temporaryFolder; // script and result files; empty: privateTemporaryFolder()
    std::filesystem::path osascript;       // empty: $ZAV_OSASCRIPT, else "/usr/bin/osascript"
};

// An editor that sounds are placed into by script: a constant record of texts and a test that
// recognises the editor's process.
struct SpotTarget {
    // Whether a running application (its localized name and bundle identifier, either possibly
    // unknown) is this editor. Any thread.
    using ProcessTest = bool (*)(const std::optional<std::string>& name,
                                 const std::optional<std::string>& bundleIdentifier);

    std::string id;    // the stored identifier, as the editor destination stores it
    std::string label; // the editor's name in messages
    std::string badge;
    ProcessTest isProcess = nullptr;
    std::string script; // the template's name in NativeResources, without ".jsx"
    std::string fallbackAppName;
    std::string notRunning;
    std::string ranNothing;
    std::string refused;
    std::string stuckAdvice;
    std::optional<std::string> unavailable; // present: the target takes no sounds

    static const SpotTarget& afterEffects();
    static const SpotTarget& premiere();

    // The target whose `id` is exactly `identifier`.
    static std::optional<SpotTarget> lookup(std::string_view identifier);

    // The first running application, in the workspace's order, that is this editor and, when `pid` is
    // given, has that process identifier.
    std::optional<RunningApplication>
    runningApplication(const Workspace& workspace, std::optional<std::int32_t> pid = std::nullopt) const;

    // Places one sound with one script run, addressing the editor as `appName`. With `pid` the run first
    // checks that this very process is still the editor. The caller has resolved the editor already.
    Task<SpotResult> place(SpotContext context, std::filesystem::path fileURL,
                           std::optional<NativeAdobeEdit> edit, bool update, std::optional<SpotAnchor> anchor,
                           std::optional<std::string> keepAs, std::string appName,
                           std::optional<std::int32_t> pid = std::nullopt) const;

    // Places every job with one script run, as one undo step of the editor; one result per job, in order.
    Task<std::vector<SpotResult>> send(SpotContext context, std::vector<SpotJob> jobs,
                                       std::optional<std::int32_t> pid = std::nullopt) const;

    // Reads the open comp through the comp-information script, addressing the editor as `appName`.
    Task<SpotCompReading> fetchComp(SpotContext context, std::string appName) const;

    friend bool operator==(const SpotTarget& a, const SpotTarget& b) { return a.id == b.id; }
};

} // namespace zav
