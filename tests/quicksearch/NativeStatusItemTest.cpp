/*
 * Checks the tray icon's menu, its visibility and the drawn icon image. Menu tests build the item
 * from callbacks that count into the fixture, then trigger actions or announce the menu's opening
 * by hand. The shortcut shown in the first title is asked for through a callback, so changing the
 * fixture's value changes the next opening. The icon tests read pixels of the image directly and
 * need no tray item.
 */
#include "quicksearch/NativeStatusItem.h"
#include "QtTestSupport.h"

#include <QAction>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

namespace zav {
namespace {

class StatusItemFixture : public ::testing::Test {
protected:
    // The order is positional: search, open, registered shortcut, quit. The lambdas hold the
    // fixture's pointer, so a later change to `held` is what the item reads next.
    NativeStatusItem::Callbacks callbacks() {
        return {[this] { ++searches; }, [this] { ++opens; }, [this] { return held; }, [this] { ++quits; }};
    }

    // Empty stands for no registered shortcut, which disables the first menu entry.
    std::optional<NativeHotKey> held;
    int searches = 0;
    int opens = 0;
    int quits = 0;
};

TEST_F(StatusItemFixture, theMenuOffersQuickSearchTheWindowAndQuitting) {
    NativeStatusItem item(callbacks(), QStringLiteral("ZAV Vorlek"));
    // A new item starts hidden, so it has to be shown before its menu and icon are examined.
    EXPECT_FALSE(item.isVisible());
    item.setVisible(true);
    ASSERT_TRUE(item.isVisible());
    QMenu* menu = item.menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(item.item()->toolTip(), QStringLiteral("ZAV Vorlek"));
    EXPECT_EQ(item.item()->contextMenu(), menu);
    const QList<QAction*> actions = menu->actions();
    // The separator counts as an action, hence four entries for three commands.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->objectName(), QStringLiteral("statusQuickSearch"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Open ZAV Vorlek"));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), QStringLiteral("Quit Completely"));
    EXPECT_EQ(actions[3]->objectName(), QStringLiteral("statusQuitCompletely"));
    // No entry may carry a real QAction shortcut. The key combination appears only as part of the
    // first entry's text.
    for (QAction* action : actions) {
        EXPECT_TRUE(action->shortcut().isEmpty());
    }
    actions[0]->trigger();
    actions[1]->trigger();
    actions[3]->trigger();
    EXPECT_EQ(std::tie(searches, opens, quits), std::make_tuple(1, 1, 1));
}

TEST_F(StatusItemFixture, theFirstTitleFollowsTheRegisteredShortcutWhenTheMenuOpens) {
    NativeStatusItem item(callbacks(), QStringLiteral("ZAV Vorlek"));
    item.setVisible(true);
    // The same action pointer is kept through all three openings, so the title must be updated in
    // place and not by rebuilding the menu.
    QAction* first = item.menu()->actions().front();
    // Emitting the signal stands for opening the menu, without a popup on screen.
    emit item.menu()->aboutToShow();
    EXPECT_EQ(first->text(), QStringLiteral("Quick search (disabled)"));
    EXPECT_FALSE(first->isEnabled());
    held = NativeHotKey::optionSpace();
    emit item.menu()->aboutToShow();
    EXPECT_EQ(first->text(), QStringLiteral("Quick search    Alt+Space"));
    EXPECT_TRUE(first->isEnabled());
    // Key code 96 is written as F5, and the modifiers appear as Ctrl before Shift.
    held = NativeHotKey{96, NativeHotKey::kControl | NativeHotKey::kShift};
    emit item.menu()->aboutToShow();
    EXPECT_EQ(first->text(), QStringLiteral("Quick search    Ctrl+Shift+F5"));
}

TEST_F(StatusItemFixture, showingOrHidingTwiceChangesNothingTheSecondTime) {
    NativeStatusItem item(callbacks(), QStringLiteral("ZAV Vorlek"));
    // Hiding an item that was never shown must be harmless too.
    item.setVisible(false);
    EXPECT_FALSE(item.isVisible());
    item.setVisible(true);
    // Both pointers are kept to show that a second show reuses the icon and the menu.
    QSystemTrayIcon* shown = item.item();
    QMenu* menu = item.menu();
    item.setVisible(true);
    EXPECT_EQ(item.item(), shown);
    EXPECT_EQ(item.menu(), menu);
    item.setVisible(false);
    EXPECT_FALSE(item.isVisible());
    // Hiding gives up the icon object itself, so item() is null until the next show.
    EXPECT_EQ(item.item(), nullptr);
    item.setVisible(false);
    EXPECT_FALSE(item.isVisible());
    // Shown again: a new icon with a new menu.
    item.setVisible(true);
    EXPECT_TRUE(item.isVisible());
    EXPECT_EQ(item.menu()->actions().size(), 4);
}

// The share of the 18 × 18 icon's pixels that `colour` covers at least half.
double coverage(const QImage& image, const QColor& colour) {
    int covered = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Fainter edge pixels are left out of both the count and the colour check. Those that
            // count must match the colour within 2 per channel, so this helper also reports
            // failures itself.
            if (pixel.alpha() >= 128) {
                EXPECT_NEAR(pixel.red(), colour.red(), 2);
                EXPECT_NEAR(pixel.green(), colour.green(), 2);
                EXPECT_NEAR(pixel.blue(), colour.blue(), 2);
                ++covered;
            }
        }
    }
    return static_cast<double>(covered) / (image.width() * image.height());
}

TEST(NativeStatusItemIcon, theDrawnMagnifierIsBlackOnLightAndWhiteOnDarkWithTheHandleBottomRight) {
    // Scale 2 turns the 18 point icon into 36 × 36 pixels.
    const QImage light = NativeStatusItem::menuBarIcon(false, 2).convertToFormat(QImage::Format_ARGB32);
    const QImage dark = NativeStatusItem::menuBarIcon(true, 2).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(light.size(), QSize(36, 36));
    EXPECT_DOUBLE_EQ(light.devicePixelRatio(), 2.0);
    const double inked = coverage(light, Qt::black);
    // Of 1296 pixels, between 104 and 518 have to be inked: neither an empty picture nor a filled
    // block passes.
    EXPECT_GT(inked, 0.08);
    EXPECT_LT(inked, 0.4);
    // Equal shares mean that light and dark differ in colour and not in shape.
    EXPECT_DOUBLE_EQ(coverage(dark, Qt::white), inked);
    // With y upward the lens sits high and left, the handle runs down to the right: the handle's end
    // (15.5, 2.5) is near the bottom right corner, the top right corner stays empty.
    EXPECT_GE(light.pixelColor(qRound(15.0 * 2), qRound((18 - 3.0) * 2)).alpha(), 128);
    // Pixel (34, 1) lies about 17 points across and 17.5 up. Ink here would mean that the handle
    // was drawn upside down.
    EXPECT_EQ(light.pixelColor(34, 1).alpha(), 0);
    // The middle bar of the lens, 8 to 13 points up at x 7.5.
    EXPECT_GE(light.pixelColor(15, qRound((18 - 10.5) * 2)).alpha(), 128);
    // The lens is hollow beside the bars.
    EXPECT_EQ(light.pixelColor(17, 9).alpha(), 0);
}

} // namespace
} // namespace zav
