// The Quick Voice bar as a person meets it: four equal tiles 8 apart inside its insets, the Presets and
// Generate buttons, clicks and accessibility presses reporting the tile, the accent border on the active
// tile, its menus as data, and the look in light and dark (quick-voice-bar.png beside the tests).
#include "quicksearch/NativeQuickVoiceBar.h"

#include "QtTestSupport.h"
#include "controls/buttons/NativeButton.h"
#include "design/NativePalette.h"
#include "quicksearch/QuickSearchLayout.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace zav {
namespace {

// A bar state with one known voice. The settings name voice 3, so the first tile shows "Nova";
// 1.05, 2 and "airport" become "1.05×", "+2 semitones" and "Airport". Only the active tile, the
// making flag and the line vary between tests.
VoiceBarState barState(int activeTile, bool making, const std::string& line) {
    const std::vector<SpeechVoice> voices = {{3, "Nova", "English", "en-US", std::nullopt}};
    return voiceBarState(VoiceSettings{3, 1.05, 2, "airport"}, voices, activeTile, making, line);
}

// The window owns the bar through Qt's parent link, so the raw pointer stays valid as long as the
// fixture and must not be deleted.
struct BarFixture {
    QWidget window;
    NativeQuickVoiceBar* bar;
    explicit BarFixture(int width = 800) {
        auto* layout = new QVBoxLayout(&window);
        // Without margins the bar fills the window from its corner, so a tile's place in the bar
        // is also its place in the window. The drawing test relies on this when it looks up
        // pixels.
        layout->setContentsMargins(0, 0, 0, 0);
        bar = new NativeQuickVoiceBar(&window);
        layout->addWidget(bar);
        window.resize(width, NativeQuickVoiceBar::kHeight);
        bar->apply(barState(0, false, "Hello"));
        bar->show();
        window.show();
        // Lets the layout and the first show take effect; geometry read before this could still be
        // the unlaid default.
        test::runPostedEvents();
    }
};

TEST(NativeQuickVoiceBar, tilesShareTheWidthInsideTheInsets) {
    BarFixture fixture;
    NativeQuickVoiceBar& bar = *fixture.bar;
    EXPECT_EQ(bar.height(), 76);
    EXPECT_EQ(bar.objectName(), "quickVoiceBar");
    for (int i = 0; i < 4; ++i) {
        const QRect tile = bar.tile(i).geometry();
        EXPECT_EQ(tile.height(), 54) << i;
        // The insets leave 76 − 2 × 10 = 56 for a tile of 54, so 1 is spare on each side: 10 + 1 =
        // 11.
        EXPECT_EQ(tile.top(), 11) << "centred in the 10-pt insets";
        // A width that doesn't divide by four leaves spare pixels, so tiles may differ by 1.
        EXPECT_NEAR(tile.width(), bar.tile(0).width(), 1) << i;
        if (i > 0) {
            // QRect::right() is the last pixel inside, left + width − 1, so the gap needs the
            // extra − 1. The QRectF values further down have a true right edge and don't.
            EXPECT_EQ(tile.left() - bar.tile(i - 1).geometry().right() - 1, 8) << i;
        }
    }
    EXPECT_EQ(bar.tile(0).geometry().left(), 16);
    EXPECT_EQ(bar.presetsButton().geometry().left() - bar.tile(3).geometry().right() - 1, 8);
    EXPECT_EQ(bar.generateButton().geometry().left() - bar.presetsButton().geometry().right() - 1, 8);
    EXPECT_EQ(bar.width() - bar.generateButton().geometry().right() - 1, 16);
    EXPECT_EQ(bar.presetsButton().objectName(), "quickVoicePresets");
    EXPECT_EQ(bar.presetsButton().accessibleName(), "Voice presets");
    EXPECT_EQ(bar.generateButton().objectName(), "quickVoiceGenerate");
    EXPECT_EQ(bar.generateButton().treatment(), ButtonTreatment::brand);

    // The caption, value and chevron stay inside the tile; the chevron is 22 short of the value's end.
    const auto places = bar.tile(1).places();
    const QRectF inside = QRectF(bar.tile(1).rect()).adjusted(12, 8, -10, -8);
    EXPECT_TRUE(inside.contains(places.caption) && inside.contains(places.value) &&
                inside.contains(places.chevron));
    EXPECT_DOUBLE_EQ(places.value.right() - places.chevron.right(), 22);
    EXPECT_EQ(places.chevron.size(), QSizeF(10, 10));
}

TEST(NativeQuickVoiceBar, showsTheStateAndReportsClicks) {
    BarFixture fixture;
    NativeQuickVoiceBar& bar = *fixture.bar;
    EXPECT_EQ(bar.tile(0).value(), "Nova");
    EXPECT_EQ(bar.tile(1).value(), "1.05×");
    EXPECT_EQ(bar.tile(2).value(), "+2 semitones");
    EXPECT_EQ(bar.tile(3).value(), "Airport");
    EXPECT_EQ(bar.tile(3).objectName(), "quickVoiceTileRoom");
    EXPECT_TRUE(bar.tile(0).isActive());
    EXPECT_TRUE(bar.generateButton().isEnabled());
    EXPECT_EQ(bar.generateButton().toolTip(), "Generate this line with the selected voice settings");

    // Two separate reasons disable the button: a generation under way, even though there is a
    // line, and an empty line, even though nothing is being made. The title tells the first, the
    // tool tip the second.
    bar.apply(barState(2, true, "Hello"));
    EXPECT_EQ(bar.generateButton().title(), "Generating…");
    EXPECT_FALSE(bar.generateButton().isEnabled());
    EXPECT_TRUE(bar.tile(2).isActive());
    EXPECT_FALSE(bar.tile(0).isActive());
    bar.apply(barState(2, false, ""));
    EXPECT_EQ(bar.generateButton().title(), "Generate");
    EXPECT_FALSE(bar.generateButton().isEnabled());
    EXPECT_EQ(bar.generateButton().toolTip(), "Type a line to enable generation");

    std::vector<int> clicked;
    int generated = 0;
    int presets = 0;
    bar.onTileClicked = [&](int index) { clicked.push_back(index); };
    bar.onGenerate = [&] { ++generated; };
    bar.onPresets = [&] { ++presets; };
    QTest::mouseClick(&bar.tile(3), Qt::LeftButton, {}, QPoint(20, 20));
    // A right click must not report, so tile 1 is absent from the list checked below.
    QTest::mouseClick(&bar.tile(1), Qt::RightButton, {}, QPoint(20, 20));
    QTest::mouseClick(&bar.presetsButton(), Qt::LeftButton);
    // The state before this has an empty line and so a disabled button, which Qt gives no clicks.
    // A line has to be applied before Generate can be pressed.
    bar.apply(barState(0, false, "Hello"));
    QTest::mouseClick(&bar.generateButton(), Qt::LeftButton);
    EXPECT_EQ(clicked, std::vector<int>{3});
    EXPECT_EQ(presets, 1);
    EXPECT_EQ(generated, 1);

    // Assistive technology sees a pop-up button with caption, value and help, and can press it.
    QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(&bar.tile(2));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(tile->text(QAccessible::Name), "Pitch");
    EXPECT_EQ(tile->text(QAccessible::Value), "+2 semitones");
    EXPECT_EQ(tile->text(QAccessible::Help),
              "Click to choose from a menu; Tab selects this setting in Quick Voice.");
    ASSERT_NE(tile->actionInterface(), nullptr);
    // The press ends in the same onTileClicked as the mouse, which is why 2 joins the 3 already in
    // the list.
    tile->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked, (std::vector<int>{3, 2}));
    EXPECT_EQ(NativeVoiceTile::menuOrigin(), QPoint(0, -4));
    EXPECT_EQ(bar.presetsMenuOrigin(), QPoint(0, bar.presetsButton().height() + 4));
}

