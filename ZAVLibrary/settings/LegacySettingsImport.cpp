/*
 * Reads the settings an earlier page left in its local storage and passes them on as the text of
 * one JSON object. importLegacySettings looks for the page, starts an importer and waits on a job
 * state; the importer loads the page, has it evaluated and fills that state through its
 * completion. A failed load and the timeout leave by the same exit, finish, with an empty object.
 */
#include "settings/LegacySettingsImport.h"

#include "platform/MainQueue.h"
#include "platform/TextCase.h"

#include <nlohmann/json.hpp>

namespace zav {
namespace {

// The importer whose read is running: it keeps the importer alive while the page loads.
std::shared_ptr<NativeLegacyImporter>& runningLegacyImporter() {
    static std::shared_ptr<NativeLegacyImporter> running;
    return running;
}

} // namespace

bool legacySettingKept(std::string_view key) {
    if (!key.starts_with("zavlib:")) {
        return false;
    }
    // The prefix is compared as written but the two words in lower case: "zavlib:Hotkeys" is
    // dropped for the "key" inside it, while "ZAVLIB:volume" already fails the prefix test.
    const std::string lower = lowercasedBytes(key);
    return lower.find("key") == std::string::npos && lower.find("token") == std::string::npos;
}

nlohmann::json legacySettingValue(std::string_view stored) {
    // With exceptions off, text that is no JSON gives a discarded value: 12 becomes a number,
    // while dark without quotes stays the string "dark".
    nlohmann::json parsed = nlohmann::json::parse(stored, nullptr, false);
    return parsed.is_discarded() ? nlohmann::json(std::string(stored)) : parsed;
}

std::string legacySettingsJSON(const std::vector<std::pair<std::string, std::string>>& storage) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : storage) {
        if (legacySettingKept(key)) {
            object[key] = legacySettingValue(value);
        }
    }
    // Bytes that are not valid UTF-8 are replaced; the default handling would throw here.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::filesystem::path legacySettingsPage(const std::filesystem::path& home) {
    return home / "Applications" / "ZAV Library.app" / "Contents" / "Resources" / "Web" / "index.html";
}

NativeLegacyImporter::NativeLegacyImporter(MainQueue& queue)
    : queue_(queue) {}

void NativeLegacyImporter::start(std::function<void(std::string)> completion,
                                 std::unique_ptr<LegacySettingsPage> page, const std::filesystem::path& file) {
    continuation_ = std::move(completion);
    view_ = std::move(page);
    const std::weak_ptr<NativeLegacyImporter> weak = weak_from_this();
    LegacySettingsPage* reporting = view_.get();
    view_->load(
        file,
        [weak, reporting] {
            auto self = weak.lock();
            // finish moves view_ out, so a load reported after the timeout no longer matches and
            // evaluates nothing.
            if (!self || self->view_.get() != reporting) {
                return;
            }
            reporting->evaluate([weak](std::optional<std::string> text) {
                if (auto importer = weak.lock()) {
                    importer->finish(text.value_or("{}"));
                }
            });
        },
        [weak] {
            if (auto self = weak.lock()) {
                self->finish("{}");
            }
        });
    // The timer is not cancelled when the page answers first; its late finish returns at the empty
    // continuation_.
    queue_.after(MainQueue::Seconds(kTimeoutSeconds), [weak] {
        if (auto self = weak.lock()) {
            self->finish("{}");
        }
    });
}

void NativeLegacyImporter::finish(const std::string& text) {
    if (!continuation_) {
        return;
    }
    // Emptied before it is called, so a finish reached from inside the completion delivers
    // nothing.
    auto completion = std::exchange(continuation_, nullptr);
    if (view_) {
        view_->stopLoading();
    }
    // The page may be the one reporting: let it go after its callback has returned.
    queue_.post([page = std::shared_ptr<LegacySettingsPage>(std::move(view_))] {});
    completion(text);
    // Another importer may hold the slot by now; only this one's own entry is released.
    if (runningLegacyImporter().get() == this) {
        runningLegacyImporter().reset();
    }
}

Task<std::string> importLegacySettings(MainQueue& queue, std::filesystem::path home,
                                       LegacySettingsPageMaker makePage) {
    const std::filesystem::path file = legacySettingsPage(home);
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        co_return "{}";
    }
    std::unique_ptr<LegacySettingsPage> page = makePage ? makePage() : nullptr;
    if (!page) {
        co_return "{}";
    }
    auto state = std::make_shared<detail::JobState<std::string>>();
    auto importer = std::make_shared<NativeLegacyImporter>(queue);
    // The callbacks made in start hold the importer weakly, so a strong reference has to exist
    // while the read runs.
    runningLegacyImporter() = importer;
    importer->start([state](std::string text) { state->finish(std::move(text), nullptr); }, std::move(page), file);
    co_return co_await Job<std::string>(state);
}

} // namespace zav
