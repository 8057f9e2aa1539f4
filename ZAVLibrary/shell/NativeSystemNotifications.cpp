/*
 * Shows the application's notifications through the D-Bus service org.freedesktop.Notifications.
 * NativeSystemNotifications remembers one id per kind and uses it to replace, withdraw or
 * recognise a notification; FreedesktopNotificationSink turns that into bus calls and hands the
 * service's signals back through callbacks. Whether the service answers is kept in reachable_,
 * which a failed post or the service leaving the bus clears and the next use asks for again. Calls
 * that need an answer block the thread up to a time limit.
 */
#include "shell/NativeSystemNotifications.h"

#include "platform/TestRun.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>

namespace zav {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The limit for one blocking call: a service that hangs holds the thread for two seconds per call.
constexpr int kCallTimeoutMs = 2000;
} // namespace

// ---- The desktop's service ------------------------------------------------------------------------

FreedesktopNotificationSink::FreedesktopNotificationSink(QObject* parent)
    : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is no name to watch: watcher_ stays null and neither `appeared`
    // nor `vanished` is ever run.
    if (bus.isConnected()) {
        watcher_ = std::make_unique<QDBusServiceWatcher>(
            kService, bus, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
        connect(watcher_.get(), &QDBusServiceWatcher::serviceRegistered, this,
                &FreedesktopNotificationSink::onRegistered);
        connect(watcher_.get(), &QDBusServiceWatcher::serviceUnregistered, this,
                &FreedesktopNotificationSink::onUnregistered);
    }
}

FreedesktopNotificationSink::~FreedesktopNotificationSink() = default;

// The callbacks are empty until NativeSystemNotifications sets them and again once it is
// destroyed, so each of these relays tests its callback first.
void FreedesktopNotificationSink::onRegistered(const QString&) {
    if (appeared) {
        appeared();
    }
}

void FreedesktopNotificationSink::onUnregistered(const QString&) {
    if (vanished) {
        vanished();
    }
}

// Makes a real round trip, since only a reply shows that the service answers, and subscribes to
// its signals at the first success.
bool FreedesktopNotificationSink::isReachable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetServerInformation"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return false;
    }
    // Done once per sink. The subscription goes by the service's name and not by one process, so
    // connected_ stays true when the notifier ends and another takes the name.
    if (!connected_) {
        bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(uint, QString)));
        bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(onClosed(uint, uint)));
        connected_ = true;
    }
    return true;
}

// The id returned names this notification in a later replacement, in close() and in the signals. A
// bus error, a timeout or a reply of another type gives none.
std::optional<std::uint32_t> FreedesktopNotificationSink::notify(std::uint32_t replaces, const QString& title,
                                                                 const QString& body, const QString& kind) {
    // The arguments below must keep the order and types of the Notify method: application, id to
    // replace, icon, title, body, actions, hints, expiry. The cast to uint gives the D-Bus type of
    // the id, and -1 leaves the expiry to the service.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    // The kind becomes the last part of the category, so "update" gives "x-zavlib.update".
    hints.insert(QStringLiteral("category"), QStringLiteral("x-zavlib.") + kind);
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("zav-library"));
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    // "default" is the action of a click on the notification's body.
    call << QStringLiteral("ZAV Library") << static_cast<uint>(replaces) << QString() << title << body
         << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hints << -1;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid()) {
        return std::nullopt;
    }
    if (!connected_) {
        (void)isReachable(); // a service found here: its clicks and closings are heard from now on
    }
    return reply.value();
}

// Does not wait for the reply: the caller is not held up, and a failure goes unnoticed.
void FreedesktopNotificationSink::close(std::uint32_t id) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << static_cast<uint>(id);
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

void FreedesktopNotificationSink::onActionInvoked(uint id, const QString& action) {
    if (actionInvoked) {
        actionInvoked(id, action);
    }
}

// The reason is dropped, so an expired, a dismissed and a withdrawn notification are treated
// alike.
void FreedesktopNotificationSink::onClosed(uint id, uint) {
    if (closed) {
        closed(id);
    }
}

// ---- The application's notifications ----------------------------------------------------------------

