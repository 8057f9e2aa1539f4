#include "platform/UserDefaults.h"

#include "platform/AtomicFile.h"
#include "platform/Places.h"
#include "platform/TestRun.h"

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

void UserDefaults::loadIfNeeded() const {
    if (loaded_) {
        return;
    }
    loaded_ = true;
    try {
        nlohmann::json parsed = nlohmann::json::parse(readFile(file_));
        if (parsed.is_object()) {
            values_ = std::move(parsed);
        }
    } catch (...) {
        // Missing or unreadable: the defaults start empty.
    }
}

bool UserDefaults::persist() const {
    try {
        writeFileAtomically(file_, values_.dump(2) + "\n");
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
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    values_[std::string(key)] = std::move(value);
    return persist();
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
