/*
 * Registers one system-wide key combination and reports its presses through `onPress`, by one of
 * two routes. On an X11 desktop the key is grabbed on the root window and the answer is known when
 * grab() returns. Elsewhere the desktop portal is asked over D-Bus: grab() starts a chain of
 * session, then binding, and the outcome arrives later through `onAnswer`. Both routes undo their
 * registration in release(), which their destructors also call. The factory at the end picks the
 * route and yields null when neither is available.
 */
#include "quicksearch/GlobalShortcutBackends.h"

#include "platform/StoredCallback.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QUuid>
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace zav {
namespace {

// xcb allocates its error replies with malloc, so they have to go back through free() and not
// delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

// Null without an application object or when Qt runs on another platform than X11. Asking anew
// each time also lets release() notice that the display has gone.
xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The X11 modifier mask of the four bits; Command is the Super key (Mod4), Option is Alt (Mod1).
std::uint16_t x11Modifiers(std::uint32_t modifiers) {
    // Command with Shift, for example, gives 0x40 | 0x01 = 0x41.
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

// Caps Lock and Num Lock count as modifiers to X11, so each combination is grabbed four times.
constexpr std::uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                           XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// A passive grab of one key on the root window. A grab another client holds answers BadAccess, which is
// the refusal. Presses arrive through Qt's native event filter on the main thread.
class X11GlobalShortcut final : public GlobalShortcutBackend, public QAbstractNativeEventFilter {
public:
    // The iterator starts at the first screen, so the grab is made on that screen's root window.
    explicit X11GlobalShortcut(xcb_connection_t* connection)
        : connection_(connection)
        , root_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~X11GlobalShortcut() override {
        // Ungrabs while the members are still alive; the filter is then removed so that Qt doesn't
        // call into a destroyed object.
        release();
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->removeNativeEventFilter(this);
        }
    }

    Grant grab(const NativeHotKey& hotKey) override {
        const auto evdev = hotKey.evdevCode();
        if (!evdev) {
            return Grant::refused;
        }
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        // X11 keycodes are the kernel's evdev codes shifted by 8: the space bar is 57 in evdev and
        // 65 here.
        const std::uint32_t keycode = *evdev + 8;
        // The server's range lies within 8 bits, so passing this test also means the cast below
        // loses nothing.
        if (keycode < setup->min_keycode || keycode > setup->max_keycode) {
            return Grant::refused;
        }
        keycode_ = static_cast<xcb_keycode_t>(keycode);
        mask_ = x11Modifiers(hotKey.modifiers);
        // All four requests are sent before the first reply is awaited. The checked form ties each
        // error to its own cookie; with the unchecked form a refusal would turn up in the event
        // queue instead.
        std::vector<xcb_void_cookie_t> cookies;
        for (const std::uint16_t extra : kLockVariants) {
            cookies.push_back(xcb_grab_key_checked(connection_, 1, root_, mask_ | extra, keycode_,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
        // Set before the replies are read because a refusal can be partial: if one lock variant is
        // taken and three succeed, release() must still give those three back.
        held_ = true;
        bool refused = false;
        for (const xcb_void_cookie_t& cookie : cookies) {
            // Every cookie is checked even after a refusal, so each error is collected and freed.
            // Null means that the grab succeeded.
            std::unique_ptr<xcb_generic_error_t, FreeDeleter> error(xcb_request_check(connection_, cookie));
            refused = refused || error != nullptr;
        }
        return refused ? Grant::refused : Grant::granted;
    }

    void release() override {
        if (!held_) {
            return;
        }
        // Cleared first, so a second release() does nothing and the event filter stops matching.
        held_ = false;
        if (x11Connection() != connection_) {
            return; // the display is gone with the application
        }
        for (const std::uint16_t extra : kLockVariants) {
            xcb_ungrab_key(connection_, keycode_, root_, mask_ | extra);
        }
        // Ungrab requests wait in xcb's output buffer, and nothing here waits for a reply that
        // would push them out. Without the flush the key could stay taken for a while.
        xcb_flush(connection_);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (!held_ || type != "xcb_generic_event_t") {
            return false;
        }
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client. Masking it off makes 0x82 read as 2,
        // a key press.
        const std::uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_KEY_RELEASE) {
            auto* release = reinterpret_cast<xcb_key_release_event_t*>(event);
            if (release->detail == keycode_) {
                // Noted for the press that may follow. The release itself is passed on, as are all
                // events that aren't our combination.
                lastRelease_ = release->time;
            }
            return false;
        }
        if (kind != XCB_KEY_PRESS) {
            return false;
        }
        auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
        // Drops the lock and mouse button bits before comparing. With Caps Lock (0x02), Num Lock
        // (0x10) and Super (0x40) down the state is 0x52, and 0x40 remains to match a grab of
        // Super alone.
        const std::uint16_t relevant =
            press->state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
        // The event window is ours rather than the root when one of our windows has the focus.
        if (press->detail != keycode_ || relevant != mask_) {
            return false;
        }
        // A held key repeats as a release and a press at the same moment: one press per stroke.
        if (onPress && press->time != lastRelease_) {
            // A release at time 5000 followed by a press at 5000 is a repeat and is skipped; a
            // press at 5120 counts as a new stroke.
            onPress();
        }
        // Repeats are consumed too, so Qt doesn't deliver the shortcut as ordinary typing to a
        // focused window.
        return true;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_keycode_t keycode_ = 0;
    std::uint16_t mask_ = 0;
    // Server time of the latest release of the grabbed key, compared with the next press to tell a
    // repeat from a stroke.
    xcb_timestamp_t lastRelease_ = 0;
    bool held_ = false;
};

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kShortcutId = QStringLiteral("quick-search");

// One entry of the shortcut list in BindShortcuts: an id and a map of properties. The two
// operators below must write and read the fields in this same order, since D-Bus structures carry
// no field names.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace
} // namespace zav

// The macro specializes a Qt template, so it has to stand at global scope, which is why the
// namespace closes and opens again around it. It must also come before the types are used in a
// QVariant or registered with D-Bus.
Q_DECLARE_METATYPE(zav::PortalShortcut)
Q_DECLARE_METATYPE(QList<zav::PortalShortcut>)

namespace zav {
namespace {

// The portal's global shortcuts: a session, one shortcut bound in it, and the portal's Activated
// signal. Creating the session and binding are requests the portal answers later with a Response
// signal (the desktop may ask the person first), so `grab` answers `asked`.
class PortalGlobalShortcut final : public QObject, public GlobalShortcutBackend {
    Q_OBJECT

public:
    explicit PortalGlobalShortcut(QDBusConnection bus)
        : bus_(std::move(bus)) {
        // Both the entry and its list need registering, or Qt cannot marshal the list argument of
        // BindShortcuts.
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        // Subscribed once for the object's lifetime. Until a session exists activated() ignores
        // the signal, so binding needs no further subscription.
        bus_.connect(kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("Activated"), this,
                     SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    }
    ~PortalGlobalShortcut() override { release(); }

    // Starts the chain and returns at once: CreateSession is answered in sessionCreated(), which
    // sends BindShortcuts, which is answered in shortcutsBound(). A combination the portal has no
    // name for is refused before anything is sent.
    Grant grab(const NativeHotKey& hotKey) override {
        const QString trigger = portalTrigger(hotKey);
        if (trigger.isEmpty()) {
            return Grant::refused;
        }
        // Kept because the trigger isn't needed until the session exists, one reply later.
        trigger_ = trigger;
        const QString token = newToken();
        QVariantMap options;
        options.insert(QStringLiteral("handle_token"), token);
        // A second token, separate from the request's: this one names the session object, the
        // other the request object that carries the reply.
        options.insert(QStringLiteral("session_handle_token"), newToken());
        expectResponse(token, "sessionCreated(uint,QVariantMap)");
        QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kShortcutsInterface,
                                                           QStringLiteral("CreateSession"));
        call << options;
        // False means that the message could not be sent, so no Response would ever come and the
        // refusal is given directly.
        if (!bus_.send(call)) {
            return Grant::refused;
        }
        return Grant::asked;
    }

    void release() override {
        // Unsubscribing first keeps a reply still under way from continuing the chain after the
        // release.
        dropRequest();
        if (!session_.isEmpty()) {
            // Closing the session is what removes the shortcut, since the binding lives inside it.
            // No reply is awaited.
            bus_.send(QDBusMessage::createMethodCall(kPortalService, session_,
                                                     QStringLiteral("org.freedesktop.portal.Session"),
                                                     QStringLiteral("Close")));
            session_.clear();
        }
    }

private slots:
    void sessionCreated(uint response, const QVariantMap& results) {
        // The old subscription must go before expectResponse() overwrites `request_`, or its path
        // would be lost and it could not be disconnected.
        dropRequest();
        const QString session = results.value(QStringLiteral("session_handle")).toString();
        // Response 0 is success; other values mean that the request was cancelled or ended in
        // another way.
        if (response != 0 || session.isEmpty()) {
            answer(false);
            return;
        }
        // Stored before binding, so release() can close the session even if the binding is
        // refused.
        session_ = session;
        PortalShortcut shortcut{kShortcutId, {}};
        shortcut.properties.insert(QStringLiteral("description"), QStringLiteral("Open quick search"));
        // A preference: the desktop may assign another combination, and presses are therefore
        // recognized by the shortcut's id and not by its keys.
        shortcut.properties.insert(QStringLiteral("preferred_trigger"), trigger_);
        const QString token = newToken();
        QVariantMap options;
        options.insert(QStringLiteral("handle_token"), token);
        expectResponse(token, "shortcutsBound(uint,QVariantMap)");
        QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kShortcutsInterface,
                                                           QStringLiteral("BindShortcuts"));
        // The handle arrives as a string but the call takes an object path, hence the wrapping.
        // The empty string is the parent window identifier, passed when there is no window to
        // attach a dialog to.
        call << QVariant::fromValue(QDBusObjectPath(session_))
             << QVariant::fromValue(QList<PortalShortcut>{shortcut}) << QString() << options;
        if (!bus_.send(call)) {
            answer(false);
        }
    }

    void shortcutsBound(uint response, const QVariantMap& results) {
        dropRequest();
        // Needs both a success code and the list of bound shortcuts in the reply.
        answer(response == 0 && results.contains(QStringLiteral("shortcuts")));
    }

    void activated(const QDBusObjectPath& session, const QString& id, qulonglong, const QVariantMap&) {
        // The subscription covers the portal object as a whole, so the session and the id are both
        // compared. After release() `session_` is empty and nothing passes.
        if (!session_.isEmpty() && session.path() == session_ && id == kShortcutId && onPress) {
            onPress();
        }
    }

private:
    // Id128 writes the UUID as bare hexadecimal digits. Braces or hyphens would not be allowed in
    // the object path the token becomes part of.
    static QString newToken() { return QStringLiteral("zav") + QUuid::createUuid().toString(QUuid::Id128); }

    // The request object the portal answers on: /org/freedesktop/portal/desktop/request/SENDER/TOKEN,
    // subscribed before the call so the answer cannot come first.
    void expectResponse(const QString& token, const char* slot) {
        // The unique bus name :1.42 loses its colon and becomes 1_42, because a path element may
        // not contain dots.
        QString sender = bus_.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        request_ = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
        // The leading "1" is what Qt's SLOT() macro puts before a signature; it is added by hand
        // because the slot differs per request. The text is kept, as disconnecting needs the same
        // path and slot again.
        requestSlot_ = QByteArray("1") + slot;
        bus_.connect(kPortalService, request_, kRequestInterface, QStringLiteral("Response"), this,
                     requestSlot_.constData());
    }

    void dropRequest() {
        if (!request_.isEmpty()) {
            bus_.disconnect(kPortalService, request_, kRequestInterface, QStringLiteral("Response"), this,
                            requestSlot_.constData());
            request_.clear();
        }
    }

    // Settles a grab that returned `asked`: true once the shortcut is bound, false when the
    // session or the binding failed.
    void answer(bool granted) {
        callStored(onAnswer, granted);
    }

    QDBusConnection bus_;
    // Object path of the open session, empty before the portal has granted one and after
    // release().
    QString session_;
    QString trigger_;
    // Path of the one request being waited for, empty when there is none.
    QString request_;
    QByteArray requestSlot_;
};

} // namespace

bool isX11Desktop() {
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11Connection()) {
        return false;
    }
    // The xcb platform alone proves little, since Qt can run through XWayland in a Wayland
    // session. A root window grab there misses keys typed into native Wayland windows, so either
    // sign of Wayland rules this route out.
    return qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
           qEnvironmentVariable("XDG_SESSION_TYPE") != QLatin1String("wayland");
}

std::unique_ptr<GlobalShortcutBackend> makeX11GlobalShortcut() {
    xcb_connection_t* connection = x11Connection();
    if (!connection) {
        return nullptr;
    }
    return std::make_unique<X11GlobalShortcut>(connection);
}

std::unique_ptr<GlobalShortcutBackend> makePortalGlobalShortcut() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return nullptr;
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << kShortcutsInterface << QStringLiteral("version");
    // Reading the version serves as a probe for the interface, and the number itself is not used.
    // The call blocks the calling thread for up to 1.5 seconds; an error or a timeout both count
    // as no portal.
    const QDBusMessage reply = bus.call(ask, QDBus::Block, 1500);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return nullptr;
    }
    return std::make_unique<PortalGlobalShortcut>(bus);
}

// Writes the combination as modifiers and a key joined by plus signs. Key code 49 with Control and
// Option gives "CTRL+ALT+space"; a key named "K" with Command gives "LOGO+k". An empty result
// means that the key cannot be named, and grab() refuses it.
QString portalTrigger(const NativeHotKey& hotKey) {
    // The portal's triggers name keys by their XKB key symbol names.
    static const std::vector<std::pair<std::uint32_t, const char*>> names = {
        {49, "space"},  {36, "Return"}, {48, "Tab"},  {51, "BackSpace"}, {117, "Delete"}, {53, "Escape"},
        {123, "Left"},  {124, "Right"}, {126, "Up"},  {125, "Down"},     {115, "Home"},   {119, "End"},
        {116, "Prior"}, {121, "Next"},  {122, "F1"},  {120, "F2"},       {99, "F3"},      {118, "F4"},
        {96, "F5"},     {97, "F6"},     {98, "F7"},   {100, "F8"},       {101, "F9"},     {109, "F10"},
        {103, "F11"},   {111, "F12"},   {105, "F13"}, {107, "F14"},      {113, "F15"},    {106, "F16"},
        {64, "F17"},    {79, "F18"},    {80, "F19"},  {90, "F20"},
    };
    QString key;
    for (const auto& [code, name] : names) {
        if (code == hotKey.keyCode) {
            key = QString::fromLatin1(name);
        }
    }
    if (key.isEmpty()) {
        const QString typed = QString::fromStdString(hotKey.keyName());
        // Keys outside the table are taken by their own name when it is a single character; a
        // longer or empty name has no known symbol here.
        if (typed.size() != 1) {
            return {};
        }
        // Lower case because the symbols "k" and "K" differ, and Shift is already written as a
        // modifier of its own.
        key = typed.toLower();
    }
    QString trigger;
    if (hotKey.modifiers & NativeHotKey::kControl) {
        trigger += QStringLiteral("CTRL+");
    }
    if (hotKey.modifiers & NativeHotKey::kOption) {
        trigger += QStringLiteral("ALT+");
    }
    if (hotKey.modifiers & NativeHotKey::kShift) {
        trigger += QStringLiteral("SHIFT+");
    }
    if (hotKey.modifiers & NativeHotKey::kCommand) {
        trigger += QStringLiteral("LOGO+");
    }
    return trigger + key;
}

// Prefers the direct grab on X11 and falls through to the portal if no connection is found. The
// result can be null, so it has to be tested before use.
std::unique_ptr<GlobalShortcutBackend> makeGlobalShortcutBackend() {
    if (isX11Desktop()) {
        if (auto x11 = makeX11GlobalShortcut()) {
            return x11;
        }
    }
    return makePortalGlobalShortcut();
}

} // namespace zav

#include "GlobalShortcutBackends.moc"