TEST(NativeQuickVoiceBar, menusCarryTheirChoices) {
    // One voice per language gives two submenus with one entry each. Voice 2 is the current one,
    // so its entry is checked and the German submenu carries the mixed mark, while the English one
    // has neither.
    const std::vector<SpeechVoice> voices = {{1, "Ava", "English", "en-US", "female"},
                                             {2, "Bruno", "German", "de-DE", std::nullopt}};
    QMenu menu;
    std::vector<VoiceSettings> chosen;
    // The menu data is a temporary that is gone when an entry is triggered below, so the filled
    // menu has to keep what its callback needs. The callback dereferences choice, so an entry that
    // can be triggered must have one.
    NativeQuickVoiceBar::fillMenu(menu, tileMenu(0, VoiceSettings{2, 1, 0, "dry"}, voices),
                                  [&](const VoiceMenuItem& item) { chosen.push_back(*item.choice); });
    const auto languages = menu.actions();
    ASSERT_EQ(languages.size(), 2);
    EXPECT_EQ(languages[0]->text(), "English");
    EXPECT_FALSE(languages[0]->property("zavMixed").toBool());
    EXPECT_TRUE(languages[1]->property("zavMixed").toBool());
    QAction* bruno = languages[1]->menu()->actions().at(0);
    EXPECT_TRUE(bruno->isChecked());
    languages[0]->menu()->actions().at(0)->trigger();
    ASSERT_EQ(chosen.size(), 1U);
    EXPECT_EQ(chosen[0].voice, 1);

    QMenu empty;
    // An empty list still gives one disabled row, so the menu opens with an explanation and has
    // nothing to trigger.
    NativeQuickVoiceBar::fillMenu(empty, presetsMenu({}), [&](const VoiceMenuItem&) { chosen.clear(); });
    ASSERT_EQ(empty.actions().size(), 1);
    EXPECT_EQ(empty.actions()[0]->text(), "No presets yet");
    EXPECT_FALSE(empty.actions()[0]->isEnabled());
}

