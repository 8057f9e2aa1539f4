/*
 * Turns opening at login on and off by writing or removing one desktop entry in the autostart
 * folder. That file is the only record of the setting: isEnabled() reads it anew on each call, so
 * changes made by other programs show up. setEnabled() composes the entry from values fixed at
 * construction, and the free functions put a check of the application's identifier in front of it.
 * An empty optional means no failure.
 */
#include "platform/LoginItem.h"

#include "platform/AtomicFile.h"
#include "platform/BundleInfo.h"
#include "platform/Places.h"
#include "platform/TestRun.h"

#include <array>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zav {
namespace {

std::string trimmedEntryText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// Whether the entry's [Desktop Entry] group holds Hidden=true (keys of other groups do not count).
bool hiddenEntry(std::istream& entry) {
    std::string line;
    bool inMainGroup = false;
    while (std::getline(entry, line)) {
        const std::string text = trimmedEntryText(line);
        if (text.empty() || text.front() == '#') {
            continue;
        }
        if (text.front() == '[') {
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        const auto equals = text.find('=');
        if (inMainGroup && equals != std::string::npos &&
            trimmedEntryText(text.substr(0, equals)) == "Hidden") {
            // The first Hidden key in the group decides; later ones are not read.
            return trimmedEntryText(text.substr(equals + 1)) == "true";
        }
    }
    return false;
}

// An Exec argument quoted as the Desktop Entry specification asks.
std::string quotedArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        // For "$" the file gets two backslashes and "$": the string rule turns the two into one,
        // and the quoting rule then reads backslash-dollar as a plain "$". A backslash becomes
        // four by the same route.
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            // The quoting rule's backslash, itself escaped by the string rule.
            quoted += "\\\\";
            quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
            continue;
        }
        // A single percent sign would start a field code such as %f, so "50%" is written as
        // "50%%".
        if (c == '%') {
            quoted += "%%";
            continue;
        }
        quoted += c;
    }
    return quoted + "\"";
}

// The desktop's autostart folder; a test run keeps its entries in its own folder, never the user's.
std::filesystem::path autostartFolder() {
    return (isTestRun() ? testRunFolder() / "Config" : xdgConfigHome()) / "autostart";
}

} // namespace

AutostartLoginItem::AutostartLoginItem(std::string applicationId, std::filesystem::path executable,
                                       std::string displayName)
    : entry_(autostartFolder() / (applicationId + ".desktop"))
    , executable_(std::move(executable))
    , displayName_(std::move(displayName)) {}

std::filesystem::path AutostartLoginItem::currentExecutable() {
    std::array<char, 4096> program{};
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size() - 1);
    // readlink adds no terminating zero, so the length bounds the path. If the link cannot be
    // read, the bare program name is left to be looked up in PATH.
    return length > 0 ? std::filesystem::path(std::string(program.data(), static_cast<std::size_t>(length)))
                      : std::filesystem::path("zav-library");
}

bool AutostartLoginItem::isEnabled() const {
    std::error_code error;
    if (!std::filesystem::is_regular_file(entry_, error)) {
        return false;
    }
    std::ifstream entry(entry_);
    return entry && !hiddenEntry(entry);
}

std::optional<Failure> AutostartLoginItem::setEnabled(bool enabled) {
    std::error_code error;
    if (!enabled) {
        // symlink_status looks at the entry itself, so a link whose target is gone is still found
        // and removed. Having no entry at all counts as success.
        const bool exists = std::filesystem::exists(std::filesystem::symlink_status(entry_, error));
        if (exists && !std::filesystem::remove(entry_, error)) {
            return Failure("Could not turn off opening at login. Check your autostart folder: " +
                           entry_.parent_path().string());
        }
        return std::nullopt;
    }
    // The whole entry is replaced, so an earlier Hidden=true does not survive. The --login-item
    // switch stands outside the quotes to be an argument of its own.
    const std::string text =
        "[Desktop Entry]\nType=Application\nName=" + displayName_ +
        "\nExec=" + quotedArgument(executable_.string()) +
        " --login-item\nIcon=zav-library\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    try {
        std::filesystem::create_directories(entry_.parent_path());
        writeFileAtomically(entry_, text);
    } catch (const std::exception&) {
        return Failure("Could not turn on opening at login. Check your autostart folder: " +
                       entry_.parent_path().string());
    }
    return std::nullopt;
}

std::optional<Failure> setOpenAtLogin(bool on, LoginItem& item, std::string_view applicationId) {
    // For another identifier nothing is written or removed, and the caller gets the same result as
    // on success.
    if (applicationId != "com.zavlib.mac") {
        return std::nullopt;
    }
    return item.setEnabled(on);
}

std::optional<Failure> setOpenAtLogin(bool on, LoginItem& item) {
    const auto& info = mainBundleInfo();
    const auto identifier = info.find("CFBundleIdentifier");
    // A missing or non-string identifier becomes an empty string, which the identifier check turns
    // into doing nothing.
    const std::string id =
        identifier != info.end() && identifier->is_string() ? identifier->get<std::string>() : std::string();
    return setOpenAtLogin(on, item, id);
}

} // namespace zav
