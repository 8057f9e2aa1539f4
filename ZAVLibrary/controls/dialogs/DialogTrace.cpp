/*
 * Adds dated lines to a log file for a single bundle identifier and sets the file aside once it
 * has grown too big. The identifier is checked before the disk is touched, and the size is checked
 * before the line is appended, so the line that follows a move starts the new file.
 */
#include "controls/dialogs/DialogTrace.h"

#include "platform/BundleInfo.h"
#include "platform/DateText.h"
#include "platform/SystemLog.h"

#include <ctime>
#include <filesystem>
#include <system_error>

namespace zav {

std::string dialogTraceLine(std::chrono::system_clock::time_point time, std::string_view text) {
    std::string line = utcTimestamp(time);
    line += ' ';
    line += text;
    return line;
}

void appendDialogTrace(const QString& text) {
    const nlohmann::json& info = mainBundleInfo();
    const auto identifier = info.find("CFBundleIdentifier");
    if (identifier == info.end() || !identifier->is_string())
        return;
    appendDialogTraceFor(identifier->get_ref<const std::string&>(), text);
}

void appendDialogTraceFor(std::string_view bundleIdentifier, const QString& text) {
    if (bundleIdentifier != "com.zavlib.mac")
        return;
    try {
        std::error_code error;
        const std::filesystem::path file = logsFolder() / kDialogTraceFile;
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        // A file that does not exist yet sets `error` and is left alone. The limit has to be
        // passed: exactly 1048576 bytes still stays.
        if (!error && size > kDialogTraceLimit) {
            std::filesystem::path aside = file;
            aside += ".1";
            std::filesystem::rename(file, aside, error); // a failure keeps appending to the one file
        }
    } catch (...) {
        // The trace never fails the dialog.
    }
    appendLogLine(kDialogTraceFile, dialogTraceLine(std::chrono::system_clock::now(), text.toStdString()));
}

} // namespace zav
