/*
 * Holds the rules of the setup pages as plain functions without state: page order, footer
 * contents, dot geometry, shortcut texts and the background choice. Stepping forwards or backwards
 * goes through setupPageFromRaw, whose range check is what ends the sequence.
 */
#include "pages/setup/SetupFlow.h"

#include "quicksearch/NativeBackgroundPolicy.h"

#include <algorithm>

namespace zav {

std::optional<SetupPage> setupPageFromRaw(int raw) {
    if (raw < 0 || raw >= static_cast<int>(kSetupPages.size())) {
        return std::nullopt;
    }
    return kSetupPages[static_cast<std::size_t>(raw)];
}

int setupPageIndex(SetupPage page) {
    // Relies on the enum values matching the positions in kSetupPages, which setupPageFromRaw
    // indexes.
    return static_cast<int>(page);
}

std::optional<SetupPage> setupPageAfter(SetupPage page) {
    // The last page plus one equals the array size and gives none, just as -1 does before the
    // first.
    return setupPageFromRaw(setupPageIndex(page) + 1);
}

std::optional<SetupPage> setupPageBefore(SetupPage page) {
    return setupPageFromRaw(setupPageIndex(page) - 1);
}

SetupFooter setupFooter(SetupPage page) {
    SetupFooter footer;
    const bool welcome = page == SetupPage::welcome;
    footer.showsBack = !welcome;
    footer.showsPrimary = !welcome;
    footer.showsDots = !welcome;
    footer.showsSkip = page == SetupPage::practice || page == SetupPage::shortcut;
    footer.primaryTitle = page == SetupPage::library ? QStringLiteral("Open my library") : QStringLiteral("Continue");
    return footer;
}

QSizeF setupDotsSize(int count) {
    // Must agree with setupDotRects: four dots take 3 * 12 + 18 = 54.
    return {std::max(count - 1, 0) * 12.0 + 18.0, 8.0};
}

std::vector<QRectF> setupDotRects(int count, int current) {
    std::vector<QRectF> dots;
    double x = 0;
    for (int index = 0; index < count; ++index) {
        // With four dots and current 1 they start at 0, 12, 36 and 48, and the last ends at 54.
        const double width = index == current ? 18 : 6;
        dots.emplace_back(x, 1, width, 6);
        x += width + 6;
    }
    return dots;
}

const std::vector<NativeHotKey>& quickSearchShortcutPresets() {
    static const std::vector<NativeHotKey> presets = {NativeHotKey::optionSpace(),
                                                      NativeHotKey::controlOptionSpace()};
    return presets;
}

int quickSearchPresetIndex(const NativeHotKey& hotKey) {
    const auto& presets = quickSearchShortcutPresets();
    const auto found = std::find(presets.begin(), presets.end(), hotKey);
    // -1 stands for a shortcut that is not among the presets.
    return found == presets.end() ? -1 : static_cast<int>(found - presets.begin());
}

QString setupShortcutText(const NativeHotKey& hotKey) {
    return QString::fromStdString(hotKey.desktopText());
}

QString setupShortcutTitle(const NativeHotKey& hotKey) {
    return setupShortcutText(hotKey) + QStringLiteral(" opens Quick search.\nPress it now.");
}

QString setupShortcutWaitingText(const NativeHotKey& hotKey) {
    return QStringLiteral("Waiting for ") + setupShortcutText(hotKey) + QStringLiteral("…");
}

bool initialBackgroundChoice(const nlohmann::json& state) {
    // Without recorded consent the choice starts as true.
    return NativeBackgroundPolicy::hasConsent(state) ? NativeBackgroundPolicy::keepsRunning(state) : true;
}

bool backgroundChoiceNeedsApplying(const nlohmann::json& state, bool choice) {
    // Missing consent alone requires applying, even when the person keeps the initial choice.
    return !NativeBackgroundPolicy::hasConsent(state) || NativeBackgroundPolicy::keepsRunning(state) != choice;
}

} // namespace zav