NativeSystemNotifications::NativeSystemNotifications(std::unique_ptr<NotificationSink> sink, bool usable)
    : sink_(std::move(sink))
    , usable_(usable && sink_ != nullptr) {
    // From here on usable_ implies a sink. When it is false no callback is set and the public
    // methods stop at this flag before they reach sink_, which may be null.
    if (!usable_) {
        return;
    }
    reachable_ = sink_->isReachable();
    // A notifier started after the application (at login, before the desktop's) is used once it is up;
    // one that ended is looked for again at the next asking. Either way the access shown is read again.
    sink_->appeared = [this] {
        reachable_ = sink_->isReachable();
        if (accessChanged) {
            accessChanged();
        }
    };
    sink_->vanished = [this] {
        reachable_ = false;
        shown_.clear(); // its notifications went with it
        if (accessChanged) {
            accessChanged();
        }
    };
    // Whatever action is reported counts as a click, as notify() offers only "default".
    sink_->actionInvoked = [this](std::uint32_t id, const QString&) { clicked(id); };
    // Forgets a notification that left the screen, so that the next one of its kind starts afresh
    // instead of replacing an id that is gone. It returns right after erasing because the iterator
    // is no longer valid.
    sink_->closed = [this](std::uint32_t id) {
        for (auto entry = shown_.begin(); entry != shown_.end(); ++entry) {
            if (entry->second == id) {
                shown_.erase(entry);
                return;
            }
        }
    };
}

// The callbacks capture this object, so they are emptied before its members go.
NativeSystemNotifications::~NativeSystemNotifications() {
    if (sink_) {
        sink_->actionInvoked = nullptr;
        sink_->closed = nullptr;
        sink_->appeared = nullptr;
        sink_->vanished = nullptr;
    }
}

// A test run gets no sink at all, so nothing it posts reaches the desktop.
std::unique_ptr<NativeSystemNotifications> NativeSystemNotifications::forDesktop() {
    if (isTestRun()) {
        return std::make_unique<NativeSystemNotifications>(nullptr, false);
    }
    return std::make_unique<NativeSystemNotifications>(std::make_unique<FreedesktopNotificationSink>(), true);
}

// A "yes" is kept until a post fails or the service vanishes; a "no" is asked again at each call,
// which can block up to the time limit.
bool NativeSystemNotifications::isAvailable() {
    if (usable_ && !reachable_) {
        reachable_ = sink_->isReachable();
    }
    return usable_ && reachable_;
}

// Calls `completion` before it returns. Only `undecided` can change, to `allowed` when the service
// answers; the other states come back as given without asking the service.
void NativeSystemNotifications::requestAccess(Access state, const std::function<void(Access)>& completion) {
    if (completion) {
        completion(state == Access::undecided && isAvailable() ? Access::allowed : state);
    }
}

void NativeSystemNotifications::post(Kind kind, const QString& title, const QString& body) {
    if (!isAvailable()) {
        return;
    }
    const auto found = shown_.find(kind);
    // 0 asks for a new notification. If the first post of a kind gets id 7, the next one of that
    // kind sends 7 and takes its place.
    const std::uint32_t replaces = found == shown_.end() ? 0 : found->second;
    // The length is passed along, so the conversion does not rely on a terminating null.
    const QString name = QString::fromUtf8(DesktopHost::toString(kind).data(),
                                           static_cast<qsizetype>(DesktopHost::toString(kind).size()));
    if (const auto id = sink_->notify(replaces, title, body, name)) {
        shown_[kind] = *id;
    } else {
        reachable_ = false; // the service went: asked again next time
    }
}

void NativeSystemNotifications::remove(Kind kind) {
    if (!usable_) {
        return;
    }
    const auto found = shown_.find(kind);
    if (found == shown_.end()) {
        return;
    }
    // The id is copied and the entry erased before the call, so the closing signal that follows
    // finds nothing left to forget.
    const std::uint32_t id = found->second;
    shown_.erase(found);
    sink_->close(id);
}

// Looks up which kind the id belongs to. The entry stays in shown_, as it is the closing signal
// that removes it. `activate` runs before `openUpdate`, so the application has been brought
// forward by the time the update is opened.
void NativeSystemNotifications::clicked(std::uint32_t id) {
    std::optional<Kind> kind;
    for (const auto& [shownKind, shownID] : shown_) {
        if (shownID == id) {
            kind = shownKind;
        }
    }
    if (!kind) {
        return; // another application's notification: the signal is broadcast
    }
    if (activate) {
        activate();
    }
    if (kind == Kind::update && openUpdate) {
        openUpdate();
    }
}

} // namespace zav
