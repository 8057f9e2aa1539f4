/*
 * Wires the whole application together: it builds the long-lived services once and fills a struct
 * of factories that make each page later, when they are called with a model. The factories hold
 * references to the main queue and copies of shared pointers, so one AI server, one login item and
 * one handoff window maker serve every page that needs them. Control comes back through callbacks:
 * pages ask questions and show failures by calling lambdas that look up the shell's prompts at
 * that moment. Order matters, because captures and copies take a service as it stands when the
 * lambda or struct is made. The main queue, and the model given to a factory, must outlive what is
 * built from them.
 */
#include "app/CompositionRoot.h"

#include "ai/StudioAIFrames.h"
#include "ai/StudioMCPExchange.h"
#include "ai/StudioMCPServer.h"
#include "ai/views/NativeConnectAISheet.h"
#include "composition/engine/StudioBankSamples.h"
#include "composition/engine/StudioSampleBank.h"
#include "controls/dialogs/ErrorPresentation.h"
#include "delivery/NativeDeliveryServices.h"
#include "delivery/views/NativeHandoffPresenter.h"
#include "design/SystemAccessibility.h"
#include "maintenance/LocalMaintenanceServices.h"
#include "model/LibrarySmartSearch.h"
#include "model/NativeLibraryModel.h"
#include "model/tasks/NativeModelTasks.h"
#include "pages/activity/NativeActivityButton.h"
#include "pages/activity/NativeActivityLogController.h"
#include "pages/activity/NativeActivityWorkspacePage.h"
#include "pages/activity/NativeWorkspaceToast.h"
#include "pages/explorer/NativeExplorerController.h"
#include "pages/organize/NativeOrganizeController.h"
#include "pages/organize/OrganizePoolSuggestions.h"
#include "pages/projects/NativeProjectsController.h"
#include "pages/repos/NativeReposController.h"
#include "pages/settings/NativeBetaFeedback.h"
#include "pages/settings/NativeReferenceController.h"
#include "pages/settings/NativeSettingsController.h"
#include "pages/settings/NativeSettingsServices.h"
#include "pages/setup/NativeSetupView.h"
#include "pages/studio/NativeStudioController.h"
#include "pages/studio/NativeStudioOutputHost.h"
#include "pages/voice/NativeVoiceController.h"
#include "platform/AudioDevice.h"
#include "platform/HeapTrim.h"
#include "platform/LoginItem.h"
#include "platform/Places.h"
#include "platform/SerialQueue.h"
#include "platform/ThreadPool.h"
#include "platform/Workspace.h"
#include "player/DevicePlayerServices.h"
#include "player/OutputDevices.h"
#include "projects/ProjectStore.h"
#include "shell/NativeSystemNotifications.h"
#include "shell/ShellDesktopHost.h"
#include "shell/ShellPrompts.h"
#include "shell/ShellSourceFolderPicker.h"
#include "shell/StudioAIPanelAdapter.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/LibraryModelStudioPort.h"
#include "studio/session/StudioPackageSounds.h"
#include "studio/session/StudioPageSession.h"
#include "studio/views/layers/NativeStudioLayerHost.h"
#include "studio/views/layers/StudioClipboardPasteboard.h"

