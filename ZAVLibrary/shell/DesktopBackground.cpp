// The desktop's pieces of background mode: the global shortcut, the tray icon, the autostart entry,
// and the quick search panel's stand-in until that panel exists.

#include "shell/BackgroundMode.h"

#include "controls/QtMainQueue.h"
#include "platform/LoginItem.h"
#include "platform/SystemLog.h"
#include "quicksearch/NativeHotKeyRegistration.h"
#include "quicksearch/NativeStatusItem.h"
#include "shell/ShellLaunch.h"

#include <chrono>
#include <ctime>
#include <memory>

namespace zav {
namespace {

// The shell's shortcut interface over the quick search registration of this desktop. Presses come
// back through a main queue on the event loop of its own.
class DesktopShortcut final : public GlobalShortcut {
public:
    DesktopShortcut()
        : registration_(makeGlobalShortcutBackend(), queue_, [this] {
            if (onPressed) {
                onPressed();
            }
        }) {}

    bool registerHotKey(const NativeHotKey& hotKey) override { return registration_.registerHotKey(hotKey); }
    void unregisterHotKey() override { registration_.unregister(); }
    std::optional<NativeHotKey> active() const override { return registration_.active(); }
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

// The quick search panel until it exists: it holds the shortcut and logs what it is asked.
class PlaceholderQuickSearch final : public QuickSearchPanel {
public:
    PlaceholderQuickSearch() {
        shortcut_.onPressed = [this] {
            if (!shortcutOverride || shortcutOverride()) {
                show();
            }
        };
    }
    void show() override {
        appendLogLine("quick-search.log", stamp() + " shown (quick search is not part of this build)");
    }
    void close(const std::string& reason) override {
        appendLogLine("quick-search.log", stamp() + " " + reason);
    }
    GlobalShortcut& registration() override { return shortcut_; }

private:
    static std::string stamp() {
        const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm parts{};
        ::gmtime_r(&now, &parts);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
        return text;
    }
    DesktopShortcut shortcut_;
};

// The shell's tray interface over the quick search tray icon.
class TrayStatusItem final : public StatusItem {
public:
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

BackgroundServices makeDesktopBackgroundServices() {
    BackgroundServices services;
    services.makeQuickSearch = [](NativeLibraryModel&) { return std::make_unique<PlaceholderQuickSearch>(); };
    services.makeStatusItem = [](std::function<void()> search, std::function<void()> open,
                                 std::function<std::optional<NativeHotKey>()> shortcut) {
        return std::make_unique<TrayStatusItem>(std::move(search), std::move(open), std::move(shortcut));
    };
    services.loginItem = std::make_shared<AutostartLoginItem>(
        "com.zavlib.mac", AutostartLoginItem::currentExecutable(), applicationName());
    return services;
}

} // namespace zav
