#pragma once

#include "model/NativeEditorDestination.h"
#include "platform/Task.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

class MainQueue;
class Workspace;
struct SpotResult;

// Direct Drop to Premiere Pro through its panel plug-in. The two sides talk only through files in the
// plug-in's data folder, which Premiere Pro's plug-in host keeps under the user's Application Support
// folder: the plug-in rewrites "status-v3.json" with the active project and sequence while it runs; for
// each transfer we write "request.json" into a new folder named by a UUID there, and the plug-in answers
// with "receipt.json" in the same folder.
//
// Reading any of the three documents never fails: a file that cannot be read, is larger than
// `kMaxDocumentBytes`, is not JSON, lacks a required key or holds a value of the wrong type counts as
// absent. Unknown keys are ignored. Everything here runs on the main thread.
//
// Premiere Pro does not run on Linux, so on this desktop a real drop never finds it; the whole exchange
// is still here and is tested against a fake plug-in.
namespace NativePremiereHandoff {

// The plug-in's identity and the one version of it this exchange speaks to.
inline constexpr std::string_view kPluginIdentifier = "com.zavvorlek.premiere.dev";
inline constexpr std::string_view kReceiverVersion = "0.5.0";
inline constexpr int kExchangeVersion = 3;
// A status stamped this long before or after the clock is no longer the plug-in's live word.
inline constexpr double kStatusLifetimeSeconds = 6.0;
// Documents are a few hundred bytes; a larger file is not one of ours, and the main thread reads them.
inline constexpr std::uintmax_t kMaxDocumentBytes = std::uintmax_t{1} << 20;
// At most this many sounds go into one drop.
inline constexpr int kMaxDropCount = 50;

// The two base folders of the exchange: the user's Application Support folder and the application's own
// support folder inside it.
struct Storage {
    std::filesystem::path applicationSupport;
    std::filesystem::path support;

    // `applicationSupportFolder()` and `applicationFolder()`.
    static Storage standard();

    friend bool operator==(const Storage&, const Storage&) = default;
};

// One Premiere project: its identifier in Premiere Pro and the path of its file.
struct Destination {
    std::string id;
    std::string path;

    friend bool operator==(const Destination&, const Destination&) = default;
};

// One sequence and a position in it, in Premiere Pro's ticks. The ticks are handed back unread.
struct Timeline {
    std::string id;
    std::string ticks;

    friend bool operator==(const Timeline&, const Timeline&) = default;
};

// "status-v3.json", written by the plug-in.
struct Status {
    std::int64_t version = 0;
    std::string receiver;
    double time = 0; // milliseconds since 1970-01-01 00:00 UTC, when the plug-in last wrote the file
    std::optional<Destination> project; // none while no saved project is open
    std::optional<Timeline> timeline;   // none while no sequence is open

    friend bool operator==(const Status&, const Status&) = default;
};

// "request.json", written by us once per transfer.
struct Request {
    std::int64_t version = kExchangeVersion;
    Destination project;
    Timeline timeline;
    std::vector<std::string> files; // absolute paths of the prepared copies, in the order of the drop

    friend bool operator==(const Request&, const Request&) = default;
};

// "receipt.json", written by the plug-in when it has handled a request, wholly or in part.
struct Receipt {
    std::int64_t version = 0;
    std::int64_t imported = 0;        // files imported into the project
    std::int64_t placed = 0;          // clips placed on the sequence
    std::int64_t organized = 0;       // sources filed in the plug-in's own bin
    std::optional<std::string> error; // one sentence for the user when the plug-in failed

    friend bool operator==(const Receipt&, const Receipt&) = default;
};

// Where the exchange's files lie for one running Premiere Pro (its major version).
struct Folders {
    std::filesystem::path uxp;             // Application Support + "Adobe/UXP"
    std::filesystem::path installedMarker; // exists once the plug-in's version 0.5.0 is installed
    std::filesystem::path pluginData;      // the status file and the transfer folders
    std::filesystem::path statusFile;
    std::filesystem::path transfers; // support + "Premiere Transfers": one empty copies folder per transfer
    std::filesystem::path media;     // support + "Premiere Media": the WAV copies, shared by every transfer