namespace zav {

namespace {

// What the settings page reaches beyond the model: the application's audio device, the desktop's
// notifications and the one sheet that connects an AI application.
SettingsPageServices settingsServices(NativeLibraryModel& model, MainQueue& mainQueue,
                                      NativeSystemNotifications& notifications,
                                      std::shared_ptr<StudioMCPServer> server) {
    // The callbacks set below keep references to the model, the queue and the notifications, so
    // the returned struct must not outlive these three. The AI server is held by shared pointer
    // instead and stays alive as long as a callback does.
    SettingsPageServices services;
    services.outputDevices =
        std::make_shared<OutputDevices::DeviceBackend>(systemAudioDevice());
    // The Storage section lists thousands of files: off the main thread.
    services.background = &ThreadPool::shared().executor(TaskPriority::userInitiated);
    // Reads the state anew at each call, so a change of permission shows up at the next question.
    // Both permission callbacks below carry their own copy of this lambda, which is only a
    // reference to the notifications.
    const auto access = [&notifications] {
        switch (notifications.access()) {
        case NativeSystemNotifications::Access::unavailable:
            return NotificationAccess::unavailable;
        case NativeSystemNotifications::Access::undecided:
            return NotificationAccess::undecided;
        case NativeSystemNotifications::Access::allowed:
            return NotificationAccess::allowed;
        case NativeSystemNotifications::Access::denied:
            return NotificationAccess::denied;
        }
        // Reached only by a value outside the four cases; it gives the function a result on every
        // path.
        return NotificationAccess::unavailable;
    };
    // The answer is passed on before this call returns, so the caller must be ready for `done` to
    // run inside its own call.
    services.notificationAccess = [access](const std::function<void(NotificationAccess)>& done) {
        done(access());
    };
    // There is a single slot for the watcher: a second registration replaces the first.
    services.watchNotificationAccess = [&notifications](std::function<void()> changed) {
        notifications.accessChanged = std::move(changed);
    };
    // The desktop keeps no permission of its own: asking answers the state as it stands.
    services.requestNotifications =
        [access](NotificationAccess, const std::function<void(NotificationAccess)>& done) { done(access()); };
    // The chosen style's text is not used here; the panel is only told that a choice was made. The
    // panel is looked up at call time, and with none present nothing happens.
    services.applyAIPanelStyle = [](const std::string&) {
        if (StudioAIPanelAdapter* panel = StudioAIPanelAdapter::current()) {
            panel->styleChosenInSettings();
        }
    };
    // The sheet receives a plain reference to the server, while this closure's shared pointer
    // keeps the object alive. The empty last field leaves the alert of a failed start to
    // `presentAlert`.
    services.connectAI = [&model, &mainQueue, server](QWidget* window, std::function<void()> onChange) {
        NativeConnectAISheet::open(window, NativeConnectAISheet::Services{model, *server, mainQueue, {}},
                                   std::move(onChange));
    };
    return services;
}

// The process's one maker of handoff windows, with the desktop it opens editors and reveals files on.
struct ApplicationHandoff {
    // The presenter is given the addresses of the workspace member and the queue, so an instance
    // must stay where it was built; copying or moving it would leave the presenter pointing at the
    // old workspace.
    explicit ApplicationHandoff(MainQueue& mainQueue)
        : presenter(NativeEditorHandoff::Environment{&workspace, &mainQueue, nullptr}) {}

