/*
 * Draws a look sheet of the Studio's small views in fixed states and saves it as pictures; the
 * only check is that they were written. One running y places everything: a caption moves it down,
 * the block below is laid out from it, and at the end it becomes the sheet's height. States are
 * set by setters or by enter and press events sent straight to a widget, with no matching leave or
 * release, so they still hold when saveLookSheet draws the children. The sheet is never shown, and
 * it owns the views made with new.
 */
#include "composition/model/StudioKind.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "design/TypeScale.h"
#include "studio/views/NativeStudioGroupIcon.h"
#include "studio/views/NativeStudioPlayButton.h"
#include "studio/views/NativeStudioSoundRow.h"
#include "studio/views/NativeStudioStatusChip.h"
#include "studio/views/NativeStudioTile.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioInstrumentArt.h"
#include "studio/views/StudioTileDrawing.h"

#include "StudioViewsTestSupport.h"

#include <QEnterEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zav {
namespace {

// Peak bars with a played part, as lanes and the canvas draw them.
class TilesSheetBars final : public QWidget {
public:
    TilesSheetBars(std::vector<float> peaks, bool compact, double played, QWidget* parent)
        : QWidget(parent)
        , peaks_(std::move(peaks))
        , compact_(compact)
        , played_(played) {}

protected:
    // Colours are resolved while painting, not in the constructor, because saveLookSheet changes
    // the palette's mode between its light and dark renders.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        drawPeakBars(painter, peaks_, NativePalette::textTertiary().resolve(), compact_, played_, false,
                     NativePalette::accent().resolve(), QRectF(rect()));
    }

private:
    std::vector<float> peaks_;
    bool compact_;
    double played_;
};

// Makes a sound-like outline: a rise over the first three steps times an exponential fall, with a
// ripple between 0.5 and 1. With decay 6, step 0 gives 0 and step 3 has an envelope of exp(-0.5) ≈
// 0.61 before the ripple.
std::vector<float> tilesSheetPeaks(int count, double decay, double wobble) {
    std::vector<float> peaks;
    for (int i = 0; i < count; ++i) {
        const double envelope = std::min(1.0, i / 3.0) * std::exp(-i / decay);
        peaks.push_back(float(std::clamp(envelope * (0.75 + 0.25 * std::sin(i * wobble)), 0.0, 1.0)));
    }
    return peaks;
}

StudioSound tilesSheetSound(double length, double repeats = 0) {
    StudioSound sound;
    sound.length = length;
    sound.repeats = repeats;
    return sound;
}

