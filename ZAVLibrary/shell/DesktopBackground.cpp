// The desktop's pieces of background mode: the X11 key grab, the tray icon, the autostart entry, and
// the quick search panel's stand-in until that panel exists.

#include "shell/BackgroundMode.h"

#include "design/ApplicationIcon.h"
#include "platform/AtomicFile.h"
#include "platform/BundleInfo.h"
#include "platform/Places.h"
#include "platform/SystemLog.h"
#include "shell/ShellLaunch.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace zav {
namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The X11 modifier mask of the stored modifier bits; the command key is the Super key (Mod4).
std::uint16_t x11Modifiers(std::uint32_t modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & NativeHotKey::kShift) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    if (modifiers & NativeHotKey::kControl) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if (modifiers & NativeHotKey::kOption) {
        mask |= XCB_MOD_MASK_1;
    }
    if (modifiers & NativeHotKey::kCommand) {
        mask |= XCB_MOD_MASK_4;
    }
    return mask;
}

// A key grab on the root window of an X11 display. The same key is grabbed with Caps Lock and Num Lock
// on as well, since the desktop counts those as modifiers. A grab another client holds answers
// BadAccess: the shortcut is used by another app.
class X11KeyGrab final : public GlobalShortcut, public QAbstractNativeEventFilter {
public:
    X11KeyGrab() {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->installNativeEventFilter(this);
        }
    }
    ~X11KeyGrab() override {
        unregisterHotKey();
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->removeNativeEventFilter(this);
        }
    }

    std::optional<std::string> unavailableReason() const override {
        if (x11Connection()) {
            return std::nullopt;
        }
        return "This desktop does not let an app use a shortcut in every other app, so quick search has no "
               "global shortcut here. Open it from the tray icon.";
    }

    bool registerHotKey(const NativeHotKey& hotKey) override {
        if (active_ && *active_ == hotKey) {
            return true;
        }
        unregisterHotKey();
        xcb_connection_t* connection = x11Connection();
        if (!connection) {
            return false;
        }
        const std::optional<xcb_keycode_t> keycode = keycodeFor(connection, hotKey.keySymbol());
        if (!keycode) {
            return false;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const std::uint16_t mask = x11Modifiers(hotKey.modifiers);
        std::vector<xcb_void_cookie_t> cookies;
        for (const std::uint16_t extra : lockVariants()) {
            cookies.push_back(xcb_grab_key_checked(connection, 1, root, mask | extra, *keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
        bool refused = false;
        for (const auto& cookie : cookies) {
            std::unique_ptr<xcb_generic_error_t, FreeDeleter> error(xcb_request_check(connection, cookie));
            refused = refused || error != nullptr;
        }
        if (refused) {
            for (const std::uint16_t extra : lockVariants()) {
                xcb_ungrab_key(connection, *keycode, root, mask | extra);
            }
            xcb_flush(connection);
            return false;
        }
        active_ = hotKey;
        keycode_ = *keycode;
        mask_ = mask;
        return true;
    }

    void unregisterHotKey() override {
        if (!active_) {
            return;
        }
        if (xcb_connection_t* connection = x11Connection()) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            for (const std::uint16_t extra : lockVariants()) {
                xcb_ungrab_key(connection, keycode_, root, mask_ | extra);
            }
            xcb_flush(connection);
        }
        active_.reset();
    }

    std::optional<NativeHotKey> active() const override { return active_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (!active_ || type != "xcb_generic_event_t") {
            return false;
        }
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS) {
            return false;
        }
        auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
        const std::uint16_t relevant = press->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
        if (press->detail == keycode_ && relevant == mask_ && onPressed) {
            onPressed();
            return true;
        }
        return false;
    }

private:
    static const std::vector<std::uint16_t>& lockVariants() {
        static const std::vector<std::uint16_t> variants = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                            XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
        return variants;
    }

    static std::optional<xcb_keycode_t> keycodeFor(xcb_connection_t* connection, std::uint32_t keysym) {
        if (keysym == 0) {
            return std::nullopt;
        }
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeDeleter> mapping(xcb_get_keyboard_mapping_reply(
            connection,
            xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
            nullptr));
        if (!mapping) {
            return std::nullopt;
        }
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int perCode = mapping->keysyms_per_keycode;
        for (int code = 0; code < count; ++code) {
            for (int level = 0; level < perCode; ++level) {
                if (symbols[code * perCode + level] == keysym) {
                    return static_cast<xcb_keycode_t>(setup->min_keycode + code);
                }
            }
        }
        return std::nullopt;
    }

    std::optional<NativeHotKey> active_;
    xcb_keycode_t keycode_ = 0;
    std::uint16_t mask_ = 0;
};

// The quick search panel until it exists: it holds the shortcut and logs what it is asked.
class PlaceholderQuickSearch final : public QuickSearchPanel {
public:
    PlaceholderQuickSearch() {
        grab_.onPressed = [this] {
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
    GlobalShortcut& registration() override { return grab_; }

private:
    static std::string stamp() {
        const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm parts{};
        ::gmtime_r(&now, &parts);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
        return text;
    }
    X11KeyGrab grab_;
};

// The tray icon with its menu: search, open the workspace, and the shortcut quick search holds.
class TrayStatusItem final : public StatusItem {
public:
    TrayStatusItem(std::function<void()> search, std::function<void()> open,
                   std::function<std::optional<NativeHotKey>()> shortcut)
        : shortcut_(std::move(shortcut)) {
        icon_.setIcon(QIcon(QPixmap::fromImage(applicationIconImage(QSizeF(32, 32)))));
        icon_.setToolTip(QString::fromStdString(applicationName()));
        QAction* searchAction = menu_.addAction(QStringLiteral("Search Sounds…"));
        QObject::connect(searchAction, &QAction::triggered, searchAction, std::move(search));
        QAction* openAction =
            menu_.addAction(QStringLiteral("Open ") + QString::fromStdString(applicationName()));
        QObject::connect(openAction, &QAction::triggered, openAction, open);
        shortcutAction_ = menu_.addAction(QString());
        shortcutAction_->setEnabled(false);
        QObject::connect(&menu_, &QMenu::aboutToShow, &menu_, [this] {
            const auto held = shortcut_();
            shortcutAction_->setText(held ? QStringLiteral("Shortcut: ") + held->shown()
                                          : QStringLiteral("No shortcut"));
        });
        icon_.setContextMenu(&menu_);
        QObject::connect(&icon_, &QSystemTrayIcon::activated, &icon_,
                         [open](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Trigger) {
                                 open();
                             }
                         });
    }
    void setVisible(bool visible) override { icon_.setVisible(visible); }
    bool isVisible() const override { return icon_.isVisible(); }

private:
    std::function<std::optional<NativeHotKey>()> shortcut_;
    QMenu menu_;
    QAction* shortcutAction_ = nullptr;
    QSystemTrayIcon icon_;
};

// Opening at login: the desktop's autostart entry, which starts the program with --login-item.
class AutostartLoginItem final : public LoginItem {
public:
    static std::filesystem::path entryFile() { return xdgConfigHome() / "autostart" / "zav-library.desktop"; }

    bool isEnabled() const override {
        std::ifstream entry(entryFile());
        if (!entry) {
            return false;
        }
        std::ostringstream text;
        text << entry.rdbuf();
        return text.str().find("\nHidden=true") == std::string::npos;
    }

    std::optional<Failure> setEnabled(bool enabled) override {
        const auto& info = mainBundleInfo();
        const auto identifier = info.find("CFBundleIdentifier");
        if (identifier == info.end() || !identifier->is_string() ||
            identifier->get<std::string>() != "com.zavlib.mac") {
            return std::nullopt;
        }
        std::error_code error;
        if (!enabled) {
            std::filesystem::remove(entryFile(), error);
            return error ? std::optional(
                               Failure("Could not turn off opening at login. Check your autostart folder: " +
                                       entryFile().string()))
                         : std::nullopt;
        }
        std::array<char, 4096> program{};
        const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size() - 1);
        const std::string executable = length > 0
                                           ? std::string(program.data(), static_cast<std::size_t>(length))
                                           : std::string("zav-library");
        const std::string text = "[Desktop Entry]\nType=Application\nName=" + applicationName() +
                                 "\nExec=\"" + executable +
                                 "\" --login-item\nIcon=zav-library\nX-GNOME-Autostart-enabled=true\n";
        try {
            std::filesystem::create_directories(entryFile().parent_path());
            writeFileAtomically(entryFile(), text);
        } catch (const std::exception&) {
            return Failure("Could not turn on opening at login. Check your autostart folder: " +
                           entryFile().string());
        }
        return std::nullopt;
    }
};

} // namespace

BackgroundServices makeDesktopBackgroundServices() {
    BackgroundServices services;
    services.makeQuickSearch = [](NativeLibraryModel&) { return std::make_unique<PlaceholderQuickSearch>(); };
    services.makeStatusItem = [](std::function<void()> search, std::function<void()> open,
                                 std::function<std::optional<NativeHotKey>()> shortcut) {
        return std::make_unique<TrayStatusItem>(std::move(search), std::move(open), std::move(shortcut));
    };
    services.loginItem = std::make_shared<AutostartLoginItem>();
    return services;
}

} // namespace zav
