/*
 * Exercises the status chip, play button, sound row and group icon in two ways: by sending
 * synthetic events and accessibility queries to a live widget, and by painting into an image and
 * reading chosen pixels. Images start transparent where a test asks what was covered, and start in
 * the window colour where it measures contrast. Button and row tests replay whole event sequences,
 * because a click, double click or drag depends on the order of press, move and release. The
 * contrast test switches the palette mode, which all widgets share, and restores it at the end.
 */
#include "composition/model/StudioKind.h"
#include "design/ColourHelpers.h"
#include "design/NativePalette.h"
#include "studio/views/NativeStudioGroupIcon.h"
#include "studio/views/NativeStudioPlayButton.h"
#include "studio/views/NativeStudioSoundRow.h"
#include "studio/views/NativeStudioStatusChip.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioControlDrawing.h"
#include "studio/views/StudioStatusAndPlayDrawing.h"

#include "StudioViewsTestSupport.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QMimeData>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace zav {
namespace {

// The default y of 10 lies inside both the 26-point button and the 40-point row, so x alone
// decides whether an event lands inside or outside.
void smallViewsMouse(QWidget& view, QEvent::Type type, double x, double y = 10) {
    test::sendMouse(view, type, x, Qt::NoModifier, y);
}

TEST(NativeStudioStatusChip, measuresItsTextAndReportsItsValue) {
    NativeStudioStatusChip chip;
    const QFont font = studioFont(11, QFont::DemiBold);
    // The text width is rounded up before the fixed 23 and 10 are added: a text 60.2 wide gives 23
    // + 61 + 10 = 94. Rounding down could clip the last letter.
    EXPECT_EQ(chip.sizeHint(), QSize(int(23 + std::ceil(studioTextWidth(font, "In progress")) + 10), 22));
    // Qt caches and owns this interface, so the test must not delete it. It is fetched once and
    // reused after setComplete, which proves that it reads the chip's current state.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&chip);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Status");
    EXPECT_EQ(accessible->text(QAccessible::Value), "In progress");

    chip.setComplete(true);
    EXPECT_EQ(chip.sizeHint(), QSize(int(23 + std::ceil(studioTextWidth(font, "Complete")) + 10), 22));
    // Both labels use the same font and the same 33 points around the text, so the shorter word
    // alone makes the chip narrower.
    EXPECT_LT(chip.sizeHint().width(), studioStatusChipSize(false).width());
    EXPECT_EQ(accessible->text(QAccessible::Value), "Complete");
}

TEST(NativeStudioStatusChip, aFinishedSoundShowsASolidGreenDotAndAnUnfinishedOneADashedRing) {
    const QSize size = studioStatusChipSize(true).toSize();
    QImage done(size, QImage::Format_ARGB32_Premultiplied);
    done.fill(Qt::transparent);
    QPainter painter(&done);
    drawStudioStatusChip(painter, QRectF(QPointF(0, 0), size), true);
    // Painting has to end before the pixels are read, and before the same painter begins on the
    // second image.
    painter.end();
    // The probe is on the middle row of the 22-point chip, left of the text that starts at 23.
    // Comparing rgb() leaves alpha out.
    EXPECT_EQ(done.pixelColor(13, 11).rgb(), studio_tokens::successColour().resolve().rgb()) << "the dot's middle";

    QImage open(studioStatusChipSize(false).toSize(), QImage::Format_ARGB32_Premultiplied);
    open.fill(Qt::transparent);
    painter.begin(&open);
    drawStudioStatusChip(painter, QRectF(QPointF(0, 0), QSizeF(open.size())), false);
    painter.end();
    const QColor ringMiddle = open.pixelColor(13, 11);
    // This probe lies on the capsule to the left of the ring. Equal colours there and in the
    // ring's middle mean that the ring has no fill of its own.
    const QColor capsule = open.pixelColor(4, 11);
    EXPECT_EQ(ringMiddle, capsule) << "the ring is hollow";
}

TEST(NativeStudioPlayButton, sizesLabelsAndPresses) {
    int calls = 0;
    NativeStudioPlayButton button([&] { ++calls; });
    const QFont font = studioFont(12, QFont::DemiBold);
    // The width follows the wider of the two labels, so the button keeps its size when it switches
    // between Play and Stop.
    const double text = std::max(studioTextWidth(font, "Play"), studioTextWidth(font, "Stop"));
    EXPECT_EQ(button.sizeHint(), QSize(int(std::ceil(text) + 39), 26));
    button.resize(button.sizeHint());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Play");
    // The name tells what a press will do, not the present state, so it reads Stop while playing.
    button.setPlaying(true);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Stop");
    button.setPlaying(false);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Play");

    smallViewsMouse(button, QEvent::MouseButtonPress, 10);
    EXPECT_TRUE(button.pressed());
    smallViewsMouse(button, QEvent::MouseButtonRelease, 10);
    EXPECT_EQ(calls, 1);
    smallViewsMouse(button, QEvent::MouseButtonPress, 10);
    // At 500 the pointer is far past the button's right edge. The press was valid, but the release
    // decides, so the count stays at 1.
    smallViewsMouse(button, QEvent::MouseButtonRelease, 500);
    EXPECT_EQ(calls, 1) << "released outside";

    button.setEnabled(false);
    smallViewsMouse(button, QEvent::MouseButtonPress, 10);
    EXPECT_FALSE(button.pressed());
    smallViewsMouse(button, QEvent::MouseButtonRelease, 10);
    EXPECT_EQ(calls, 1) << "a disabled button ignores the mouse";
    // doAction does not pass through mouse events, so being disabled does not stop it here. The
    // count goes from 1 to 2.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(calls, 2) << "the accessibility press still runs the handler";
}

TEST(NativeStudioPlayButton, aDisabledButtonIsAGreyWell) {
    NativeStudioPlayButton button([] {});
    button.resize(button.sizeHint());
    button.setEnabled(false);
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps Qt from filling the widget's background, so
    // the image holds only what the button paints.
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(3, 13).rgb(), studio_tokens::subtleFillColour().resolve().rgb());
    button.setEnabled(true);
    // Without this clear, the grey well of the first rendering would remain under the second and
    // could mix into the probed pixel.
    image.fill(Qt::transparent);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(3, 13).rgb(), studio_tokens::solidAccentColour().resolve().rgb());
}

