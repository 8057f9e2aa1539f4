/*
 * Checks a shortcut value made of a key code and modifier bits: reading it from stored JSON,
 * naming it, mapping it to evdev codes, validating it and matching it against reserved shortcuts.
 * Several tests run a table of cases through one loop and print the stored form, so a failing row
 * can be told from the rest. Where a result depends on what a key types, a small fixed layout is
 * passed in; calls without a layout use the desktop's own. Reserved shortcuts come from
 * SystemHotKeys objects that a test creates before it asks about conflicts.
 */
#include "quicksearch/NativeHotKey.h"
#include "QuickSearchTestSupport.h"
#include "platform/KeyboardLayout.h"

#include <gtest/gtest.h>

#include <map>

namespace zav {
namespace {

using quicksearch_test::kCommand;
using quicksearch_test::kControl;
using quicksearch_test::kOption;
using quicksearch_test::kShift;
using quicksearch_test::SystemHotKeys;

// A layout that types what the test says, by evdev code.
class TableLayout final : public KeyboardLayout {
public:
    explicit TableLayout(std::map<std::uint32_t, std::string> typed)
        : typed_(std::move(typed)) {}
    // Codes outside the table give empty text, which stands for a key that types nothing.
    std::string levelZeroText(std::uint32_t evdevCode) const override {
        const auto found = typed_.find(evdevCode);
        return found == typed_.end() ? std::string() : found->second;
    }

private:
    std::map<std::uint32_t, std::string> typed_;
};

// The evdev codes of K and of the key right of L on a full keyboard.
constexpr std::uint32_t kEvdevK = 37;
// Evdev codes and the key codes inside NativeHotKey are separate numberings that overlap: 40 is
// this key in evdev, but K as a key code. Key code 39 is the one that maps to this key.
constexpr std::uint32_t kEvdevApostrophe = 40;

// Built on the first call and shared by the tests. Key code 39 maps to evdev 40, which types "ä"
// here and is named "Ä", so upper-casing has to work beyond ASCII.
const TableLayout& germanishLayout() {
    static const TableLayout layout({{kEvdevK, "k"}, {kEvdevApostrophe, "ä"}, {30, "a"}});
    return layout;
}

TEST(NativeHotKey, storedValuesParseToTwoNumbersOrFallBackToOptionSpace) {
    struct Case {
        nlohmann::json stored;
        std::optional<NativeHotKey> parsed;
    };
    // Pieces between colons that are not 32-bit unsigned numbers are dropped, and exactly two
    // numbers must remain. "49:x:2048" keeps 49 and 2048; "1:2:3" keeps three and is refused;
    // "4294967296:2048" keeps one, since its first number is one above the 32-bit maximum. A
    // single leading plus is accepted, a leading space is not.
    const std::vector<Case> cases = {
        {"96:4096", NativeHotKey{96, kControl}},
        {"49:x:2048", NativeHotKey{49, 2048}},
        {"+49:+2048", NativeHotKey{49, 2048}},
        {"::49::2048", NativeHotKey{49, 2048}},
        {"4294967295:2048", NativeHotKey{4294967295u, 2048}},
        {"abc", std::nullopt},
        {"40:256:0", std::nullopt},
        {"1:2:3", std::nullopt},
        {"49", std::nullopt},
        {"", std::nullopt},
        {"4294967296:2048", std::nullopt},
        {"-1:2048", std::nullopt},
        {"++49:2048", std::nullopt},
        {" 49:2048", std::nullopt},
        {49, std::nullopt},
        {nlohmann::json::array({49, 2048}), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NativeHotKey::parse(c.stored), c.parsed) << c.stored.dump();
        const nlohmann::json state = {{"native:quick-search-shortcut", c.stored}};
        // A value that does not parse gives the default shortcut, not an empty one.
        EXPECT_EQ(NativeHotKey::fromState(state), c.parsed.value_or(NativeHotKey::optionSpace()))
            << c.stored.dump();
    }
    EXPECT_EQ(NativeHotKey::fromState(nlohmann::json::object()), NativeHotKey::optionSpace());
    // A state that is not even an object falls back in the same way.
    EXPECT_EQ(NativeHotKey::fromState(nullptr), NativeHotKey::optionSpace());
    // A stored value reads back as itself, whatever bits it holds.
    const NativeHotKey odd{200, 0xFFFF'FFFFu};
    // Parsing does not judge the numbers: unknown modifier bits survive, and deciding whether a
    // shortcut is usable is left to validate().
    EXPECT_EQ(NativeHotKey::parse(odd.stateValue()), odd);
}

TEST(NativeHotKey, namesUseTheTableThenTheLayoutThenTheCode) {
    struct Case {
        NativeHotKey key;
        const char* glyphs;
        const char* spelled;
    };
    // Modifiers come out as Control, Option, Shift, Command whatever the order of the bits in the
    // case. The fixed layout holds just three codes, so the names of Space, F5, Return and Esc
    // cannot come from it.
    const std::vector<Case> cases = {
        {NativeHotKey::optionSpace(), "⌥Space", "Alt-Space"},
        {{96, kControl | kShift}, "⌃⇧F5", "Control-Shift-F5"},
        {{40, kControl | kOption | kShift | kCommand}, "⌃⌥⇧⌘K", "Control-Alt-Shift-Super-K"},
        {{39, kOption}, "⌥Ä", "Alt-Ä"},
        {{36, kOption}, "⌥↩", "Alt-↩"},
        {{53, 0}, "Esc", "Esc"},
        {{0, kCommand}, "⌘A", "Super-A"},
        // A known key the layout types nothing on, and codes no keyboard has.
        {{1, kControl}, "⌃Key 1", "Control-Key 1"},
        {{200, 0}, "Key 200", "Key 200"},
        {{4294967295u, kOption}, "⌥Key 4294967295", "Alt-Key 4294967295"},
    };
    for (const Case& c : cases) {
        // Joined by hand because keyName() accepts a layout, while glyphs() reads the desktop's.
        EXPECT_EQ(c.key.modifierSymbols() + c.key.keyName(germanishLayout()), c.glyphs) << c.key.stateValue();
    }
    // The glyph and spelled-out forms read the desktop's layout (a US layout unless XKB_DEFAULT_LAYOUT
    // says otherwise); keys of the fixed table do not depend on it.
    EXPECT_EQ(NativeHotKey::optionSpace().glyphs(), "⌥Space");
    // What the views show: the desktop's own way of writing a shortcut.
    EXPECT_EQ(NativeHotKey::optionSpace().desktopText(), "Alt+Space");
    EXPECT_EQ((NativeHotKey{40, kControl | kOption | kShift | kCommand}).desktopText(), "Ctrl+Alt+Shift+Super+K");
    EXPECT_EQ((NativeHotKey{96, kControl | kShift}).spelledOut(), "Control-Shift-F5");
    EXPECT_EQ((NativeHotKey{200, kCommand}).glyphs(), "⌘Key 200");
}

TEST(NativeHotKey, theDesktopsLayoutNamesLettersAndPunctuation) {
    const KeyboardLayout& layout = systemKeyboardLayout();
    // K types something on a usual layout, so empty text is taken to mean that no keyboard data is
    // installed, and the test is skipped instead of failing.
    if (layout.levelZeroText(kEvdevK).empty()) {
        GTEST_SKIP() << "no keyboard data (xkb-data) on this machine";
    }
    // Any value skips the test, even one that names the default layout.
    if (std::getenv("XKB_DEFAULT_LAYOUT") != nullptr) {
        GTEST_SKIP() << "a layout other than the default is chosen";
    }
    EXPECT_EQ((NativeHotKey{40, kControl}).keyName(), "K");
    EXPECT_EQ((NativeHotKey{18, kControl}).keyName(), "1");
    EXPECT_EQ((NativeHotKey{44, kControl}).keyName(), "/");
    // Return types a control character: the table names it, not the layout.
    EXPECT_EQ((NativeHotKey{36, 0}).keyName(), "↩");
    EXPECT_TRUE(layout.levelZeroText(28).empty());
    // XKB keycodes are evdev codes plus 8, so in 32-bit arithmetic this largest code would wrap
    // round to 7; the answer must still be empty.
    EXPECT_TRUE(layout.levelZeroText(0xFFFF'FFFFu).empty());
}

TEST(NativeHotKey, keysMapToEvdevCodesAndBack) {
    // Space, Return, K, the digit 1, F5, F13, F20, Left.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs = {
        {49, 57}, {36, 28}, {40, 37}, {18, 2}, {96, 63}, {105, 183}, {90, 190}, {123, 105}};
    // Checks both directions, so a pair entered in one mapping but not in the other is caught.
    for (const auto& [code, evdev] : pairs) {
        EXPECT_EQ((NativeHotKey{code, 0}).evdevCode(), evdev) << code;
        EXPECT_EQ(NativeHotKey::keyCodeForEvdev(evdev), code) << evdev;
    }
    EXPECT_FALSE((NativeHotKey{200, 0}).evdevCode());
    EXPECT_FALSE(NativeHotKey::keyCodeForEvdev(0));
    // An evdev code without a matching key code gives no shortcut, even with a modifier held.
    EXPECT_FALSE(NativeHotKey::fromKey(240, true, false, false, false));
    // The first two flags are Control and Option, the last two Shift and Command.
    EXPECT_EQ(NativeHotKey::fromKey(37, true, true, false, false), (NativeHotKey{40, kControl | kOption}));
    EXPECT_EQ(NativeHotKey::fromKey(57, false, false, true, true), (NativeHotKey{49, kShift | kCommand}));
}

TEST(NativeHotKey, validationRefusesInOrder) {
    using Problem = NativeHotKey::Problem;
    struct Case {
        NativeHotKey key;
        std::optional<Problem> problem;
    };
    // The first test is for Control or Option, which a function key can do without: Shift with
    // Space and Command with K are refused, while F5 passes bare.
    const std::vector<Case> cases = {
        {{49, kShift}, Problem::needsModifier},
        {{40, kCommand}, Problem::needsModifier},
        {{40, kCommand | kShift}, Problem::needsModifier},
        {{53, kCommand}, Problem::needsModifier},
        {{96, 0}, std::nullopt},
        {{40, kControl}, std::nullopt},
        {{40, kOption | kCommand}, std::nullopt},
        {{40, kControl | kOption}, std::nullopt},
        {{40, kOption}, Problem::typesCharacters},
        {{40, kOption | kShift}, Problem::typesCharacters},
        {{39, kOption}, Problem::typesCharacters},
        {{36, kOption}, Problem::typesCharacters},
        {{123, kOption}, Problem::typesCharacters},
        {{53, kOption}, std::nullopt},
        {{49, kOption}, std::nullopt},
        {{96, kOption}, std::nullopt},
        {{200, kOption}, std::nullopt},
    };
    // Option without Control or Command is refused next. That covers Return and Left, for which
    // this layout has no text, so the rule is wider than "the layout types something". Esc, Space,
    // F5 and the unknown code 200 pass, and so does K once Command joins Option.
    for (const Case& c : cases) {
        EXPECT_EQ(c.key.validate(germanishLayout()), c.problem) << c.key.stateValue();
    }
}

TEST(NativeHotKey, reservedShortcutsConflictByCodeAndTheFourBits) {
    EXPECT_FALSE(NativeHotKey::optionSpace().conflictsWithSystem()); // nothing is reserved by default
    const SystemHotKeys reserved(nlohmann::json::array({
        {{"enabled", true}, {"code", 96u}, {"modifiers", 0u}},
        // Bits outside the four modifiers are ignored.
        {{"enabled", true}, {"code", 40u}, {"modifiers", kControl | 0x20000u}},
        {{"enabled", false}, {"code", 49u}, {"modifiers", kOption}},
        // Entries of the wrong shape never match.
        {{"enabled", true}, {"code", 122u}},
        {{"enabled", "yes"}, {"code", 120u}, {"modifiers", 0u}},
        {{"enabled", true}, {"code", "99"}, {"modifiers", 0u}},
        {{"enabled", true}, {"code", -118}, {"modifiers", 0u}},
        "not an entry",
    }));
    struct Case {
        NativeHotKey key;
        bool conflicts;
    };
    // The code and all four modifier bits must be equal. The entry for 40 carries an extra bit
    // that is masked off, so Control-K conflicts, but Control-Shift-K does not. Option-Space
    // matches only a disabled entry, and -118 is not read as 118.
    for (const Case& c :
         {Case{{96, 0}, true}, Case{{40, kControl}, true}, Case{{40, kControl | kShift}, false},
          Case{{49, kOption}, false}, Case{{122, 0}, false}, Case{{120, 0}, false}, Case{{99, 0}, false},
          Case{{118, 0}, false}}) {
        EXPECT_EQ(c.key.conflictsWithSystem(), c.conflicts) << c.key.stateValue();
    }
    // F5 needs no modifier and Control-K has one, so both get past the earlier refusals and reach
    // the conflict test.
    EXPECT_EQ((NativeHotKey{96, 0}).validate(germanishLayout()), NativeHotKey::Problem::usedByMacOS);
    EXPECT_EQ((NativeHotKey{40, kControl}).validate(germanishLayout()), NativeHotKey::Problem::usedByMacOS);
    // A refusal for typing characters comes before the conflict test.
    const SystemHotKeys optionK(
        nlohmann::json::array({{{"enabled", true}, {"code", 40u}, {"modifiers", kOption}}}));
    // Option-K is reserved and also types characters, so the problem returned shows which test
    // runs first.
    EXPECT_EQ((NativeHotKey{40, kOption}).validate(germanishLayout()),
              NativeHotKey::Problem::typesCharacters);
}

TEST(NativeHotKey, eachProblemHasItsSentence) {
    EXPECT_EQ(NativeHotKey::sentence(NativeHotKey::Problem::needsModifier),
              "Use Ctrl or Alt with the key, or a function key.");
    // The advice agrees with validate(): adding Control or Command to Option-K is accepted in the
    // table above.
    EXPECT_EQ(NativeHotKey::sentence(NativeHotKey::Problem::typesCharacters),
              "Alt with a letter types special characters. Add Ctrl or Super.");
    EXPECT_EQ(NativeHotKey::sentence(NativeHotKey::Problem::usedByMacOS),
              "Your desktop already uses this shortcut. Try another.");
}

} // namespace
} // namespace zav
