#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

// The decisions the process makes at launch and the texts it names itself with: plain functions over
// the arguments, the build's information and the library's state, so that each rule is tested alone.
namespace zav {

inline constexpr std::string_view kRelayArgument = "--mcp";
inline constexpr std::string_view kLoginItemArgument = "--login-item";
inline constexpr std::string_view kProjectPackageExtension = "zavproj";

// Whether any argument, the program path included, is exactly "--mcp".
bool argumentsAskForRelay(const std::vector<std::string>& arguments);

// Whether the desktop's autostart entry started the program ("--login-item" among the arguments).
bool launchedAsLoginItem(const std::vector<std::string>& arguments);

// The project packages among `paths`, in order: existing regular files whose extension is "zavproj" in
// any letter case, made absolute. Everything else is dropped without a message.
std::vector<std::filesystem::path> projectPackages(const std::vector<std::string>& paths);

// The name in window titles, menus and dialogs: "ZAV Vorlek", or "ZAV Vorlek A-251" for a comparison
// build whatever its number.
std::string applicationName(const nlohmann::json& info);
std::string applicationName();

// First-run setup is due: the state is empty, or "native:setup-version" is missing, not an integer or
// below 2.
bool needsFirstRunSetup(const nlohmann::json& state);

// Background mode is in force: "native:background-consent" is an integer above 0 and
// "native:keep-running" is true.
bool keepsRunningInBackground(const nlohmann::json& state);

// The window stays hidden at launch only for a login launch in background mode with setup done.
bool startsHidden(bool loginItem, const nlohmann::json& state);

} // namespace zav
