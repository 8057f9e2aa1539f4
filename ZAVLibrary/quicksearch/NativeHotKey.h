#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The quick search shortcut as a value: a key code of the original keyboard numbering (49 is Space)
// and four modifier bits, stored as "<key code>:<modifiers>" under "native:quick-search-shortcut".
// Here the Command bit is the Super key and Option is Alt. Names are drawn with the glyphs ⌃⌥⇧⌘.
// Main thread only (key names read the keyboard layout).
namespace zav {

class KeyboardLayout;

struct NativeHotKey {
    static constexpr std::uint32_t kCommand = 0x100;
    static constexpr std::uint32_t kShift = 0x200;
    static constexpr std::uint32_t kOption = 0x800;
    static constexpr std::uint32_t kControl = 0x1000;
    // The four bits a shortcut may hold.
    static constexpr std::uint32_t kModifierMask = kCommand | kShift | kOption | kControl;
    static constexpr std::uint32_t kSpaceKey = 49;
    static constexpr std::uint32_t kReturnKey = 36;
    static constexpr std::uint32_t kEscapeKey = 53;

    // Why a recorded shortcut is refused.
    enum class Problem { needsModifier, typesCharacters, usedByMacOS };

    std::uint32_t keyCode = kSpaceKey;
    std::uint32_t modifiers = kOption;

    static NativeHotKey optionSpace() { return {kSpaceKey, kOption}; }
    static NativeHotKey controlOptionSpace() { return {kSpaceKey, kControl | kOption}; }

    // A stored value: a string split at colons (empty pieces dropped); the pieces that read as unsigned
    // 32-bit decimal numbers (a leading "+" allowed) count, the rest are skipped; exactly two must remain.
    static std::optional<NativeHotKey> parse(const nlohmann::json& value);
    // The stored shortcut of the state dictionary; Option-Space when missing or unusable.
    static NativeHotKey fromState(const nlohmann::json& state);
    std::string stateValue() const;

    // A pressed key by its evdev code and the modifiers held; none for a key our table does not know.
    static std::optional<NativeHotKey> fromKey(std::uint32_t evdevCode, bool control, bool option, bool shift,
                                               bool command);
    // The evdev code of the key, and the key code of an evdev code, by our table.
    std::optional<std::uint32_t> evdevCode() const;
    static std::optional<std::uint32_t> keyCodeForEvdev(std::uint32_t evdevCode);

    // "⌃⌥⇧⌘" for the set bits, in that order.
    std::string modifierSymbols() const;
    // The fixed name of the key, else the character it types on the layout upper-cased, else "Key N".
    std::string keyName() const;
    std::string keyName(const KeyboardLayout& layout) const;
    // The glyph form: modifier symbols then the key name ("⌥Space").
    std::string glyphs() const { return modifierSymbols() + keyName(); }
    // The form this desktop writes shortcuts in: "Ctrl+", "Alt+", "Shift+", "Super+" of the set bits,
    // then the key name ("Alt+Space"). What the views show.
    std::string desktopText() const;
    // "Control", "Alt", "Shift", "Super" of the set bits, then the key name, joined by "-" (spoken and
    // tool-tip form).
    std::string spelledOut() const;
    bool isFunctionKey() const;

    // Whether the shortcut is refused, and why; the conflict test comes last.
    std::optional<Problem> validate() const;
    std::optional<Problem> validate(const KeyboardLayout& layout) const;
    // True when an enabled entry of the desktop's reserved shortcuts has the same key code and agrees
    // in the four modifier bits.
    bool conflictsWithSystem() const;

    // The sentence shown for a problem.
    static std::string sentence(Problem problem);

    friend bool operator==(const NativeHotKey&, const NativeHotKey&) = default;
};

// The desktop's reserved shortcuts as the conflict test reads them: an array of objects with
// "enabled" (boolean), "code" (unsigned key code) and "modifiers" (unsigned bits); an entry missing one
// or holding another type never matches. The reader answers an empty array unless one is set.
void setSystemHotKeysReader(std::function<nlohmann::json()> reader);

} // namespace zav
