/*
 * Turns the command line, the build's information and the saved state into launch decisions,
 * without changing any of them. The state checks test a value's JSON type before reading it, so a
 * malformed entry gives the default answer instead of an exception. `startsHidden` joins two of
 * these checks with the login flag, so a change to either also changes whether the window appears
 * at launch.
 */
#include "shell/ShellLaunch.h"

#include "platform/TextCase.h"

#include "platform/BundleInfo.h"
#include "storage/app/ApplicationFolders.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <system_error>

namespace zav {

namespace {

// Tests the stored type, not the value: 2 counts as an integer, 2.0 does not.
bool isInteger(const nlohmann::json& value) {
    return value.is_number_integer() || value.is_number_unsigned();
}

// An integer's value, read without wrapping: an unsigned one past the signed range counts as the
// largest signed value.
std::int64_t integerValue(const nlohmann::json& value) {
    // Unsigned values are handled first because a plain signed read would wrap:
    // 18446744073709551615 would become -1, while here it becomes 9223372036854775807.
    if (value.is_number_unsigned()) {
        return static_cast<std::int64_t>(
            std::min<std::uint64_t>(value.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()));
    }
    return value.get<std::int64_t>();
}

} // namespace

bool argumentsAskForRelay(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), kRelayArgument) != arguments.end();
}

bool launchedAsLoginItem(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), kLoginItemArgument) != arguments.end();
}

std::vector<std::filesystem::path> projectPackages(const std::vector<std::string>& paths) {
    std::vector<std::filesystem::path> packages;
    for (const std::string& text : paths) {
        if (text.empty()) {
            continue;
        }
        // The error code overloads report a failure instead of throwing, so one bad path drops out
        // and the rest are still examined. Relative paths resolve against the process's working
        // folder.
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(text), error);
        // `extension` includes the dot, so "Song.ZAVPROJ" is compared as ".zavproj".
        if (error ||
            lowercasedBytes(path.extension().string()) != "." + std::string(kProjectPackageExtension)) {
            continue;
        }
        if (!std::filesystem::is_regular_file(path, error) || error) {
            continue;
        }
        // Tidies the text alone: "/a/../b.zavproj" becomes "/b.zavproj". Symbolic links are not
        // resolved, and a path given twice stays twice.
        packages.push_back(path.lexically_normal());
    }
    return packages;
}

std::string applicationName(const nlohmann::json& info) {
    return comparisonBuildTag(info) ? "ZAV Vorlek A-251" : "ZAV Vorlek";
}

std::string applicationName() {
    return applicationName(mainBundleInfo());
}

bool needsFirstRunSetup(const nlohmann::json& state) {
    // A state that is not a JSON object counts as a first run, like an empty one.
    if (!state.is_object() || state.empty()) {
        return true;
    }
    const auto found = state.find("native:setup-version");
    if (found == state.end() || !isInteger(*found)) {
        return true;
    }
    // A stored 1 asks for setup again; 2 and anything higher passes.
    return integerValue(*found) < 2;
}

bool keepsRunningInBackground(const nlohmann::json& state) {
    if (!state.is_object()) {
        return false;
    }
    const auto consent = state.find("native:background-consent");
    const auto keep = state.find("native:keep-running");
    // The order matters: each entry is checked for presence and type before its value is read, as
    // `get<bool>` throws on another type. A missing entry counts as no consent.
    return consent != state.end() && isInteger(*consent) && integerValue(*consent) > 0 &&
           keep != state.end() && keep->is_boolean() && keep->get<bool>();
}

bool startsHidden(bool loginItem, const nlohmann::json& state) {
    // Setup that is still due wins over background mode, so the window that shows it is not
    // hidden.
    return loginItem && keepsRunningInBackground(state) && !needsFirstRunSetup(state);
}

} // namespace zav
