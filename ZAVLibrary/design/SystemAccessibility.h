#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QDBusVariant;

namespace zav {

// The desktop's appearance and accessibility settings that the interface follows: dark appearance,
// increased contrast, reduced motion, reduced transparency and whether a screen reader runs.
//
// Read once from the XDG desktop portal (org.freedesktop.portal.Settings: the freedesktop appearance
// keys, GNOME's interface and screen-reader keys, KDE's animation factor) when the shared instance is
// made, then kept up to date from the portal's SettingChanged signal. Whether a screen reader runs is
// asked first of the accessibility bus (org.a11y.Status ScreenReaderEnabled, followed through its
// PropertiesChanged signal); the desktop's setting counts only where that bus does not answer. Any
// accessibility client on the bus is not a screen reader. Without a session bus or a portal every
// setting stays off: light, full contrast, motion on, transparency on, no screen reader. A test run never
// reads the desktop, so tests start from those defaults and change them with the setters. Main thread
// only.
class SystemAccessibility : public QObject {
    Q_OBJECT

public:
    struct Settings {
        bool prefersDark = false;
        bool increaseContrast = false;
        bool reduceMotion = false;
        bool reduceTransparency = false;
        // Tab reaches every control, not only text fields and lists. Linux desktops have no such switch
        // (Tab always reaches every control), so it is on unless a test turns it off.
        bool fullKeyboardAccess = true;
        bool screenReaderRunning = false;

        friend bool operator==(const Settings&, const Settings&) = default;
    };

    // The process-wide instance, made on first use (owned by the application object when there is one).
    static SystemAccessibility& shared();

    explicit SystemAccessibility(QObject* parent = nullptr);

    const Settings& settings() const { return settings_; }
    bool prefersDark() const { return settings_.prefersDark; }
    bool increaseContrast() const { return settings_.increaseContrast; }
    bool reduceMotion() const { return settings_.reduceMotion; }
    bool reduceTransparency() const { return settings_.reduceTransparency; }
    bool fullKeyboardAccess() const { return settings_.fullKeyboardAccess; }
    bool screenReaderRunning() const { return settings_.screenReaderRunning; }

    // For tests and for the shell: replace the settings; `changed` follows when anything differs.
    void setSettings(const Settings& settings);
    void setPrefersDark(bool on);
    void setIncreaseContrast(bool on);
    void setReduceMotion(bool on);
    void setReduceTransparency(bool on);
    void setFullKeyboardAccess(bool on);
    void setScreenReaderRunning(bool on);

    // Takes one setting as the portal reports it (namespace, key, value; a value wrapped in a D-Bus
    // variant is unwrapped). Returns false for a key this class does not follow, which changes nothing.
    bool applyDesktopSetting(const QString& group, const QString& key, const QVariant& value);

    // Takes the accessibility bus's ScreenReaderEnabled; from then on the desktop's own screen-reader
    // setting is ignored, since the bus is the one that knows.
    void applyAccessibilityBusState(bool screenReaderEnabled);

    // Reads every followed key from the portal now and subscribes to its changes; false when no portal
    // answered. The shared instance does this itself outside test runs.
    bool readDesktopSettings();
    // Asks the accessibility bus whether a screen reader runs and follows its changes; false when the
    // bus did not answer (the desktop's setting then stands).
    bool readAccessibilityBus();

signals:
    void changed();

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
    void accessibilityBusChanged(const QString& interface, const QVariantMap& changed,
                                 const QStringList& invalidated);

private:
    Settings settings_;
    bool subscribed_ = false;
    bool busAnswered_ = false;
    bool busSubscribed_ = false;
};

} // namespace zav