// Gives 21 for black on white (1.05 / 0.05) and 1 for equal colours. Taking the larger luminance
// first makes the order of the arguments irrelevant.
double smallViewsContrast(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The darkest and the lightest pixel of a rectangle: on a text, its ink and its background.
std::pair<QColor, QColor> smallViewsExtremes(const QImage& image, const QRect& area) {
    // The seeds are the opposite extremes, so a pixel of any other luminance replaces them. An
    // area that is all white returns white twice, which gives a contrast of 1 and fails the test.
    QColor darkest = Qt::white;
    QColor lightest = Qt::black;
    // QRect's bottom() and right() name the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (relativeLuminance(colour) < relativeLuminance(darkest)) {
                darkest = colour;
            }
            if (relativeLuminance(colour) > relativeLuminance(lightest)) {
                lightest = colour;
            }
        }
    }
    return {darkest, lightest};
}

TEST(NativeStudioSmallViews, chipAndButtonTextsKeepTheirContrast) {
    // The checks below are EXPECT, not ASSERT, so a failure does not leave the test early and the
    // saved mode is still restored for later tests.
    const NativePalette::Mode savedMode = NativePalette::mode();
    for (const NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(mode);
        for (const bool complete : {false, true}) {
            const QSize size = studioStatusChipSize(complete).toSize();
            QImage image(size, QImage::Format_RGB32);
            // An opaque start in the window colour means that translucent fills are measured as
            // blended, the way they look in a window.
            image.fill(NativePalette::windowBackground().resolve());
            QPainter painter(&image);
            drawStudioStatusChip(painter, QRectF(QPointF(0, 0), QSizeF(size)), complete);
            painter.end();
            // Covers x from 23 to width - 6 and y from 4 to 17. That leaves out the dot or ring,
            // which could otherwise be taken for the ink.
            const auto [ink, paper] = smallViewsExtremes(image, QRect(23, 4, size.width() - 28, 14));
            // 4.5 to 1 is the WCAG AA minimum for text of normal size.
            EXPECT_GE(smallViewsContrast(ink, paper), 4.5) << (complete ? "Complete" : "In progress");
        }
        for (const bool hovering : {false, true}) {
            const QSize size = studioPlayButtonSize().toSize();
            QImage image(size, QImage::Format_RGB32);
            image.fill(NativePalette::windowBackground().resolve());
            QPainter painter(&image);
            // The third flag is the hover state, the only one that varies here.
            drawStudioPlayButton(painter, QRectF(QPointF(0, 0), QSizeF(size)), {false, false, hovering, true});
            painter.end();
            const auto [ink, paper] = smallViewsExtremes(image, QRect(4, 4, size.width() - 8, 18));
            EXPECT_GE(smallViewsContrast(paper, ink), 4.5) << "Play" << (hovering ? ", hovered" : "");
        }
    }
    NativePalette::setMode(savedMode);
}

