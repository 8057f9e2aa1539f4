// The desktop's pieces of background mode: the global shortcut, the tray icon, the autostart entry,
// and the quick search panel.

#include "shell/BackgroundMode.h"

#include "controls/events/QtMainQueue.h"
#include "model/NativeLibraryModel.h"
#include "model/SearchResultKind.h"
#include "platform/LoginItem.h"
#include "quicksearch/NativeHotKeyRegistration.h"
#include "quicksearch/NativeQuickSearch.h"
#include "quicksearch/NativeStatusItem.h"
#include "shell/ShellLaunch.h"
#include "shell/ShellQuickSearchDesktop.h"
#include "shell/ShellQuickSearchLibrary.h"
#include "shell/ShellQuickSearchSending.h"
#include "storage/app/NativeActivityCenter.h"
#include "voice/SpeechEngine.h"
#include "voice/VoiceSaving.h"

#include <nlohmann/json.hpp>

#include <QGuiApplication>

#include <memory>

namespace zav {
namespace {

// The shell's shortcut interface over the quick search registration of this desktop. Presses come
// back through a main queue on the event loop of its own.
class DesktopShortcut final : public GlobalShortcut {
public:
    // queue_ is declared ahead of registration_, so the queue exists before the registration is
    // built with it and is destroyed after it. The callback looks at onPressed at the moment of
    // the press: the owner can set it after construction, and until then a press does nothing.
    // Because the callback holds `this`, the object must stay where it was built.
    DesktopShortcut()
        : registration_(makeGlobalShortcutBackend(), queue_, [this] {
            if (onPressed) {
                onPressed();
            }
        }) {}

    bool registerHotKey(const NativeHotKey& hotKey) override { return registration_.registerHotKey(hotKey); }
    void unregisterHotKey() override { registration_.unregister(); }
    std::optional<NativeHotKey> active() const override { return registration_.active(); }
    // Tells a desktop without global shortcuts from one that refused a single combination: the
    // first gives a sentence here, the second shows as false from registerHotKey.
    std::optional<std::string> unavailableReason() const override {
        if (registration_.isAvailable()) {
            return std::nullopt;
        }
        return std::string(NativeHotKeyRegistration::kUnavailableSentence);
    }

private:
    QtMainQueue queue_;
    NativeHotKeyRegistration registration_;
};

// The shell's quick search panel: the controller on this desktop and the library model, opened and
// closed by the shortcut it registers.
class ShellQuickSearch final : public QuickSearchPanel {
public:
    explicit ShellQuickSearch(NativeLibraryModel& model)
        : search_(hooks(model), std::make_unique<ShellQuickSearchDesktop>()) {
        // The left side belongs to the controller, the names inside the lambda to this panel. The
        // panel's function is looked up on each call, so its host can set or replace it later;
        // unset counts as false.
        search_.shortcutOverride = [this] { return shortcutOverride && shortcutOverride(); };
        search_.sending = quickSearchSendModel(model);
        // A press travels from the registration over the main queue to onPressed and on to the
        // controller. shortcut_ is declared after search_ and so is destroyed first, while the
        // controller named in this callback still exists.
        shortcut_.onPressed = [this] { search_.toggleFromHotKey(); };
        search_.activeShortcut = [this] { return shortcut_.active(); };
        // search_ is the connection's context object: Qt drops the connection when the controller
        // is destroyed, so the lambda cannot run on a panel that is gone. qGuiApp must exist
        // before a panel is made.
        QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &search_,
                         [this](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive) {
                                 search_.applicationActivated();
                             }
                         });
    }
    void show() override { search_.show(); }
    void close(const std::string& reason) override { search_.close(reason); }
    GlobalShortcut& registration() override { return shortcut_; }

private:
    // Static because the constructor calls it to build search_, before the members exist. The
    // lambdas hold the model by reference, so the model must outlive the panel and whatever copies
    // of the hooks it hands on.
    static QuickSearchModel hooks(NativeLibraryModel& model) {
        QuickSearchModel hooks;
        hooks.stateValue = [&model](const std::string& key) { return model.stateValue(key); };
        hooks.setStateValue = [&model](const std::string& key, const nlohmann::json& value) {
            model.setStateValue(key, value);
        };
        hooks.isPlaying = [&model] { return model.isPlaying(); };
        hooks.stopPlayback = [&model] { model.stopPlayback(); };
        hooks.setTransportSuspended = [&model](bool suspended) { model.setTransportSuspended(suspended); };
        hooks.warmUp = [&model] { model.warmUpSmartSearch(); };
        // A failure is reported as a whole activity: begun and at once finished as not succeeded,
        // under the same id.
        hooks.failActivity = [&model](const std::string& id, const std::string& title,
                                      const std::string& message) {
            model.activity().begin(id, title, 0);
            model.activity().finish(id, message, false);
        };
        hooks.beginActivity = [&model](const std::string& id, const std::string& title, int total) {
            model.activity().begin(id, title, total);
        };
        hooks.finishActivity = [&model](const std::string& id, const std::string& message, bool succeeded) {
            model.activity().finish(id, message, succeeded);
        };
        hooks.cancelActivity = [&model](const std::string& id) { model.activity().cancel(id); };
        // Made once per panel and shared by the saves the hook starts.
        auto saving = std::make_shared<VoiceSaving>(
            VoiceSaving{voiceLibraryOf(model), std::make_unique<QtMainQueue>()});
        hooks.generateVoice = [saving](NativeVoiceRecipe recipe) {
            return saveQuickVoice(std::move(recipe), saving);
        };
        hooks.library = std::make_shared<ShellQuickSearchLibrary>(model);
        return hooks;
    }

