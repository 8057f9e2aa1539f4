#include "platform/UserDefaults.h"

#include "platform/AtomicFile.h"
#include "platform/JSONShape.h"
#include "platform/Places.h"
#include "platform/BackgroundFileWriter.h"
#include "platform/SerialQueue.h"
#include "platform/StateFiles.h"
#include "platform/TestRun.h"

#include <cmath>

namespace zav {

std::filesystem::path UserDefaults::standardFile() {
    const std::filesystem::path config = isTestRun() ? testRunFolder() / "Config" : xdgConfigHome();
    return config / "ZAV Library" / "user-defaults.json";
}

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults(standardFile());
    return defaults;
}

UserDefaults::UserDefaults(std::filesystem::path file)
    : file_(std::move(file)) {}

UserDefaults::~UserDefaults() {
    // What was stored is written before this goes.
    flush();
}

void UserDefaults::loadIfNeeded() const {
    if (loaded_) {
        return;
    }
    loaded_ = true;
    std::string reason;
    try {
        const std::string text = readFile(file_);
        if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
            return; // an empty file holds no settings to keep
        }
        nlohmann::json parsed = nlohmann::json::parse(text);
        if (parsed.is_object()) {
            values_ = std::move(parsed);
            return;
        }
        reason = "not a JSON object";
    } catch (const std::filesystem::filesystem_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory) {
            return; // first launch: the defaults start empty
        }
        reason = error.code().message();
    } catch (const nlohmann::json::exception&) {
        reason = "not JSON";
    }
    // The file holds the user's earlier settings in a form we cannot read: move it out of the way so the
    // next save cannot replace it. When even that fails, nothing is saved over it in this run.
    if (!setAsideUnreadableFile(file_, reason)) {
        readOnly_ = true;
    }
}

std::string UserDefaults::render() const {
    // Text that is not UTF-8 is written with U+FFFD in its place, so one bad value never stops a save.
    return values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool UserDefaults::persist() const {
    if (readOnly_) {
        return false;
    }
    try {
        return write(render(), ++rendered_);
    } catch (...) {
        return false;
    }
}

bool UserDefaults::write(const std::string& text, std::uint64_t sequence) const {
    std::lock_guard lock(writeMutex_);
    if (sequence <= written_) {
        return true; // a later rendering of the values is on disk already
    }
    try {
        writeFileAtomically(file_, text, FileAccess::ownerOnly);
        written_ = sequence;
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<nlohmann::json> UserDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    const auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    const auto stored = value(key);
    if (!stored || !stored->is_string()) {
        return std::nullopt;
    }
    return stored->get<std::string>();
}

bool UserDefaults::set(std::string_view key, nlohmann::json value) {
    if (!holdsOnlyFiniteNumbers(value)) {
        return false; // refused at the door: stored, it would be written as null
    }
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    values_[std::string(key)] = std::move(value);
    return persist();
}

bool UserDefaults::store(std::string_view key, nlohmann::json value) {
    if (!holdsOnlyFiniteNumbers(value)) {
        return false;
    }
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    values_[std::string(key)] = std::move(value);
    if (readOnly_ || writePending_) {
        return true;
    }
    wroteInBackground_ = true;
    writePending_ = true;
    BackgroundFileWriter::shared().queue().execute([this] {
        std::string text;
        std::uint64_t sequence = 0;
        {
            std::lock_guard held(mutex_);
            writePending_ = false;
            try {
                text = render();
            } catch (...) {
                return;
            }
            sequence = ++rendered_;
        }
        write(text, sequence);
    });
    return true;
}

void UserDefaults::flush() {
    bool wrote = false;
    {
        std::lock_guard lock(mutex_);
        wrote = wroteInBackground_;
    }
    if (wrote) {
        BackgroundFileWriter::shared().flush();
    }
}

bool UserDefaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    if (values_.erase(std::string(key)) == 0) {
        return true;
    }
    return persist();
}

} // namespace zav
