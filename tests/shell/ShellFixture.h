#pragma once

#include "app/CompositionRoot.h"
#include "model/ModelTestSupport.h"
#include "model/NativeLibraryModel.h"
#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/ThreadPool.h"
#include "platform/UserDefaults.h"
#include "search/NativeSemanticIndex.h"
#include "shell/NativeSystemNotifications.h"
#include "shell/NativeWindowController.h"
#include "shell/PlaceholderPages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zav::testing {

// The desktop's notification service, in memory: it records what was shown and closed.
class FakeNotificationSink final : public NotificationSink {
public:
    struct Shown {
        std::uint32_t id;
        std::uint32_t replaces;
        QString title;
        QString body;
        QString kind;
    };

    bool reachable = true;
    std::uint32_t nextID = 1;
    std::vector<Shown> shown;
    std::vector<std::uint32_t> closedIDs;

    bool isReachable() override { return reachable; }
    std::optional<std::uint32_t> notify(std::uint32_t replaces, const QString& title, const QString& body,
                                        const QString& kind) override {
        const std::uint32_t id = replaces != 0 ? replaces : nextID++;
        shown.push_back({id, replaces, title, body, kind});
        return id;
    }
    void close(std::uint32_t id) override { closedIDs.push_back(id); }
    // The user clicks notification `id`.
    void click(std::uint32_t id) {
        if (actionInvoked) {
            actionInvoked(id, QStringLiteral("default"));
        }
    }
};

// A sound of the library at `rel`, as a scan gives it.
inline LibrarySnapshot::Item soundAt(const std::string& rel) {
    LibrarySnapshot::Item item;
    item.id = NativeLibraryModel::Link::fromRelativePath(rel).id;
    item.rel = rel;
    item.file = std::filesystem::path(rel).filename().string();
    item.name = std::filesystem::path(rel).stem().string();
    item.pack = rel.substr(0, rel.find('/'));
    item.category = item.pack;
    item.sizeKb = 12;
    return item;
}

// A workspace window over a private library model in a fresh folder, driven by a manual main queue,
// with the application's composed services (placeholder pages, a fake notification service).
class ShellFixture : public ::testing::Test {
protected:
    void TearDown() override { closeWorkspace(); }

    ApplicationServices makeServices() {
        auto fake = std::make_unique<FakeNotificationSink>();
        sink = fake.get();
        ApplicationServices services = makeApplicationServices(
            queue, std::make_unique<NativeSystemNotifications>(std::move(fake), true));
        // The window's own tests count the Explorer's calls on its stand-in.
        services.pages.explorer = placeholderPageFactory().explorer;
        if (!realSettingsPage) {
            services.pages.settings = placeholderPageFactory().settings;
        }
        if (!realRepositoryPage) {
            services.pages.repos = placeholderPageFactory().repos;
        }
        services.pages.projects = placeholderPageFactory().projects;
        services.pages.studio = placeholderPageFactory().studio;
        // The window's own tests count the activity page's calls and read the toasts' messages on the
        // stand-ins; the activity views have tests of their own and the running application's.
        services.pages.activity = placeholderPageFactory().activity;
        services.pages.toasts = placeholderPageFactory().toasts;
        if (adjustServices) {
            adjustServices(services);
        }
        return services;
    }

    // Changes the composed services before the window is made (a test's own page, say).
    std::function<void(ApplicationServices&)> adjustServices;

    NativeWindowController::Options windowOptions() {
        NativeWindowController::Options options;
        options.persistsLayout = false;
        options.defaults = &defaults;
        options.interactive = false;
        return options;
    }

    // The window's own tests count the settings page's calls on its stand-in; these use the real page.
    bool realSettingsPage = false;

    // Writes `state` as the model's state file (when given) and opens the workspace over it.
    NativeWindowController& open(const nlohmann::json& state = nullptr,
                                 std::optional<NativeWindowController::Options> options = std::nullopt) {
        if (!state.is_null()) {
            writeFileAtomically(folder / "native-state.json", state.dump());
        }
        services = makeServices();
        model = NativeLibraryModel::make(queue, services.model, folder);
        controller = std::make_unique<NativeWindowController>(model, queue, services.pages,
                                                              options.value_or(windowOptions()));
        return *controller;
    }

    void closeWorkspace() {
        if (controller) {
            controller->shutdown();
            controller.reset();
        }
        std::shared_ptr<NativeSemanticIndex> index;
        if (model) {
            EXPECT_TRUE(queue.runUntil([this] { return backgroundWorkEnded(); }));
            index = model->semanticIndex();
            model.reset();
        }
        // Work left on the shared pool, and a meaning search on the index's own queue (started by the last
        // refresh, perhaps still copying its documents on the pool), resume on this fixture's queue: let
        // them end while the queue lives. The index counts a search in flight as an odd number of uses;
        // the drain ends after two rounds in a row with nothing run and no search in flight.
        for (int quietRounds = 0; quietRounds < 2;) {
            ThreadPool::shared().waitUntilIdle();
            bool searching = false;
            if (index) {
                Job<NativeSemanticIndex::Status> status = spawn(queue, index->status());
                EXPECT_TRUE(queue.runUntil([&status] { return status.isDone(); }));
                searching = status.result().uses % 2 != 0;
            }
            const bool ran = queue.runPending() > 0;
            quietRounds = (ran || searching) ? 0 : quietRounds + 1;
        }
    }

    bool backgroundWorkEnded() const {
        const LibraryLoading& loading = model->loading();
        return (!loading.scanTask().isValid() || loading.scanTask().isDone()) &&
               (!loading.fileActionTask().isValid() || loading.fileActionTask().isDone());
    }

    // Gives the model a library of sounds named `names` (in the folder "Pack").
    void giveSounds(const std::vector<std::string>& names, NativeLibraryModel* target = nullptr) {
        LibraryScanResult result;
        NativeLibraryModel& library = target ? *target : *model;
        library.library().rootURLOverride = folder / "library";
        result.library.root = (folder / "library").string();
        result.library.packs = {"Pack"};
        for (const std::string& name : names) {
            result.library.items.push_back(soundAt("Pack/" + name + ".wav"));
        }
        result.library.total = static_cast<std::int64_t>(names.size());
        library.applyLibrarySnapshot(std::move(result));
        queue.runPending();
    }

    // The composed repository page instead of its stand-in.
    bool realRepositoryPage = false;

    PlaceholderCalls& callsOf(const QString& screenID) {
        return dynamic_cast<PlaceholderPageBase&>(*controller->page(screenID)).calls;
    }

    PlaceholderToastStack& toastStack() { return dynamic_cast<PlaceholderToastStack&>(controller->toasts()); }

    ManualMainQueue queue;
    std::filesystem::path folder = makeTemporaryFolder("shell");
    UserDefaults defaults{folder / "user-defaults.json"};
    FakeNotificationSink* sink = nullptr;
    ApplicationServices services;
    std::shared_ptr<NativeLibraryModel> model;
    std::unique_ptr<NativeWindowController> controller;
};

} // namespace zav::testing
