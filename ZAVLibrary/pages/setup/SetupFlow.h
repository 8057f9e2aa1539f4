#pragma once

#include "quicksearch/NativeHotKey.h"

#include <QRectF>
#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <vector>

// The rules of first-run setup that need no widget: the order of its pages, which footer controls each
// page shows, the page indicator's geometry, the quick search shortcuts it offers and the texts made
// from a shortcut, and when the background choice is applied. Main thread only (shortcut texts read the
// keyboard layout).
namespace zav {

// The pages in the order they are shown.
enum class SetupPage { welcome = 0, practice = 1, shortcut = 2, library = 3 };

inline constexpr std::array<SetupPage, 4> kSetupPages = {SetupPage::welcome, SetupPage::practice,
                                                         SetupPage::shortcut, SetupPage::library};

// The page of a raw value 0…3; none outside that range.
std::optional<SetupPage> setupPageFromRaw(int raw);
int setupPageIndex(SetupPage page);
// The page after and before `page`; none past either end.
std::optional<SetupPage> setupPageAfter(SetupPage page);
std::optional<SetupPage> setupPageBefore(SetupPage page);

// What the footer shows on a page.
struct SetupFooter {
    bool showsBack = false;
    bool showsPrimary = false;
    bool showsSkip = false;
    bool showsDots = false;
    QString primaryTitle;

    friend bool operator==(const SetupFooter&, const SetupFooter&) = default;
};
SetupFooter setupFooter(SetupPage page);

// The page indicator: max(count − 1, 0) × 12 + 18 wide and 8 high; the current dot an 18-wide pill,
// every other 6 wide, all 6 high at y 1, each 6 after the one before.
QSizeF setupDotsSize(int count);
std::vector<QRectF> setupDotRects(int count, int current);

// The two shortcuts setup offers, in order: Alt+Space and Ctrl+Alt+Space.
const std::vector<NativeHotKey>& quickSearchShortcutPresets();
// The index of the preset equal to `hotKey` (key code and modifier bits), −1 for neither.
int quickSearchPresetIndex(const NativeHotKey& hotKey);

// A shortcut as setup shows it, in this desktop's words ("Alt+Space").
QString setupShortcutText(const NativeHotKey& hotKey);
// "Alt+Space opens Quick search.\nPress it now."
QString setupShortcutTitle(const NativeHotKey& hotKey);
// "Waiting for Alt+Space…"
QString setupShortcutWaitingText(const NativeHotKey& hotKey);

// Where the background switch starts: the stored choice for someone who answered before, else on.
bool initialBackgroundChoice(const nlohmann::json& state);
// Whether completing setup with `choice` has to apply it: no consent yet, or a different choice.
bool backgroundChoiceNeedsApplying(const nlohmann::json& state, bool choice);

} // namespace zav
