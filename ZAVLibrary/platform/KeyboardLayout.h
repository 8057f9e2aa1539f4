#pragma once

#include <cstdint>
#include <string>

// What a key types on the desktop's keyboard layout, for naming keys in shortcuts.
namespace zav {

class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    // The text the key with this evdev code types at shift level 0 of the first layout group, as UTF-8;
    // empty when it types nothing printable (a control character counts as nothing).
    virtual std::string levelZeroText(std::uint32_t evdevCode) const = 0;
};

// The layout libxkbcommon compiles from the XKB_DEFAULT_RULES/MODEL/LAYOUT/VARIANT/OPTIONS names, else
// from its own defaults (a US layout). Compiled once; without keyboard data every key types nothing.
// Main thread only.
const KeyboardLayout& systemKeyboardLayout();

} // namespace zav