TEST(NativeQuickVoiceBar, looksRightInLightAndDark) {
    BarFixture fixture(static_cast<int>(QuickSearchLayout::kCardWidth)); // as wide as the card
    NativeQuickVoiceBar& bar = *fixture.bar;
    const int width = fixture.window.width();
    const int height = fixture.window.height();
    // Four rows of one bar height each: light with tile 1 active, light while generating with tile
    // 3 active, then the same two in dark. A new QImage holds undefined pixels, so each row is
    // filled before the bar is drawn on it.
    QImage sheet(width, height * 4, QImage::Format_ARGB32_Premultiplied);
    // The mode is shared by the whole program, so it's saved here and put back at the end;
    // otherwise later tests would run in dark.
    const NativePalette::Mode savedMode = NativePalette::mode();
    for (int side = 0; side < 2; ++side) {
        NativePalette::setMode(side == 0 ? NativePalette::Mode::light : NativePalette::Mode::dark);
        NativePalette::repaintAllWindows();
        for (int view = 0; view < 2; ++view) {
            bar.apply(view == 0 ? barState(1, false, "Hello") : barState(3, true, "Hello"));
            test::runPostedEvents();
            // With a bar 76 high the rows start at 0, 76, 152 and 228.
            const QPoint origin(0, (side * 2 + view) * height);
            QPainter painter(&sheet);
            painter.fillRect(QRect(origin, fixture.window.size()),
                             side == 0 ? QColor(250, 250, 251) : QColor(40, 40, 44));
            // DrawChildren alone leaves out the window's own background, so the colour filled in
            // above stays visible behind the bar.
            fixture.window.render(&painter, origin, QRegion(), QWidget::DrawChildren);
            // Painting has to be finished before the pixels are read below.
            painter.end();

            // The active tile has the accent border on its left edge, the others none.
            const int active = view == 0 ? 1 : 3;
            for (int i = 0; i < 4; ++i) {
                const QRect tile = bar.tile(i).geometry().translated(origin);
                const QColor edge = sheet.pixelColor(tile.left(), tile.center().y());
                const QColor accent = NativePalette::accent().resolve();
                // Blue must be near the accent's and more than 60 above red. The plain backgrounds
                // fail the second part, with differences of 1 in light and 4 in dark. The test
                // works only while the accent is a clear blue in both modes.
                const bool bordered =
                    std::abs(edge.blue() - accent.blue()) < 40 && edge.blue() > edge.red() + 60;
                EXPECT_EQ(bordered, i == active) << side << " " << view << " tile " << i;
            }
            // The value text is drawn inside the tile (not clipped away).
            const QRect value = bar.tile(0).geometry().translated(origin).adjusted(12, 28, -40, -8);
            const QImage part = sheet.copy(value);
            int ink = 0;
            for (int y = 0; y < part.height(); ++y) {
                for (int x = 0; x < part.width(); ++x) {
                    // The corner pixel stands for the background and each pixel that differs
                    // counts as ink. Over 20 shows that something was drawn, not that it reads
                    // correctly.
                    ink += part.pixelColor(x, y) != part.pixelColor(0, 0) ? 1 : 0;
                }
            }
            EXPECT_GT(ink, 20) << side << " " << view;
        }
    }
    // The same at twice the density, for a look at the edges and the chevron on a sharp screen.
    QImage sharp(width * 2, height * 4, QImage::Format_ARGB32_Premultiplied);
    // Set before a painter opens the image, so that drawing uses logical units: height × 4 pixels
    // hold two rows, and the dark one starts at logical 76, pixel 152.
    sharp.setDevicePixelRatio(2);
    for (int side = 0; side < 2; ++side) {
        NativePalette::setMode(side == 0 ? NativePalette::Mode::light : NativePalette::Mode::dark);
        NativePalette::repaintAllWindows();
        bar.apply(barState(1, false, "Hello"));
        test::runPostedEvents();
        const QPoint origin(0, side * height);
        // Ends with each pass of the loop, as an image can have only one active painter at a time.
        QPainter painter(&sharp);
        painter.fillRect(QRect(origin, fixture.window.size()),
                         side == 0 ? QColor(250, 250, 251) : QColor(40, 40, 44));
        fixture.window.render(&painter, origin, QRegion(), QWidget::DrawChildren);
    }
    NativePalette::setMode(savedMode);
    NativePalette::repaintAllWindows();
    const QDir folder(QCoreApplication::applicationDirPath());
    EXPECT_TRUE(sheet.save(folder.filePath("quick-voice-bar.png")));
    // The copy's rectangle is in pixels, not logical units, so it takes the whole image. This
    // picture is for the eye: only the saving is checked, none of its pixels.
    EXPECT_TRUE(sharp.copy(0, 0, width * 2, height * 4).save(folder.filePath("quick-voice-bar@2x.png")));
}

} // namespace
} // namespace zav
