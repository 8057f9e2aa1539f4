#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zav {

// What the library model needs from the desktop it runs on. The application shell implements it on Qt;
// tests give a fake. The model never reaches a window or a widget any other way.
//
// Every call is made on the main thread and returns without waiting for the user, except `showAlert`.
// None of them throws: a desktop that cannot do something does nothing (no notification without a
// notification service, no text on a pasteboard that cannot be reached).
class DesktopHost {
public:
    // The kind of a system notification; its text ("update", "directDrop") is the notification's thread
    // and request identifier, so a newer one of the same kind replaces the older.
    enum class NotificationKind { update, directDrop };
    static std::string_view toString(NotificationKind kind) {
        return kind == NotificationKind::update ? "update" : "directDrop";
    }

    // The application the user works in now.
    struct FrontmostApplication {
        std::string name;
        bool isFileManager = false; // the desktop's file manager (where dropped files land as copies)
        bool isThisApplication = false;
    };

    // A point in global screen coordinates, in logical pixels, y growing downwards.
    struct ScreenPoint {
        double x = 0;
        double y = 0;
    };

    virtual ~DesktopHost() = default;

    // Whether one of our windows has the user's focus.
    virtual bool isApplicationActive() const = 0;

    // Shows an alert with the title, the text and one "OK" button, in front of our window, and returns
    // when the user dismissed it. It runs a nested event loop: posted main-queue work and timers run
    // meanwhile, so callers hold no reference into model containers across it.
    virtual void showAlert(const std::string& title, const std::string& text) = 0;

    // Posts a notification of the desktop's notification service with its default sound. Delivered only
    // when the user allows notifications; failures are ignored.
    virtual void postSystemNotification(NotificationKind kind, const std::string& title,
                                        const std::string& body) = 0;

    // Replaces the clipboard's content with plain text.
    virtual void setPasteboardText(const std::string& text) = 0;

    // The frontmost application, or none when the desktop does not tell.
    virtual std::optional<FrontmostApplication> frontmostApplication() const = 0;

    // Whether a visible window of ours contains the point (a drag that ends there did not leave us).
    virtual bool visibleWindowContains(ScreenPoint point) const = 0;
};

} // namespace zav
