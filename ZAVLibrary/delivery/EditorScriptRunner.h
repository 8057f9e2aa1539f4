#pragma once

#include "delivery/SpotTarget.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Running one filled script inside a running editor and bringing back what it wrote.
//
// The script is written to `scriptFile` (atomically, never over an existing file), the editor is told
// through osascript to run it ("tell application … to DoScriptFile POSIX file …"), the run is watched
// on the context's clock until it ends or `timeout` passes, and the JSON object the script wrote to
// `resultFile` comes back. Both files are gone afterwards, whatever the outcome. Nothing is thrown:
// every failure is a `failed` outcome with one sentence for the user. Cancelling the task ends the run
// and the child process at once.
namespace zav {

// `text` in double quotes for AppleScript: every backslash doubled, then every double quote behind a
// backslash.
std::string appleScriptQuoted(std::string_view text);

// The osascript command that has `appName` run the script file.
std::string editorScriptCommand(std::string_view appName, const std::filesystem::path& scriptFile);

// The osascript program of this run: the context's, else $ZAV_OSASCRIPT when set, else
// "/usr/bin/osascript".
std::filesystem::path osascriptExecutable(const SpotContext& context);

// The JSON object in `file`; none when the file is missing, is a symbolic link or no regular file, is
// larger than 1 MiB, or holds anything but one JSON object.
std::optional<nlohmann::json> readScriptResult(const std::filesystem::path& file);

// Runs `script` in the editor addressed as `appName`. With `pid`, the run starts only when that process
// is still `target`'s editor under that name (the context's workspace is asked). The context's clock
// is required.
Task<ScriptOutcome> runEditorScript(SpotContext context, std::string script, std::filesystem::path scriptFile,
                                    std::filesystem::path resultFile, SpotTarget target, std::string appName,
                                    std::optional<std::int32_t> pid, double timeout);

} // namespace zav
