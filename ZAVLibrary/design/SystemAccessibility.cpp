/*
 * Holds one record of the desktop's accessibility and appearance preferences and announces when it
 * changes. Values come over the session bus from two sources, the settings portal and the
 * accessibility bus, each read once with blocking calls and then followed through its change
 * signal. Initial reads and later signals pass through the same apply methods, which end in
 * setSettings, the one place that stores the record and emits. For the screen reader, an answer
 * from the accessibility bus outranks the portal's.
 */
#include "design/SystemAccessibility.h"

#include "platform/TestRun.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPointer>

#include <array>
#include <utility>

namespace zav {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The keys followed, as namespace and key of the portal's settings.
const QString kA11yService = QStringLiteral("org.a11y.Bus");
const QString kA11yPath = QStringLiteral("/org/a11y/bus");
const QString kA11yStatus = QStringLiteral("org.a11y.Status");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Some preferences appear under more than one key. readDesktopSettings applies the answers in this
// order, so the last one that answers decides: a portal color-scheme of 1 followed by a GNOME
// value other than prefer-dark leaves prefersDark false. A key added here also needs a branch in
// applyDesktopSetting, or its value is dropped.
const std::array<std::pair<const char*, const char*>, 7> kFollowedKeys{{
    {"org.freedesktop.appearance", "color-scheme"},
    {"org.freedesktop.appearance", "contrast"},
    {"org.gnome.desktop.interface", "color-scheme"},
    {"org.gnome.desktop.interface", "enable-animations"},
    {"org.gnome.desktop.a11y.interface", "high-contrast"},
    {"org.kde.kdeglobals.KDE", "AnimationDurationFactor"},
    {"org.gnome.desktop.a11y.applications", "screen-reader-enabled"},
}};

// Older portals wrap the value of Read in a second variant.
QVariant unwrap(QVariant value) {
    // Loops because the depth varies: a plain value passes through untouched, and a 1 wrapped
    // twice comes out as 1. The exact type test ends the loop at the first value that is not a
    // D-Bus variant.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

} // namespace

SystemAccessibility& SystemAccessibility::shared() {
    // The QPointer turns null when the application object deletes its child, which is what lets
    // the next call notice.
    static QPointer<SystemAccessibility> instance;
    if (instance.isNull()) {
        // Parented to the application object so it goes with it; a later call after that makes a new one.
        instance = new SystemAccessibility(QCoreApplication::instance());
        // Reads happen only when the instance is made, so the first call should come after the
        // application object exists. Test runs keep the default settings and do not wait on the
        // bus.
        if (!isTestRun() && QCoreApplication::instance() != nullptr) {
            instance->readDesktopSettings();
            instance->readAccessibilityBus();
        }
    }
    return *instance;
}

SystemAccessibility::SystemAccessibility(QObject* parent)
    : QObject(parent) {}

// Stores before emitting, so a slot connected to changed already sees the new values. Equal
// settings return early, which keeps repeated desktop signals from causing needless updates.
void SystemAccessibility::setSettings(const Settings& settings) {
    if (settings == settings_) {
        return;
    }
    settings_ = settings;
    emit changed();
}

// Like the other single setters, changes one field in a copy and passes the whole record on, so
// the comparison and the signal stay in setSettings.
void SystemAccessibility::setPrefersDark(bool on) {
    Settings next = settings_;
    next.prefersDark = on;
    setSettings(next);
}

void SystemAccessibility::setIncreaseContrast(bool on) {
    Settings next = settings_;
    next.increaseContrast = on;
    setSettings(next);
}

void SystemAccessibility::setReduceMotion(bool on) {
    Settings next = settings_;
    next.reduceMotion = on;
    setSettings(next);
}

void SystemAccessibility::setReduceTransparency(bool on) {
    Settings next = settings_;
    next.reduceTransparency = on;
    setSettings(next);
}

void SystemAccessibility::setFullKeyboardAccess(bool on) {
    Settings next = settings_;
    next.fullKeyboardAccess = on;
    setSettings(next);
}

void SystemAccessibility::setScreenReaderRunning(bool on) {
    Settings next = settings_;
    next.screenReaderRunning = on;
    setSettings(next);
}

void SystemAccessibility::applyAccessibilityBusState(bool screenReaderEnabled) {
    // Set even when the value itself is unchanged: from the first answer on, applyDesktopSetting
    // ignores the portal's screen reader key.
    busAnswered_ = true;
    setScreenReaderRunning(screenReaderEnabled);
}

// The result tells whether the key is one that is followed, not whether a setting changed.
bool SystemAccessibility::applyDesktopSetting(const QString& group, const QString& key,
                                              const QVariant& wrapped) {
    const QVariant value = unwrap(wrapped);
    Settings next = settings_;
    if (group == u"org.freedesktop.appearance" && key == u"color-scheme") {
        // A value that does not convert to a number reads as 0, which is no preference.
        next.prefersDark = value.toUInt() == 1; // 0: no preference, 1: dark, 2: light
    } else if (group == u"org.freedesktop.appearance" && key == u"contrast") {
        next.increaseContrast = value.toUInt() == 1; // 0: no preference, 1: higher contrast
    } else if (group == u"org.gnome.desktop.interface" && key == u"color-scheme") {
        next.prefersDark = value.toString() == u"prefer-dark";
    } else if (group == u"org.gnome.desktop.interface" && key == u"enable-animations") {
        // The desktop says whether animations are on, the record whether motion is reduced, hence
        // the negation.
        next.reduceMotion = !value.toBool();
    } else if (group == u"org.gnome.desktop.a11y.interface" && key == u"high-contrast") {
        next.increaseContrast = value.toBool();
    } else if (group == u"org.kde.kdeglobals.KDE" && key == u"AnimationDurationFactor") {
        // The factor scales animation durations: 0 means none and reduces motion, while 0.5 only
        // shortens them and does not.
        next.reduceMotion = value.toDouble() <= 0.0;
    } else if (group == u"org.gnome.desktop.a11y.applications" && key == u"screen-reader-enabled") {
        // Still reports true, since the key is known and only its value is outranked.
        if (busAnswered_) {
            return true;
        }
        next.screenReaderRunning = value.toBool();
    } else {
        return false;
    }
    setSettings(next);
    return true;
}

// Returns true when at least one key was answered. Blocks the calling thread while it waits.
bool SystemAccessibility::readDesktopSettings() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    // A portal that is not running yet may be started by the bus; give that one longer call.
    const bool running = bus.interface() != nullptr && bus.interface()->isServiceRegistered(kPortalService);
    bool answered = false;
    for (const auto& [group, key] : kFollowedKeys) {
        QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                           QStringLiteral("Read"));
        call << QString::fromLatin1(group) << QString::fromLatin1(key);
        // The timeout is in milliseconds. The long wait applies only until the first answer, which
        // proves the portal is up.
        const QDBusMessage reply = bus.call(call, QDBus::Block, running || answered ? 250 : 1000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            answered = true;
            applyDesktopSetting(QString::fromLatin1(group), QString::fromLatin1(key),
                                reply.arguments().first());
        } else if (reply.errorName() == u"org.freedesktop.DBus.Error.ServiceUnknown" ||
                   reply.errorName() == u"org.freedesktop.DBus.Error.NoReply") {
            // A call that times out also reports NoReply, so a portal that hangs costs one wait
            // instead of one for each key.
            break;
        }
        // Any other error (an unknown key on this desktop) only skips that key.
    }
    // The flag keeps a repeated read from connecting twice, which would deliver each signal twice.
    // A failed connect leaves it false, so a later read tries again.
    if (answered && !subscribed_) {
        // SLOT matches by text at run time: renaming the slot or changing its parameter types
        // still compiles but breaks the connection. The same holds for accessibilityBusChanged.
        subscribed_ =
            bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"),
                        this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    }
    return answered;
}

