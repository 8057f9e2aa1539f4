#pragma once

// Small stand-ins for the services the library model stands on, for tests and benchmarks. Each records
// what the model asked of it and answers what the test set.

#include "model/DesktopHost.h"
#include "model/LibraryModelTasks.h"
#include "model/NativeLibraryModel.h"
#include "model/PlayerServices.h"
#include "model/ProjectServices.h"
#include "model/SettingsServices.h"
#include "platform/Failure.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zav::fakes {

class FakeDesktopHost final : public DesktopHost {
public:
    struct Notification {
        NotificationKind kind;
        std::string title;
        std::string body;
    };

    bool active = true;
    std::optional<FrontmostApplication> frontmost;
    std::function<bool(ScreenPoint)> windowContains = [](ScreenPoint) { return false; };
    std::vector<std::pair<std::string, std::string>> alerts;
    std::vector<Notification> notifications;
    std::string pasteboard;

    bool isApplicationActive() const override { return active; }
    void showAlert(const std::string& title, const std::string& text) override { alerts.emplace_back(title, text); }
    void postSystemNotification(NotificationKind kind, const std::string& title, const std::string& body) override {
        notifications.push_back({kind, title, body});
    }
    void setPasteboardText(const std::string& text) override { pasteboard = text; }
    std::optional<FrontmostApplication> frontmostApplication() const override { return frontmost; }
    bool visibleWindowContains(ScreenPoint point) const override { return windowContains(point); }
};

class FakePreviewEngine final : public AudioPreviewEngine {
public:
    std::vector<std::filesystem::path> loads;
    std::set<std::filesystem::path> unplayable; // loading these throws
    int stops = 0;

    void load(const std::filesystem::path& file) override {
        ++generation_;
        player_ = false;
        loads.push_back(file);
        if (unplayable.contains(file)) {
            throw Failure("The file could not be played.");
        }
        player_ = true;
    }
    void stop() override {
        ++stops;
        ++generation_;
        player_ = false;
    }
    bool hasPlayer() const override { return player_; }
    std::int64_t generation() const override { return generation_; }

private:
    bool player_ = false;
    std::int64_t generation_ = 0;
};

// What a test sees of one output observer; it outlives the observer, which its model owns.
struct FakeOutputWatch {
    std::function<void()> onChange;
    bool stopped = false;
    bool destroyed = false;

    // The default output changed.
    void fire() const {
        if (!stopped && !destroyed && onChange) {
            onChange();
        }
    }
};

class FakeOutputObserver final : public NativeOutputObserver {
public:
    explicit FakeOutputObserver(std::shared_ptr<FakeOutputWatch> watch)
        : watch_(std::move(watch)) {}
    ~FakeOutputObserver() override { watch_->destroyed = true; }
    void stop() override { watch_->stopped = true; }

private:
    std::shared_ptr<FakeOutputWatch> watch_;
};

class FakePlayerServices final : public PlayerServices {
public:
    std::vector<FakePreviewEngine*> engines;    // owned by their models
    std::vector<std::shared_ptr<FakeOutputWatch>> observers;

    std::unique_ptr<AudioPreviewEngine> makePreviewEngine() override {
        auto engine = std::make_unique<FakePreviewEngine>();
        engines.push_back(engine.get());
        return engine;
    }
    std::unique_ptr<NativeOutputObserver> observeDefaultOutput(std::function<void()> onChange) override {
        auto watch = std::make_shared<FakeOutputWatch>();
        watch->onChange = std::move(onChange);
        observers.push_back(watch);
        return std::make_unique<FakeOutputObserver>(watch);
    }
};

// A projects document in memory: cues resolve by "id" against the items the test gives.
class FakeProjectStore final : public NativeProjectStore {
public:
    nlohmann::json documentValue = nlohmann::json::object();
    bool stored = false;
    std::int64_t revision = 0;
    std::map<std::string, LibrarySnapshot::Item> itemsByID;
    int flushes = 0;

    const nlohmann::json& document() const override { return documentValue; }
    bool hasStoredDocument() const override { return stored; }
    std::int64_t presentationRevision() const override { return revision; }
    nlohmann::json projects() const override {
        nlohmann::json list = nlohmann::json::array();
        const auto found = documentValue.find("projects");
        if (found != documentValue.end() && found->is_array()) {
            for (const auto& project : *found) {
                if (project.is_object()) {
                    list.push_back(project);
                }
            }
        }
        return list;
    }
    std::optional<LibrarySnapshot::Item> resolveCue(const nlohmann::json& cue) const override {
        if (!cue.is_object() || !cue.contains("id") || !cue["id"].is_string()) {
            return std::nullopt;
        }
        const auto found = itemsByID.find(cue["id"].get<std::string>());
        if (found == itemsByID.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    void flushWriter() override { ++flushes; }
};

class FakeProjectServices final : public ProjectServices {
public:
    // The store the next opening hands out (a fresh one when none is set).
    std::unique_ptr<FakeProjectStore> nextStore = std::make_unique<FakeProjectStore>();
    FakeProjectStore* opened = nullptr;
    std::vector<std::filesystem::path> openedFolders;

    std::unique_ptr<NativeProjectStore> openProjectStore(NativeLibraryModel&,
                                                         const std::filesystem::path& projectStateFolder) override {
        openedFolders.push_back(projectStateFolder);
        auto store = nextStore ? std::move(nextStore) : std::make_unique<FakeProjectStore>();
        opened = store.get();
        return store;
    }
};

class FakeSettingsServices final : public SettingsServices {
public:
    std::string legacySettings;
    int imports = 0;
    std::vector<std::int64_t> prompts;

    Task<std::string> importLegacySettings() override {
        ++imports;
        co_return legacySettings;
    }
    void scheduleFeedbackPrompt(std::int64_t soundsUsed, NativeLibraryModel&) override {
        prompts.push_back(soundsUsed);
    }
};

class FakeLibraryModelTasks final : public LibraryModelTasks {
public:
    explicit FakeLibraryModelTasks(LibraryModelContext& model)
        : model(&model) {}
    LibraryModelContext* model;
};

// Every fake, and the services that hand them to a model.
struct FakeServices {
    std::shared_ptr<FakeDesktopHost> desktop = std::make_shared<FakeDesktopHost>();
    std::shared_ptr<FakePlayerServices> player = std::make_shared<FakePlayerServices>();
    std::shared_ptr<FakeProjectServices> projects = std::make_shared<FakeProjectServices>();
    std::shared_ptr<FakeSettingsServices> settings = std::make_shared<FakeSettingsServices>();
    std::vector<FakeLibraryModelTasks*> tasks; // owned by their models

    NativeLibraryModel::Services services() {
        NativeLibraryModel::Services result;
        result.desktop = desktop;
        result.player = player;
        result.projects = projects;
        result.settings = settings;
        result.makeTasks = [this](LibraryModelContext& model) {
            auto component = std::make_unique<FakeLibraryModelTasks>(model);
            tasks.push_back(component.get());
            return component;
        };
        return result;
    }
};

} // namespace zav::fakes
