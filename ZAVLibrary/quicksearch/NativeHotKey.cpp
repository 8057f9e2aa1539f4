/*
 * Converts the quick search shortcut between its stored text, the evdev code of a pressed key and
 * the names shown to the user, and judges whether it may be used. Two constant tables carry the
 * conversions: one pairs key codes with evdev codes, the other gives fixed names that win over the
 * keyboard layout. Validation builds on those names and ends with the reserved shortcuts, which
 * come from a replaceable reader shared by the whole process.
 */
#include "quicksearch/NativeHotKey.h"

#include "platform/KeyboardLayout.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <charconv>
#include <string_view>
#include <vector>

namespace zav {
namespace {

// Key codes of the original keyboard numbering and the evdev codes of the same keys: named keys,
// letters, digits and punctuation of a full keyboard (ANSI positions, plus the ISO key beside Shift).
struct EvdevKey {
    std::uint32_t code;
    std::uint32_t evdev;
};
// Searched in both directions, so each code and each evdev code may appear only once; a second row
// with either would never be found that way. Keep the array size equal to the number of rows: a
// larger size would fill the rest with {0, 0} and make evdev code 0 a known key.
constexpr std::array<EvdevKey, 83> kEvdevKeys = {{
    {0, 30},    {1, 31},    {2, 32},    {3, 33},    {4, 35},    {5, 34},   {6, 44},    {7, 45},    {8, 46},
    {9, 47},    {10, 86},   {11, 48},   {12, 16},   {13, 17},   {14, 18},  {15, 19},   {16, 21},   {17, 20},
    {18, 2},    {19, 3},    {20, 4},    {21, 5},    {22, 7},    {23, 6},   {24, 13},   {25, 10},   {26, 8},
    {27, 12},   {28, 9},    {29, 11},   {30, 27},   {31, 24},   {32, 22},  {33, 26},   {34, 23},   {35, 25},
    {36, 28},   {37, 38},   {38, 36},   {39, 40},   {40, 37},   {41, 39},  {42, 43},   {43, 51},   {44, 53},
    {45, 49},   {46, 50},   {47, 52},   {48, 15},   {49, 57},   {50, 41},  {51, 14},   {53, 1},    {64, 187},
    {79, 188},  {80, 189},  {90, 190},  {96, 63},   {97, 64},   {98, 65},  {99, 61},   {100, 66},  {101, 67},
    {103, 87},  {105, 183}, {106, 186}, {107, 184}, {109, 68},  {111, 88}, {113, 185}, {115, 102}, {116, 104},
    {117, 111}, {118, 62},  {119, 107}, {120, 60},  {121, 109}, {122, 59}, {123, 105}, {124, 106}, {125, 108},
    {126, 103}, {114, 110},
}};

struct NamedKey {
    std::uint32_t code;
    const char* name;
};
// The fixed names, consulted before the keyboard layout.
constexpr std::array<NamedKey, 34> kNamedKeys = {{
    {49, "Space"}, {36, "↩"},    {48, "⇥"},    {51, "⌫"},    {117, "⌦"},   {53, "Esc"},  {123, "←"},
    {124, "→"},    {126, "↑"},   {125, "↓"},   {115, "↖"},   {119, "↘"},   {116, "⇞"},   {121, "⇟"},
    {122, "F1"},   {120, "F2"},  {99, "F3"},   {118, "F4"},  {96, "F5"},   {97, "F6"},   {98, "F7"},
    {100, "F8"},   {101, "F9"},  {109, "F10"}, {103, "F11"}, {111, "F12"}, {105, "F13"}, {107, "F14"},
    {113, "F15"},  {106, "F16"}, {64, "F17"},  {79, "F18"},  {80, "F19"},  {90, "F20"},
}};

// Null means the key has no fixed name: keyName then turns to the layout, and isFunctionKey
// answers false.
const char* fixedName(std::uint32_t code) {
    for (const NamedKey& key : kNamedKeys) {
        if (key.code == code) {
            return key.name;
        }
    }
    return nullptr;
}

// Reads a whole piece or nothing. "+49" gives 49, while "++49", "-1", "49x" and 4294967296, which
// overflows 32 bits, give none. The first-digit test is what stops a second plus sign.
std::optional<std::uint32_t> unsignedPiece(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+') {
        piece.remove_prefix(1);
    }
    if (piece.empty() || piece.front() < '0' || piece.front() > '9') {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size()) {
        return std::nullopt;
    }
    return value;
}

// A function-local static is built on first use, so the reader can be set or read at any point of
// startup. Returning a reference lets setSystemHotKeysReader replace it in place.
std::function<nlohmann::json()>& systemHotKeysReader() {
    static std::function<nlohmann::json()> reader;
    return reader;
}

// Counts UTF-8 code points by skipping continuation bytes, which have the form 10xxxxxx. "é" is
// two bytes but counts as 1; "Key 114" counts as 7.
std::size_t characterCount(const std::string& text) {
    std::size_t count = 0;
    for (const unsigned char byte : text) {
        count += (byte & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

} // namespace

// "49:2048" gives key 49 with Option (0x800), and so does "49:x::2048", because unreadable pieces
// are passed over. A third number makes the whole value unusable rather than being ignored.
std::optional<NativeHotKey> NativeHotKey::parse(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const std::string& text = value.get_ref<const std::string&>();
    std::vector<std::uint32_t> numbers;
    std::size_t start = 0;
    // The bound includes the end of the text, so the piece after the last colon is read too; an
    // empty text makes one pass and yields no number.
    while (start <= text.size()) {
        const std::size_t colon = std::min(text.find(':', start), text.size());
        if (const auto number = unsignedPiece(std::string_view(text).substr(start, colon - start))) {
            numbers.push_back(*number);
            if (numbers.size() > 2) {
                return std::nullopt;
            }
        }
        start = colon + 1;
    }
    if (numbers.size() != 2) {
        return std::nullopt;
    }
    return NativeHotKey{numbers[0], numbers[1]};
}

NativeHotKey NativeHotKey::fromState(const nlohmann::json& state) {
    if (!state.is_object()) {
        return optionSpace();
    }
    const auto found = state.find("native:quick-search-shortcut");
    if (found == state.end()) {
        return optionSpace();
    }
    return parse(*found).value_or(optionSpace());
}

std::string NativeHotKey::stateValue() const {
    return std::to_string(keyCode) + ":" + std::to_string(modifiers);
}

std::optional<NativeHotKey> NativeHotKey::fromKey(std::uint32_t evdevCode, bool control, bool option,
                                                  bool shift, bool command) {
    const auto code = keyCodeForEvdev(evdevCode);
    if (!code) {
        return std::nullopt;
    }
    const std::uint32_t bits =
        (control ? kControl : 0) | (option ? kOption : 0) | (shift ? kShift : 0) | (command ? kCommand : 0);
    return NativeHotKey{*code, bits};
}

std::optional<std::uint32_t> NativeHotKey::evdevCode() const {
    for (const EvdevKey& key : kEvdevKeys) {
        if (key.code == keyCode) {
            return key.evdev;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> NativeHotKey::keyCodeForEvdev(std::uint32_t evdevCode) {
    for (const EvdevKey& key : kEvdevKeys) {
        if (key.evdev == evdevCode) {
            return key.code;
        }
    }
    return std::nullopt;
}

namespace {

// The modifiers in the order shortcuts name them: the glyph and the desktop's word for each.
struct HotKeyModifierName {
    std::uint32_t bit;
    const char* glyph;
    const char* word;
};

// modifierSymbols and desktopText both walk these rows, so the row order is the order in the text.
// Control and Option (0x1800) with Space read as "Ctrl+Alt+Space" whatever order the keys were
// pressed in.
constexpr HotKeyModifierName kHotKeyModifierNames[] = {
    {NativeHotKey::kControl, "⌃", "Ctrl+"},
    {NativeHotKey::kOption, "⌥", "Alt+"},
    {NativeHotKey::kShift, "⇧", "Shift+"},
    {NativeHotKey::kCommand, "⌘", "Super+"},
};

} // namespace

std::string NativeHotKey::modifierSymbols() const {
    std::string text;
    for (const HotKeyModifierName& name : kHotKeyModifierNames) {
        if (modifiers & name.bit) {
            text += name.glyph;
        }
    }
    return text;
}

std::string NativeHotKey::desktopText() const {
    std::string text;
    for (const HotKeyModifierName& name : kHotKeyModifierNames) {
        if (modifiers & name.bit) {
            text += name.word;
        }
    }
    return text + keyName();
}

std::string NativeHotKey::keyName() const {
    return keyName(systemKeyboardLayout());
}

std::string NativeHotKey::keyName(const KeyboardLayout& layout) const {
    if (const char* name = fixedName(keyCode)) {
        return name;
    }
    // Reached only without a fixed name. The key code goes through the evdev table because the
    // layout is asked by evdev code; a key outside the table, or one with no text on the layout,
    // ends as "Key N".
    if (const auto evdev = evdevCode()) {
        const std::string typed = layout.levelZeroText(*evdev);
        if (!typed.empty()) {
            std::string upper;
            // The root locale keeps the name independent of the user's language: "i" becomes "I"
            // under Turkish settings too.
            icu::UnicodeString::fromUTF8(typed).toUpper(icu::Locale::getRoot()).toUTF8String(upper);
            return upper;
        }
    }
    return "Key " + std::to_string(keyCode);
}

std::string NativeHotKey::spelledOut() const {
    std::string text;
    const auto add = [&text](std::string_view word) {
        text += word;
        text += "-";
    };
    if (modifiers & kControl) {
        add("Control");
    }
    if (modifiers & kOption) {
        add("Alt");
    }
    if (modifiers & kShift) {
        add("Shift");
    }
    if (modifiers & kCommand) {
        add("Super");
    }
    return text + keyName();
}

// Looks for "F" followed by a digit in the fixed name. The letter F key has no fixed name, so it
// is not mistaken for a function key.
bool NativeHotKey::isFunctionKey() const {
    const char* name = fixedName(keyCode);
    return name && name[0] == 'F' && name[1] >= '0' && name[1] <= '9';
}

std::optional<NativeHotKey::Problem> NativeHotKey::validate() const {
    return validate(systemKeyboardLayout());
}

std::optional<NativeHotKey::Problem> NativeHotKey::validate(const KeyboardLayout& layout) const {
    const bool function = isFunctionKey();
    // Shift or Super alone is not enough: Super+A is refused here, while F5 passes with no
    // modifier at all.
    if (!function && !(modifiers & (kControl | kOption))) {
        return Problem::needsModifier;
    }
    // Option with A is refused because its name is a single character, and adding Shift does not
    // help. Adding Control or Command clears the test, as those combinations are not taken for
    // typing.
    if ((modifiers & kOption) && !(modifiers & (kControl | kCommand)) && keyCode != kSpaceKey && !function &&
        characterCount(keyName(layout)) == 1) {
        return Problem::typesCharacters;
    }
    if (conflictsWithSystem()) {
        return Problem::usedByMacOS;
    }
    return std::nullopt;
}

bool NativeHotKey::conflictsWithSystem() const {
    const auto& reader = systemHotKeysReader();
    if (!reader) {
        return false;
    }
    // The reader runs on every call, so a change in the desktop's shortcuts counts at the next
    // check. Anything but an array means no conflict.
    const nlohmann::json entries = reader();
    if (!entries.is_array()) {
        return false;
    }
    for (const nlohmann::json& entry : entries) {
        if (!entry.is_object()) {
            continue;
        }
        const auto enabled = entry.find("enabled");
        const auto code = entry.find("code");
        const auto bits = entry.find("modifiers");
        // The numbers must be of the JSON library's unsigned kind. An entry built in C++ from a
        // plain int holds a signed number and is skipped, even when it is positive.
        if (enabled == entry.end() || code == entry.end() || bits == entry.end() || !enabled->is_boolean() ||
            !code->is_number_unsigned() || !bits->is_number_unsigned()) {
            continue;
        }
        // Compared as 64-bit values, so an oversized code cannot be cut down to a match. Bits
        // outside the mask are dropped on both sides: 0x10800 in an entry matches a shortcut with
        // 0x800.
        if (enabled->get<bool>() && code->get<std::uint64_t>() == keyCode &&
            (bits->get<std::uint64_t>() & kModifierMask) == (modifiers & kModifierMask)) {
            return true;
        }
    }
    return false;
}

std::string NativeHotKey::sentence(Problem problem) {
    switch (problem) {
    case Problem::needsModifier:
        return "Use Ctrl or Alt with the key, or a function key.";
    case Problem::typesCharacters:
        return "Alt with a letter types special characters. Add Ctrl or Super.";
    case Problem::usedByMacOS:
        return "Your desktop already uses this shortcut. Try another.";
    }
    return {};
}

// Replaces the former reader; an empty function makes conflictsWithSystem answer false.
void setSystemHotKeysReader(std::function<nlohmann::json()> reader) {
    systemHotKeysReader() = std::move(reader);
}

} // namespace zav