    // Quick Voice saves its takes into the library through the voice generator's shared engine.
    struct VoiceSaving {
        std::unique_ptr<VoiceLibrary> library;
        std::unique_ptr<MainQueue> queue;
    };
    // The frame holds `saving`, so the library and the queue outlive the save.
    static Task<LibrarySnapshot::Item> saveQuickVoice(NativeVoiceRecipe recipe,
                                                      std::shared_ptr<VoiceSaving> saving) {
        // What goes in here are the objects behind `saving`, not shares in them. The parameter
        // must therefore stay by value; taken by reference, the running save would depend on the
        // caller's copy.
        auto saved = saveVoiceToLibrary(std::move(recipe), std::nullopt, *saving->library, *saving->queue,
                                        speakWith(SpeechEngine::shared()));
        co_return co_await saved;
    }

    NativeQuickSearch search_;
    DesktopShortcut shortcut_;
};

// The shell's tray interface over the quick search tray icon.
class TrayStatusItem final : public StatusItem {
public:
    // The icon gets its quit action before anyone has set one, so the lambda reads quit_ when the
    // menu item is chosen instead of copying it now. quit_ is declared before item_ and is already
    // an empty function when the icon is built. As the lambda holds `this`, the object must not
    // move, which the factory's unique_ptr respects.
    TrayStatusItem(std::function<void()> search, std::function<void()> open,
                   std::function<std::optional<NativeHotKey>()> shortcut)
        : item_({std::move(search), std::move(open), std::move(shortcut),
                 [this] {
                     if (quit_) {
                         quit_();
                     }
                 }},
                QString::fromStdString(applicationName())) {}
    void setVisible(bool visible) override { item_.setVisible(visible); }
    bool isVisible() const override { return item_.isVisible(); }
    void setQuitCompletely(std::function<void()> quit) override { quit_ = std::move(quit); }

private:
    std::function<void()> quit_;
    NativeStatusItem item_;
};

} // namespace

// The panel and the tray icon wait for their factories to be called. The login item is made at
// once, because BackgroundMode::loginItem() dereferences the pointer directly and so needs it set
// from the start.
BackgroundServices makeDesktopBackgroundServices() {
    BackgroundServices services;
    services.makeQuickSearch = [](NativeLibraryModel& model) {
        return std::make_unique<ShellQuickSearch>(model);
    };
    services.makeStatusItem = [](std::function<void()> search, std::function<void()> open,
                                 std::function<std::optional<NativeHotKey>()> shortcut) {
        return std::make_unique<TrayStatusItem>(std::move(search), std::move(open), std::move(shortcut));
    };
    services.loginItem = std::make_shared<AutostartLoginItem>(
        "com.zavlib.mac", AutostartLoginItem::currentExecutable(), applicationName());
    return services;
}

} // namespace zav
