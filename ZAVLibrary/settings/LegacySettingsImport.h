#pragma once

#include "platform/Task.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Carrying over the settings of the earlier, web-based edition. Its page kept them in the page's local
// storage; a reader loads that page, collects the keys, and answers the JSON text of one object, or "{}"
// on any failure and after 8 seconds at most. Main thread only.
namespace zav {

class MainQueue;

// Whether a stored key is carried over: it begins with "zavlib:" and holds neither "key" nor "token" in
// any mix of capitals and small letters.
bool legacySettingKept(std::string_view key);

// A stored value: what it parses to when it is JSON, else the text itself.
nlohmann::json legacySettingValue(std::string_view stored);

// The JSON text of the kept pairs of a page's local storage (later pairs win over earlier ones with the
// same key).
std::string legacySettingsJSON(const std::vector<std::pair<std::string, std::string>>& storage);

// Where the earlier edition's page lies below the home folder.
std::filesystem::path legacySettingsPage(const std::filesystem::path& home);

// What the importer needs of the page it reads: load the file (then exactly one of `loaded` or `failed`
// is called, later, on the main queue), evaluate the collecting script (its text answer or none), and
// stop loading.
class LegacySettingsPage {
public:
    virtual ~LegacySettingsPage() = default;
    virtual void load(const std::filesystem::path& file, std::function<void()> loaded,
                      std::function<void()> failed) = 0;
    virtual void evaluate(std::function<void(std::optional<std::string> text)> done) = 0;
    virtual void stopLoading() = 0;
};

// One read of the page. Three paths race to finish it (the script's answer, a failed load and the
// 8-second timeout); the first delivers, the others find nothing left to deliver.
class NativeLegacyImporter : public std::enable_shared_from_this<NativeLegacyImporter> {
public:
    static constexpr double kTimeoutSeconds = 8;

    explicit NativeLegacyImporter(MainQueue& queue);

    // Keeps `completion`, loads `file` in `page` and starts the timeout.
    void start(std::function<void(std::string)> completion, std::unique_ptr<LegacySettingsPage> page,
               const std::filesystem::path& file);
    // Delivers `text` once and lets the page go.
    void finish(const std::string& text);

    bool isReading() const { return static_cast<bool>(continuation_); }
    const LegacySettingsPage* view() const { return view_.get(); }

private:
    MainQueue& queue_;
    std::unique_ptr<LegacySettingsPage> view_;
    std::function<void(std::string)> continuation_;
};

// Makes the page a read uses; none when this build has no engine to read it with.
using LegacySettingsPageMaker = std::function<std::unique_ptr<LegacySettingsPage>()>;

// The earlier edition's settings as the JSON text of one object: "{}" at once when its page is not
// below `home` or there is no page engine; otherwise whatever the read delivers.
Task<std::string> importLegacySettings(MainQueue& queue, std::filesystem::path home,
                                       LegacySettingsPageMaker makePage);

} // namespace zav
