#pragma once

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>

// Every mouse button press on an X11 server, whichever program's window it lands in: XInput2 raw button
// presses selected on the root window over Qt's own connection. Raw events carry no position; the
// owner asks where the pointer is. Main thread only.
namespace zav {

class X11RawPresses final : public QAbstractNativeEventFilter {
public:
    // Nothing is watched when the application does not run on an X11 server with XInput2.
    explicit X11RawPresses(std::function<void()> pressed);
    ~X11RawPresses() override;
    X11RawPresses(const X11RawPresses&) = delete;
    X11RawPresses& operator=(const X11RawPresses&) = delete;

    bool isAvailable() const { return connection_ != nullptr; }
    // Starts or stops the selection on the root window; harmless when not available.
    void setWatching(bool watching);
    bool isWatching() const { return watching_; }

    // Whether a raw event of the server is a raw button press of the input extension whose major
    // opcode is `extensionOpcode`; wheel steps (buttons 4 to 7) are not presses.
    static bool isRawButtonPress(const void* event, std::uint8_t extensionOpcode);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void select(bool watching);

    std::function<void()> pressed_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    std::uint8_t opcode_ = 0;
    bool watching_ = false;
};

} // namespace zav
