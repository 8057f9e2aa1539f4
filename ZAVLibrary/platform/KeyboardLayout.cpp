/*
 * Answers which text a key types by looking it up in a keymap compiled once, when the shared
 * layout is first asked for. Each failure, from a missing keymap to an unprintable symbol, ends in
 * an empty string.
 */
#include "platform/KeyboardLayout.h"

#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace zav {
namespace {

struct ContextRelease {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapRelease {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};

class XkbKeyboardLayout final : public KeyboardLayout {
public:
    XkbKeyboardLayout()
        : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
        if (context_) {
            xkb_context_set_log_level(context_.get(), XKB_LOG_LEVEL_CRITICAL);
            // Null names make libxkbcommon use the environment's names or its defaults. If
            // compiling fails keymap_ stays null, which levelZeroText checks.
            keymap_.reset(xkb_keymap_new_from_names(context_.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
        }
    }

    std::string levelZeroText(std::uint32_t evdevCode) const override {
        // X keycodes are evdev codes moved up by 8; anything past the keymap's range types nothing.
        if (!keymap_ || evdevCode > 0xFFFF'FFFFu - 8) {
            return {};
        }
        // Evdev code 30 becomes keycode 38, the A key; the check above keeps the addition from
        // wrapping.
        const xkb_keycode_t key = evdevCode + 8;
        if (key < xkb_keymap_min_keycode(keymap_.get()) || key > xkb_keymap_max_keycode(keymap_.get())) {
            return {};
        }
        const xkb_keysym_t* symbols = nullptr;
        // The symbols belong to the keymap and must not be freed; if a key yields several, the
        // first is used.
        const int count = xkb_keymap_key_get_syms_by_level(keymap_.get(), key, 0, 0, &symbols);
        if (count < 1 || !symbols) {
            return {};
        }
        const std::uint32_t character = xkb_keysym_to_utf32(symbols[0]);
        // Keys without a character, such as Shift, give 0 and are dropped here with Escape (0x1B)
        // and Delete (0x7F).
        if (character < 0x20 || character == 0x7F) {
            return {};
        }
        char text[8] = {};
        // The returned size includes the closing NUL, so "a" gives 2, and 1 or less means no text.
        if (xkb_keysym_to_utf8(symbols[0], text, sizeof text) <= 1) {
            return {};
        }
        return text;
    }

private:
    std::unique_ptr<xkb_context, ContextRelease> context_;
    std::unique_ptr<xkb_keymap, KeymapRelease> keymap_;
};

} // namespace

const KeyboardLayout& systemKeyboardLayout() {
    static const XkbKeyboardLayout layout;
    return layout;
}

} // namespace zav