TEST(NativeStudioSoundRow, opensOnADoubleClickReleasedInside) {
    NativeStudioSoundRow row;
    row.resize(300, 40);
    int opens = 0;
    row.setOnOpen([&] { ++opens; });
    smallViewsMouse(row, QEvent::MouseButtonPress, 10);
    smallViewsMouse(row, QEvent::MouseButtonRelease, 10);
    EXPECT_EQ(opens, 0) << "a single click";
    // Qt delivers the second press of a double click as MouseButtonDblClick, so this event arms
    // the opening and the release after it decides.
    smallViewsMouse(row, QEvent::MouseButtonDblClick, 10);
    smallViewsMouse(row, QEvent::MouseButtonRelease, 400);
    EXPECT_EQ(opens, 0) << "the second click released outside";
    smallViewsMouse(row, QEvent::MouseButtonPress, 10);
    smallViewsMouse(row, QEvent::MouseButtonRelease, 10);
    smallViewsMouse(row, QEvent::MouseButtonDblClick, 10);
    smallViewsMouse(row, QEvent::MouseButtonRelease, 12);
    EXPECT_EQ(opens, 1);
}

TEST(NativeStudioSoundRow, fillsARoundedRowOnlyWhileHovered) {
    NativeStudioSoundRow row;
    row.resize(300, 40);
    // Renders afresh at each call, so every check below sees the hover state of that moment. The
    // pair is the centre pixel and the top left corner.
    const auto middle = [&row] {
        QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return std::pair{image.pixelColor(150, 20), image.pixelColor(0, 0)};
    };
    EXPECT_EQ(middle().first.alpha(), 0);
    test::sendEnter(row);
    EXPECT_TRUE(row.hovering());
    // rgba() compares alpha as well, so a fill with the right hue but the wrong opacity fails.
    EXPECT_EQ(middle().first.rgba(), studio_tokens::hoverFillColour().resolve().rgba());
    EXPECT_EQ(middle().second.alpha(), 0) << "the corners are rounded";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.hovering());
    EXPECT_EQ(middle().first.alpha(), 0);
}

TEST(NativeStudioSoundRow, dragsItsFileOncePerPressFromTheFirstEventThatHasOne) {
    NativeStudioSoundRow row;
    row.resize(300, 40);
    std::vector<std::optional<QUrl>> answers{std::nullopt, QUrl::fromLocalFile("/tmp/Soft pop.wav")};
    int asked = 0;
    row.setDragFile([&]() -> std::optional<QUrl> {
        // The index stops at the last answer: the first request gets no file, and the second and
        // all later ones get the URL.
        const std::size_t i = std::min<std::size_t>(std::size_t(asked), answers.size() - 1);
        ++asked;
        return answers[i];
    });
    struct Drag {
        QList<QUrl> urls;
        Qt::DropActions actions;
        QSize image;
        QPoint hotSpot;
    };
    std::vector<Drag> drags;
    row.setDragStarter([&](QWidget&, StudioDragRequest request) {
        // The request is a by-value parameter and ends with this call, so everything the checks
        // need is copied out now.
        drags.push_back({request.data->urls(), request.actions, request.image.deviceIndependentSize().toSize(),
                         request.hotSpot});
    });

    smallViewsMouse(row, QEvent::MouseButtonPress, 10);
    // Four points of travel are enough for the row to ask for its file. Were this move ignored,
    // the one to 18 would receive the empty first answer and no drag would start.
    smallViewsMouse(row, QEvent::MouseMove, 14);
    EXPECT_TRUE(drags.empty()) << "no file yet";
    EXPECT_FALSE(row.dragStarted());
    smallViewsMouse(row, QEvent::MouseMove, 18);
    ASSERT_EQ(drags.size(), 1u) << "the later event starts it";
    EXPECT_EQ(drags[0].urls, QList<QUrl>{QUrl::fromLocalFile("/tmp/Soft pop.wav")});
    EXPECT_EQ(drags[0].actions, Qt::CopyAction | Qt::LinkAction);
    EXPECT_EQ(drags[0].hotSpot, QPoint(16, 16)) << "the 32-point icon centred on the pointer";
    smallViewsMouse(row, QEvent::MouseMove, 30);
    EXPECT_EQ(drags.size(), 1u) << "one drag per press";
    // Two requests, at 14 and 18: once a drag has started, the move to 30 does not even ask for
    // the file.
    EXPECT_EQ(asked, 2);
    smallViewsMouse(row, QEvent::MouseButtonRelease, 30);
    smallViewsMouse(row, QEvent::MouseButtonPress, 10);
    smallViewsMouse(row, QEvent::MouseMove, 14);
    EXPECT_EQ(drags.size(), 2u) << "a new press may drag again";
}

TEST(NativeStudioGroupIcon, drawsItsSectionsGlyphAtItsSize) {
    for (const StudioKind::Section section : allSections()) {
        NativeStudioGroupIcon icon(section, 24);
        EXPECT_EQ(icon.size(), QSize(24, 24));
        QImage image(icon.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        icon.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Counts pixels with any alpha. More than 20 of the 576 must be touched, which catches a
        // section whose glyph is missing without fixing its shape.
        int inked = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
            }
        }
        EXPECT_GT(inked, 20) << title(section);
    }
}

} // namespace
} // namespace zav