    // Declared before the presenter on purpose: members are built in this order and destroyed in
    // reverse, so the workspace exists before its address is handed over and goes away after the
    // presenter.
    LinuxWorkspace workspace;
    NativeHandoffPresenter presenter;
};

} // namespace

// The variant for the running application; the other overload lets the caller supply the
// notifications.
ApplicationServices makeApplicationServices(MainQueue& mainQueue) {
    return makeApplicationServices(mainQueue, NativeSystemNotifications::forDesktop());
}

// `notifications` must not be null, as it is dereferenced while the services are being put
// together.
ApplicationServices makeApplicationServices(MainQueue& mainQueue,
                                            std::unique_ptr<NativeSystemNotifications> notifications) {
    ApplicationServices services;
    // Stored before anything refers to it. The desktop host and the settings factory point at the
    // object itself, not at this unique pointer, so they stay valid when the finished struct is
    // moved to its owner.
    services.notifications = std::move(notifications);
    services.desktop = std::make_shared<ShellDesktopHost>(*services.notifications);
    services.model.desktop = services.desktop;
    // The player, the settings page and the studio page all ask for the same system audio device.
    services.model.player =
        makeDevicePlayerServices(mainQueue, systemAudioDevice());
    services.model.projects = makeProjectServices(mainQueue);
    services.model.delivery = makeDeliveryServices();
    services.model.settings = std::make_shared<NativeSettingsServices>(mainQueue, homeFolder());
    services.model.maintenance = std::make_shared<LocalMaintenanceServices>();
    // Sends that end in a handoff window (CapCut's prepared copies) show it through the one presenter.
    services.model.makeTasks =
        [handoff = std::make_shared<ApplicationHandoff>(mainQueue)](LibraryModelContext& context) {
            // The handoff object is made once, when this closure is created, and copies of the
            // closure share it. The pointers set below lead into it, so they hold only while some
            // copy of the closure is alive.
            SendingServices sending;
            sending.editorSend.handoff = &handoff->presenter;
            sending.editorSend.workspace = &handoff->workspace;
            return NativeModelTasks::make(context, std::move(sending));
        };
    services.folderPicker = std::make_shared<ShellSourceFolderPicker>();
    // Nothing is built yet: the page comes into being when the factory is called with a model, and
    // the caller then owns it.
    services.pages.explorer = [&mainQueue](NativeLibraryModel& model) {
        return std::make_unique<NativeExplorerController>(model, mainQueue);
    };
    services.pages.organize = [&mainQueue](NativeLibraryModel& model) {
        // The New pool prompt goes through the shell's prompts, as everywhere in the window.
        NativeOrganizeController::Hooks hooks;
        hooks.promptForText = [](const QString& message) {
            return promptForText(message, QString(), QString(),
                                 [](const NativeAlert& alert) { return shellPrompts().present(alert); });
        };
        // The pool dialogs and Auto-organize's question too; Auto-organize runs on the real model.
        hooks.present = [](const NativeAlert& alert) { return shellPrompts().present(alert); };
        // Captures the model the page was made for, so the search works on the same library as the
        // page. The result is dropped here.
        hooks.findNewPools = [&model, &mainQueue] {
            PoolSuggestionServices suggestions;
            suggestions.present = [](const NativeAlert& alert) { return shellPrompts().present(alert); };
            (void)findNewPools(model, mainQueue, std::move(suggestions));
        };
        return std::make_unique<NativeOrganizeController>(model, mainQueue, std::move(hooks));
    };
    // Must come before the settings and studio factories, which copy this pointer into their
    // captures. Set later, it would leave them holding null.
    services.aiServer = std::make_shared<StudioMCPServer>(mainQueue, studioMCPExchangeFolder().value_or(""));
    // One object for both the settings page and the first-run setup, so the two act on the same
    // login item.
    auto loginItem = std::make_shared<AutostartLoginItem>();
    // The notifications are captured as a raw pointer because the unique pointer stays with the
    // services. The pointer is dereferenced when the page is made, so the services' notifications
    // must still exist then.
    services.pages.settings = [&mainQueue, loginItem, notifications = services.notifications.get(),
                               server = services.aiServer](NativeLibraryModel& model) {
        return std::make_unique<NativeSettingsController>(
            model, loginItem, mainQueue, settingsServices(model, mainQueue, *notifications, server));
    };
    services.pages.repos = [&mainQueue](NativeLibraryModel& model) {
        auto page = std::make_unique<NativeReposController>(
            model, mainQueue, NativeReposController::applicationServices(mainQueue));
        // Questions and failures go through the shell's prompts, as everywhere in the window.
        NativeReposController::Hooks hooks;
        hooks.present = [](const NativeAlert& alert) { return shellPrompts().present(alert); };
        // The page reports plain text, which is wrapped in a `Failure` because the shell's prompt
        // takes that type.
        hooks.presentError = [](const std::string& message) {
            shellPrompts().presentError(Failure(message));
        };
        page->setHooks(std::move(hooks));
        return page;
    };
    services.pages.studio = [&mainQueue, server = services.aiServer](NativeLibraryModel& model) {
        // Made when the first studio page is built and kept until the process ends, so later
        // studio pages reuse the same samples.
        static StudioBankSamples bankSamples(StudioSampleBank::shared());
        // The fields are filled by position, so their order must follow the struct's declaration.
        // The two executors are easy to swap unnoticed: the user-initiated one comes first, the
        // utility one second.
        NativeStudioController::Services studio{
            mainQueue,
            ThreadPool::shared().executor(TaskPriority::userInitiated),
            ThreadPool::shared().executor(TaskPriority::utility),
            systemAudioDevice(),
            bankSamples,
            [] { requestHeapTrim(); },
            [] { return SystemAccessibility::shared().reduceMotion(); },
            studioAIFrameRoot(),
            {},
            nullptr,
            [](QWidget* parent) { return shellPrompts().chooseSoundFiles(parent); },
            [](const NativeAlert& alert) { return shellPrompts().present(alert); },
            [](QWidget* parent, const QString& message) {
                return shellPrompts().chooseMovie(parent, message);
            },
        };
        // Set by name after the positional list, before the struct is moved into the page.
        studio.chooseWavFile = [](QWidget* parent, const QString& name) {
            return shellPrompts().chooseSaveFile(parent, name, QStringLiteral("WAV audio (*.wav)"));
        };
        auto page = std::make_unique<NativeStudioController>(model, std::move(studio));
        // Renaming a layer and choosing a library sound ask through the shell's prompts.
        page->session().setLayerHost(std::make_shared<NativeStudioLayerHost>(
            model, [](const NativeAlert& alert) { return shellPrompts().present(alert); }));
        // Pitch and loudness keys travel on the desktop's clipboard.
        page->session().setKeysPasteboard(std::make_shared<StudioClipboardPasteboard>());
        // The AI pill opens the one Allow-your-AI sheet.
        page->setConnectAI([&model, &mainQueue, server](QWidget* window, std::function<void()> changed) {
            NativeConnectAISheet::open(window, NativeConnectAISheet::Services{model, *server, mainQueue, {}},
                                       std::move(changed));
        });
        // Saving and exporting ask through the export panel and the shell's prompts.
        NativeStudioOutputHost::Prompts outputPrompts;
        // The page will hold the host that holds this callback, so it is captured weakly and not
        // owned. When the page is gone or its view is not loaded the answer is null, and `view()`
        // is not called.
        outputPrompts.window = [studioPage = QPointer<NativeStudioController>(page.get())]() -> QWidget* {
            return studioPage && studioPage->isViewLoaded() ? studioPage->view().window() : nullptr;
        };
        outputPrompts.present = [](const NativeAlert& alert) { return shellPrompts().present(alert); };
        outputPrompts.chooseFolder = [](QWidget* parent, const QString& title) {
            return shellPrompts().chooseFolder(parent, title);
        };
        outputPrompts.presentError = [](const std::string& message) {
            shellPrompts().presentError(Failure(message));
        };
        page->setOutputHost(std::make_shared<NativeStudioOutputHost>(std::move(outputPrompts)));
        return page;
    };
    // Holds its own share of the server, so stopping works whatever has become of the pages.
    services.pages.stopAIServer = [server = services.aiServer] { server->stop(); };
    services.pages.voice = [&mainQueue](NativeLibraryModel& model) {
        // Alerts and failures go through the shell's prompts, as everywhere in the window.
        auto voice = NativeVoiceController::applicationServices();
        // Starts from the application's standard voice services and replaces only the prompts, so
        // this must happen before they are moved into the controller.
        voice.presentAlert = [](const NativeAlert& alert) { return shellPrompts().present(alert); };
        voice.presentError = [](const Failure& failure) { shellPrompts().presentError(failure); };
        voice.promptForText = [](const std::string& message,
                                 const std::string& text) -> std::optional<std::string> {
            const auto answer =
                promptForText(QString::fromStdString(message), QString::fromStdString(text), QString(),
                              [](const NativeAlert& alert) { return shellPrompts().present(alert); });
            // No answer stays distinct from an empty one: a cancelled prompt gives no value, an
            // empty text gives a value holding an empty string.
            return answer ? std::optional(answer->toStdString()) : std::nullopt;
        };
        return std::make_unique<NativeVoiceController>(model, mainQueue, std::move(voice));
    };
    services.pages.projects = [&mainQueue](NativeLibraryModel& model) {
        auto page = std::make_unique<NativeProjectsController>(model, mainQueue);
        // Files are chosen and failures shown through the shell's prompts, as everywhere in the window.
        NativeProjectsController::Prompts prompts;
        // The prompts are stored in the page itself, so they watch it through a weak pointer.
        // Without a live page and a loaded view the file chooser opens with no parent window.
        QPointer<NativeProjectsController> weak(page.get());
        prompts.chooseSoundFiles = [weak] {
            return shellPrompts().chooseSoundFiles(weak && weak->isViewLoaded() ? weak->view().window()
                                                                                : nullptr);
        };
        prompts.presentError = [](const Failure& failure) { shellPrompts().presentError(failure); };
        prompts.presentAlert = [](const NativeAlert& alert) { return shellPrompts().present(alert); };
        page->setPrompts(std::move(prompts));
        // An imported package's Studio sounds go to the front of the person's Studio sounds.
        page->addPackageStudioDrafts = [](const std::vector<StudioProjectEntry>& entries,
                                          const std::optional<std::filesystem::path>& folder,
                                          NativeLibraryModel& library,
                                          const std::optional<std::filesystem::path>& destination) {
            // The port is a thin adapter over the library, made for this one call.
            LibraryModelStudioPort port(library);
            return addPackageSoundsToDrafts(entries, folder, port, destination);
        };
        return page;
    };
    services.pages.activity = [&mainQueue](NativeLibraryModel& model) {
        auto page = std::make_unique<NativeActivityWorkspacePage>(
            std::make_unique<NativeActivityLogController>(model.activity(), mainQueue));
        // The callbacks below are kept inside the page, so a plain pointer to it suffices.
        // Returning the unique pointer moves ownership but not the page, so the address stays
        // right.
        NativeActivityWorkspacePage* raw = page.get();
        raw->activity().libraryStats = [&model, raw] {
            // Sounds the analysis could not read count as done with, as its line says ("All sounds
            // analyzed · 2 could not be read"): the share never waits for sounds no run will analyse.
            const auto sounds = static_cast<std::int64_t>(model.items().size());
            const auto analysed = static_cast<std::int64_t>(model.smartSearch().analysisDoneCount());
            // Caps the done count at the number of sounds: with 120 sounds and 123 counted as
            // done, 120 of 120 is reported and the share cannot pass the whole. `soundsAdded` is
            // tested at each call because it may be unset, which counts as 0.
            return NativeActivityLogController::LibraryStats{sounds, std::min(analysed, sounds),
                                                             raw->soundsAdded ? raw->soundsAdded() : 0};
        };
        raw->activity().soundsUsed = [&model] {
            const auto [sent, dragged] = model.soundsUsedCounts();
            return NativeActivityLogController::SoundsUsed{sent, dragged};
        };
        return page;
    };
    services.pages.toasts = [](MainQueue& queue) { return std::make_unique<NativeWorkspaceToast>(queue); };
    services.pages.feedbackPrompts = [](std::function<QWidget*()> window,
                                        std::function<void(const std::string&, bool)> notify) {
        // The feedback object is shared by the process, so a later call replaces the window and
        // notify callbacks of an earlier one.
        NativeBetaFeedback& feedback = NativeBetaFeedback::shared();
        feedback.window = std::move(window);
        feedback.notify = std::move(notify);
    };
    services.pages.activityPill = [](NativeActivityCenter& center, MainQueue& queue,
                                     std::function<void()> action) {
        return std::unique_ptr<ActivitySidebarPill>(
            makeActivitySidebarButton(center, queue, std::move(action)));
    };
    // The mode is reduced to a flag: true for the guide, false for any other mode.
    services.pages.reference = [](NativeLibraryModel& model, ReferencePage::Mode mode) {
        return std::make_unique<NativeReferenceController>(model, mode == ReferencePage::Mode::guide);
    };
    // First-run setup: its practice search keeps a private model on the same services.
    NativeSetupView::Environment setup;
    setup.queue = &mainQueue;
    // A copy of the model services as they stand now, so each field of `services.model` has to be
    // set above this line for setup to get it. The copied task maker still shares the one handoff
    // object.
    setup.practiceServices = services.model;
    setup.loginItem = loginItem;
    // Finishing setup registers opening at login off the interface thread.
    static SerialQueue loginItemWriter("login item");
    // The queue is static, so the pointer stays valid for a setup view made long after this
    // function has returned.
    setup.loginItemWriter = &loginItemWriter;
    setup.presentError = [](const Failure& failure) { shellPrompts().presentError(failure); };
    services.pages.setupView = makeNativeSetupViewFactory(std::move(setup));
    return services;
}

} // namespace zav
