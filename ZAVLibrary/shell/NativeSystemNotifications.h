#pragma once

#include "model/DesktopHost.h"

#include <QObject>
#include <QString>

class QDBusServiceWatcher;

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// The desktop's notification service and the application's use of it: at most one notification per
// kind on screen (a newer one replaces it), withdrawing a kind, the permission state the settings page
// shows, and a click that brings the application forward. Main thread only.
namespace zav {

// The notification service itself; the real one is org.freedesktop.Notifications on the session bus,
// tests give a fake.
class NotificationSink {
public:
    virtual ~NotificationSink() = default;

    // Whether the service answers now (asked when the notifications are made, and again whenever one is
    // to be shown while it did not).
    virtual bool isReachable() = 0;
    // Shows a notification, replacing the one with id `replaces` (0: none); its id, none on failure.
    virtual std::optional<std::uint32_t> notify(std::uint32_t replaces, const QString& title,
                                                const QString& body, const QString& kind) = 0;
    virtual void close(std::uint32_t id) = 0;

    // Set by the notifications: the service reports a click (an action of a notification) or a closing,
    // or a service took its name on the bus (a notifier started after the application), or gave it up
    // (the notifier ended).
    std::function<void(std::uint32_t id, const QString& action)> actionInvoked;
    std::function<void(std::uint32_t id)> closed;
    std::function<void()> appeared;
    std::function<void()> vanished;
};

// org.freedesktop.Notifications over QtDBus; without a session bus it is unreachable and does nothing. It
// watches the service's name on the bus, so that a notifier started later is found.
class FreedesktopNotificationSink final : public QObject, public NotificationSink {
    Q_OBJECT

public:
    explicit FreedesktopNotificationSink(QObject* parent = nullptr);
    ~FreedesktopNotificationSink() override;

    bool isReachable() override;
    std::optional<std::uint32_t> notify(std::uint32_t replaces, const QString& title, const QString& body,
                                        const QString& kind) override;
    void close(std::uint32_t id) override;

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);
    void onRegistered(const QString& service);
    void onUnregistered(const QString& service);

private:
    bool connected_ = false;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
};

class NativeSystemNotifications {
public:
    using Kind = DesktopHost::NotificationKind;

    // The permission state as the settings page shows it.
    enum class Access { unavailable, undecided, allowed, denied };

    // `usable`: whether notifications are used in this copy at all.
    NativeSystemNotifications(std::unique_ptr<NotificationSink> sink, bool usable);
    ~NativeSystemNotifications();

    // The desktop's service, used when the process is not a test run, whenever it answers.
    static std::unique_ptr<NativeSystemNotifications> forDesktop();

    // Usable and the service answers; a service that did not is asked again (it may have started since).
    bool isAvailable();
    // `allowed` when available (the desktop asks no permission of its own), else `unavailable`.
    Access access() { return isAvailable() ? Access::allowed : Access::unavailable; }
    // The settings page's button: answers the state at once (the desktop keeps no permission to ask for).
    void requestAccess(Access state, const std::function<void(Access)>& completion);

    // Shows a notification of `kind`, replacing the one of the same kind still on screen.
    void post(Kind kind, const QString& title, const QString& body);
    // Withdraws the notification of `kind` on screen; other kinds stay.
    void remove(Kind kind);

    // Run when the user clicks a notification: `activate` always, then `openUpdate` for "update".
    std::function<void()> activate;
    std::function<void()> openUpdate;
    // Run when a notifier started or ended, so that what shows the access reads it again.
    std::function<void()> accessChanged;

private:
    void clicked(std::uint32_t id);

    std::unique_ptr<NotificationSink> sink_;
    bool usable_ = false;
    bool reachable_ = false; // the service answered at the last asking
    std::map<Kind, std::uint32_t> shown_;
};

} // namespace zav