    std::filesystem::path transferFolder(std::string_view uuid) const { return pluginData / uuid; }
    std::filesystem::path copiesFolder(std::string_view uuid) const { return transfers / uuid; }
};

Folders folders(const Storage& storage, std::int64_t majorVersion);

// The major version of a version text: split at ".", empty pieces dropped, the first piece read as a
// whole decimal number ("25.1.0" and "25" give 25). None for "", "abc" or a number out of range.
std::optional<std::int64_t> majorVersion(std::string_view versionText);

// Whether a text is a UUID in its standard form (36 characters, hexadecimal digits of either case in
// groups of 8-4-4-4-12 joined by hyphens).
bool isUuidText(std::string_view text);

// Decoding by the reading rule; none for anything that does not decode.
std::optional<Status> decodeStatus(std::string_view json);
std::optional<Request> decodeRequest(std::string_view json);
std::optional<Receipt> decodeReceipt(std::string_view json);

// The request as compact JSON.
std::string encodeRequest(const Request& request);

// The documents read from their files; none when absent by the reading rule.
std::optional<Request> readRequest(const std::filesystem::path& transferFolder);
std::optional<Receipt> readReceipt(const std::filesystem::path& transferFolder);

// The wall clock the status's age is measured on.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

// The status in the plug-in data folder when it is valid: version 3, receiver "0.5.0", and stamped less
// than 6 s before or after `now`. None otherwise.
std::optional<Status> readStatus(const std::filesystem::path& pluginData,
                                 std::chrono::system_clock::time_point now);
// The same with the time taken from `clock` once the file has been read.
std::optional<Status> readStatus(const std::filesystem::path& pluginData, const WallClock& clock);
std::optional<Status> readStatus(const std::filesystem::path& pluginData);

// Whether `entry` (one entry of the plug-in data folder) is a transfer that still waits for `project`:
// its name is a UUID, its version-3 request is for exactly this project id and path, and it holds no
// version-3 receipt. Any version-3 receipt ends the wait, also one with an error or short counts.
bool isQueued(const std::filesystem::path& entry, const Destination& project);

// Whether any entry of the plug-in data folder is queued for `project`. Throws the file system's error
// when the folder cannot be listed.
bool hasQueuedTransfer(const std::filesystem::path& pluginData, const Destination& project);

// The plug-in's installer package, "PremiereAutomatic.ccx" in `resources` (by default the application's
// resources folder); none when it is not there. This build ships no plug-in, so it is none.
std::optional<std::filesystem::path> installerURL(const std::filesystem::path& resources);
std::optional<std::filesystem::path> installerURL();

// Whether a drop runs now. Set by a drop that passed its first check, cleared by it on every way out.
bool dropInProgress();

// The setup question, shown once while the plug-in is not installed. The answer is the alert's response:
// `kSetupAccepted` for the first button, anything else declines.
struct SetupQuestion {
    std::string message;
    std::string informativeText;
    std::vector<std::string> buttons;
};
inline constexpr int kSetupAccepted = 1000;
using SetupPrompt = std::function<int(const SetupQuestion&)>;

// The prepared-copy step: WAV copies of `sounds` in `cacheFolder` (one subfolder per source content
// digest), with `copiesFolder` made (with its parents) and left empty, `progress` called per copy. One
// asset per sound, in order. Runs on the main thread; throws what the copying throws.
using PrepareCopies = std::function<Task<std::vector<NativeEditorAsset>>(
    std::vector<NativeEditorAudio> sounds, std::filesystem::path copiesFolder,
    std::filesystem::path cacheFolder, std::function<void(int)> progress)>;

// What a drop works with besides its own arguments. The references must outlive every drop.
struct Environment {
    MainQueue& mainQueue; // the monotonic clock of the deadlines and the half-second sleeps
    Workspace& workspace;
    SetupPrompt prompt;                                              // the application shows a `NativeAlert`
    PrepareCopies prepareCopies;                                     // the application's prepared-copy step
    WallClock wallClock;                                             // empty: the system clock
    std::optional<Storage> storage;                                  // none: `Storage::standard()`
    std::function<std::optional<std::filesystem::path>()> installer; // empty: `installerURL()`
};

// Hands the texts that tell the user what the drop waits for to the library model (its `postStatus`).
using StatusPoster = std::function<void(const std::string&)>;

// The step that exports the dropped sounds: one file with its title per sound.
using ExportStep = std::function<Task<std::vector<NativeEditorAudio>>()>;

// One Direct Drop of `count` sounds into the Premiere Pro sequence that is active now (of the
// application with process `process` when given). Ends with a `SpotResult` whose message is one
// sentence for the user; `ok` only when the plug-in placed every sound. `progress` is handed to the
// prepared-copy step and called once more with `count` when all are placed.
//
// Throws: cancellation of the calling task (during the connection wait and before the request is
// written), whatever `exportSounds` or the prepared-copy step throws, a failure to list the plug-in data
// folder, to create the transfer folder or to write the request, and a `Failure` when the active
// project or sequence changed while the copies were made. `dropInProgress()` is already cleared when it
// throws. Once the request is written, every file of the transfer stays.
Task<SpotResult> send(int count, std::function<void(int)> progress, std::optional<std::int32_t> process,
                      std::function<bool()> isCurrent, StatusPoster postStatus, ExportStep exportSounds,
                      Environment environment);

} // namespace NativePremiereHandoff
} // namespace zav
