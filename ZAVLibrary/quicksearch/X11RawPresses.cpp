#include "quicksearch/X11RawPresses.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xinput.h>

#include <utility>

namespace zav {
namespace {

// The selection for the root window: raw button presses of every master pointer. Qt keeps its own
// selection on the root for all devices, which this one does not replace.
struct RootMask {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
};

} // namespace

X11RawPresses::X11RawPresses(std::function<void()> pressed)
    : pressed_(std::move(pressed)) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (extension == nullptr || !extension->present || screens.rem == 0) {
        return;
    }
    connection_ = connection;
    root_ = screens.data->root;
    opcode_ = extension->major_opcode;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11RawPresses::~X11RawPresses() {
    // The connection belongs to the application: without it there is nothing left to undo.
    if (connection_ && QCoreApplication::instance()) {
        setWatching(false);
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

void X11RawPresses::setWatching(bool watching) {
    if (!connection_ || watching == watching_) {
        return;
    }
    select(watching);
    watching_ = watching;
}

void X11RawPresses::select(bool watching) {
    RootMask mask{};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.mask = watching ? XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS : 0;
    xcb_input_xi_select_events(connection_, root_, 1, &mask.head);
    xcb_flush(connection_);
}

bool X11RawPresses::isRawButtonPress(const void* event, std::uint8_t extensionOpcode) {
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    if ((generic->response_type & 0x7F) != XCB_GE_GENERIC) {
        return false;
    }
    const auto* ge = static_cast<const xcb_ge_generic_event_t*>(event);
    if (ge->extension != extensionOpcode || ge->event_type != XCB_INPUT_RAW_BUTTON_PRESS) {
        return false;
    }
    const auto* press = static_cast<const xcb_input_raw_button_press_event_t*>(event);
    // Buttons 4 to 7 are the wheel's steps.
    return press->detail < 4 || press->detail > 7;
}

bool X11RawPresses::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (watching_ && eventType == "xcb_generic_event_t" && isRawButtonPress(message, opcode_) && pressed_) {
        pressed_();
    }
    // Qt never asked for these events; it passes over them.
    return false;
}

} // namespace zav