bool SystemAccessibility::readAccessibilityBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Unlike the portal, this service is asked only when already registered. On any failure
    // busAnswered_ is left alone, so a screen reader value from the portal stays in force.
    if (!bus.isConnected() || bus.interface() == nullptr ||
        !bus.interface()->isServiceRegistered(kA11yService)) {
        return false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kA11yService, kA11yPath, kPropertiesInterface, QStringLiteral("Get"));
    call << kA11yStatus << QStringLiteral("ScreenReaderEnabled");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 250);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    applyAccessibilityBusState(unwrap(reply.arguments().first()).toBool());
    if (!busSubscribed_) {
        busSubscribed_ = bus.connect(kA11yService, kA11yPath, kPropertiesInterface,
                                     QStringLiteral("PropertiesChanged"), this,
                                     SLOT(accessibilityBusChanged(QString, QVariantMap, QStringList)));
    }
    return true;
}

void SystemAccessibility::accessibilityBusChanged(const QString& interface, const QVariantMap& changed,
                                                  const QStringList&) {
    // PropertiesChanged is shared by all interfaces of the object, so those of other interfaces
    // are passed over.
    if (interface != kA11yStatus) {
        return;
    }
    // The map holds just the properties that changed; without this entry the last known state
    // stands.
    if (const auto found = changed.find(QStringLiteral("ScreenReaderEnabled")); found != changed.end()) {
        applyAccessibilityBusState(unwrap(found.value()).toBool());
    }
}

void SystemAccessibility::portalSettingChanged(const QString& group, const QString& key,
                                               const QDBusVariant& value) {
    // The result is ignored because the portal also announces settings that are not followed here.
    applyDesktopSetting(group, key, value.variant());
}

} // namespace zav