// Tiles in every state, the instrument pictures, bars with a played part, status chips, the section
// icons, a hovered sound row and play buttons, light beside dark, at 2× and at 1×: studio-tiles.png and
// studio-tiles-1x.png, for a person to look at.
TEST(StudioTilesLook, rendersTilesAndSmallViewsInBothAppearances) {
    SystemAccessibility::shared().setReduceMotion(true); // the sheet shows states, not motion
    QWidget sheet;
    constexpr int kWidth = 820;
    int y = 12;
    const auto caption = [&](const QString& text) {
        auto* label = new test::StudioSheetCaption(text, &sheet);
        label->setGeometry(16, y, kWidth - 32, 14);
        y += 20;
    };

    // Five tiles with gaps of 12 fill the sheet exactly at width 148: 5 × 148 + 4 × 12 = 788,
    // which is kWidth less a margin of 16 on each side.
    const auto tileRow = [&](bool compact, int width, int height) {
        const QStringList titles{"Soft pop", "Glass tap", "Whoosh up", "Low boom", "Notification chime long name"};
        int x = 16;
        std::vector<NativeStudioTile*> tiles;
        for (int i = 0; i < titles.size(); ++i) {
            auto* tile = new NativeStudioTile(tilesSheetSound(i == 3 ? 12.34 : 0.25 + 0.75 * i, i == 2 ? 0.2 : 0),
                                              titles[i], &sheet);
            tile->setCompact(compact);
            tile->setOnPreview([] {});
            // Tile 2 gets no peaks, so its preview has to be drawn from the sound itself, the
            // loudness curve its caption names.
            if (i != 2) {
                tile->setPeaks(tilesSheetPeaks(64, 6 + 5 * i, 0.9 + 0.3 * i));
            }
            tile->setGeometry(x, y, width, height);
            x += width + 12;
            tiles.push_back(tile);
        }
        test::sendEnter(*tiles[1]);
        tiles[2]->setPreviewing(true);
        test::sendMouse(*tiles[3], QEvent::MouseButtonPress, 20, Qt::NoModifier, 20);
        tiles[4]->setReleased(true);
        y += height + 14;
    };
    caption("Tiles: idle, hovered with the badge, previewing (loudness curve), pressed, released and drawn again");
    tileRow(false, 148, 104);
    caption("Compact tiles: idle, hovered, previewing, pressed, released and drawn again");
    tileRow(true, 112, 76);

    caption("Instrument pictures: " + QString::number(instrumentArtIds().size()) + " and a drum-kit piece");
    {
        QStringList ids;
        for (const QString& id : instrumentArtIds()) {
            ids << id;
        }
        ids << "snare-drum";
        constexpr int kPerRow = 7;
        constexpr int kTileWidth = 100;
        constexpr int kTileHeight = 78;
        for (int i = 0; i < ids.size(); ++i) {
            auto* tile = new NativeStudioTile(tilesSheetSound(2), ids[i], &sheet);
            tile->setInstrumentArt(ids[i]);
            // Index 8 lands in column 1 of row 1: x = 16 + 112 = 128, one row step of 88 below y.
            tile->setGeometry(16 + (i % kPerRow) * (kTileWidth + 12), y + (i / kPerRow) * (kTileHeight + 10),
                              kTileWidth, kTileHeight);
        }
        // Rounds the row count up so that a part-filled last row gets its space: 15 pictures need
        // (15 + 6) / 7 = 3 rows.
        y += int((ids.size() + kPerRow - 1) / kPerRow) * (kTileHeight + 10) + 6;
    }

    caption("Peak bars with the first 40 % played: regular spacing, compact spacing");
    {
        auto* regular = new TilesSheetBars(tilesSheetPeaks(200, 40, 0.7), false, 0.4, &sheet);
        regular->setGeometry(16, y, 380, 36);
        auto* compact = new TilesSheetBars(tilesSheetPeaks(200, 40, 0.7), true, 0.4, &sheet);
        compact->setGeometry(420, y, 380, 36);
        y += 48;
    }

    caption("Status chips, play buttons (play, stop, hovered, pressed, disabled) and a rule");
    {
        int x = 16;
        auto* progress = new NativeStudioStatusChip(&sheet);
        progress->setGeometry(x, y + 2, progress->sizeHint().width(), 22);
        x += progress->width() + 8;
        auto* done = new NativeStudioStatusChip(&sheet);
        done->setComplete(true);
        // The hint is read after setComplete, so the width belongs to the state that is drawn.
        done->setGeometry(x, y + 2, done->sizeHint().width(), 22);
        x += done->width() + 24;
        for (int i = 0; i < 5; ++i) {
            auto* button = new NativeStudioPlayButton([] {}, &sheet);
            button->setGeometry(x, y, button->sizeHint().width(), 26);
            x += button->width() + 8;
            if (i == 1) {
                button->setPlaying(true);
            } else if (i == 2) {
                test::sendEnter(*button);
            } else if (i == 3) {
                // No y is given, so sendMouse presses at half the height, 13.
                test::sendMouse(*button, QEvent::MouseButtonPress, 4);
            } else if (i == 4) {
                button->setEnabled(false);
            }
        }
        auto* rule = new NativeStudioRule(&sheet);
        // The rule ends at x + 8 + (820 - x - 24) = 804, the same right margin of 16 as the tiles,
        // however wide the chips and buttons turn out.
        rule->setGeometry(x + 8, y + 13, kWidth - x - 24, 1);
        y += 40;
    }

    caption("The 14 section icons at 24 points");
    {
        int x = 16;
        for (const StudioKind::Section section : allSections()) {
            auto* icon = new NativeStudioGroupIcon(section, 24, &sheet);
            icon->move(x, y);
            x += 24 + 20;
        }
        y += 36;
    }

    caption("Your sounds: a hovered row and a plain one");
    {
        for (int i = 0; i < 2; ++i) {
            auto* row = new NativeStudioSoundRow(&sheet);
            row->setGeometry(16, y, 380, 36);
            auto* name = new test::StudioSheetCaption(i == 0 ? "Door knock, edited" : "Rain on tin", row, true);
            name->setGeometry(12, 0, 240, 36);
            auto* chip = new NativeStudioStatusChip(row);
            chip->setComplete(i == 1);
            // Right-aligned 12 points inside the 380-wide row, and centred: (36 - 22) / 2 = 7.
            chip->setGeometry(380 - 12 - chip->sizeHint().width(), 7, chip->sizeHint().width(), 22);
            if (i == 0) {
                test::sendEnter(*row);
            }
            y += 40;
        }
        y += 8;
    }
    // saveLookSheet takes its image size from the sheet, so the height has to be final here.
    sheet.resize(kWidth, y);

    // EXPECT lets the test go on after a failed save, so the shared motion setting is still put
    // back for later tests.
    EXPECT_TRUE(test::saveLookSheet(sheet, "studio-tiles"));
    SystemAccessibility::shared().setReduceMotion(false);
}

} // namespace
} // namespace zav
