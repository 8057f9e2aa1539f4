/*
 * Exercises the add-source pills, the colour swatches, the folding inspector sections and the
 * recording label, mostly without a session. Pills are built from a set of callbacks, and their
 * look is then driven by small state values applied from outside, so the tests apply a state and
 * read back title, size, tooltip and accessibility. The folding test adds a session to check that
 * what is folded is also stored. Pills come either inside a row that owns them or loose, in which
 * case the test deletes them. A closing look sheet draws the parts together.
 */
#include "studio/views/layers/StudioAddSourcePills.h"
#include "studio/views/layers/StudioInspectorFolding.h"

#include "studio/session/StudioSessionTestSupport.h"

#include "controls/dialogs/NativeAlert.h"
#include "design/ColourHelpers.h"
#include "design/NativePalette.h"
#include "platform/ManualMainQueue.h"
#include "studio/views/NativeStudioFoldHeading.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/StudioColourSwatch.h"
#include "studio/views/StudioColours.h"
#include "studio/views/canvas/NativeStudioCanvas.h"

#include "studio/views/StudioViewsTestSupport.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zav {
namespace {

// Counts how often each source is asked for, one counter per callback.
struct Clicks {
    int record = 0, computer = 0, library = 0, video = 0;
    // The callbacks point back at this object, so it has to outlive any pill that is going to be
    // clicked.
    StudioAddSourceActions actions() {
        return {[this] { ++record; }, [this] { ++computer; }, [this] { ++library; }, [this] { ++video; }};
    }
};

TEST(StudioAddSourcePillViews, fourPillsInOrderEachDoingItsOwnActionOnAClick) {
    Clicks clicks;
    std::vector<NativeStudioPill*> pills;
    // The row owns the pills as child widgets; the vector only lists them and must not be used to
    // delete them.
    std::unique_ptr<QWidget> row(makeEmptyActions(clicks.actions(), &pills));
    ASSERT_EQ(pills.size(), 4u);
    EXPECT_EQ(row->objectName(), "studioEmptyActions");
    // Sizing and showing the row runs its layout. Before that the pills' geometry would say
    // nothing about gaps or centring.
    row->resize(row->sizeHint());
    row->show();

    QStringList titles;
    for (NativeStudioPill* pill : pills) {
        titles << pill->title();
        EXPECT_EQ(pill->parentWidget(), row.get());
        EXPECT_EQ(pill->style(), NativeStudioPill::Style::bordered);
        EXPECT_TRUE(pill->isEnabled());
        EXPECT_EQ(pill->geometry().center().y(), pills[0]->geometry().center().y()) << "centred on one line";
    }
    EXPECT_EQ(titles, (QStringList{"Record", "From Computer", "Library", "Video"}));
    for (std::size_t i = 1; i < pills.size(); ++i) {
        // QRect::right() is left + width - 1, hence the extra 1. A pill at 0 with width 100 has
        // right 99; with the next one at 108, 108 - 99 - 1 gives the gap of 8.
        EXPECT_EQ(pills[i]->geometry().left() - pills[i - 1]->geometry().right() - 1, 8);
    }
    EXPECT_EQ(pills[0]->toolTip(), "Record with your microphone, up to 30 seconds");
    // Record can be on or off, so screen readers meet it as a check box; Library just acts, so it
    // is a button.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(pills[0])->role(), QAccessible::CheckBox);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(pills[2])->role(), QAccessible::Button);

    for (NativeStudioPill* pill : pills) {
        QTest::mouseClick(pill, Qt::LeftButton);
    }
    // Comparing all four counters at once also catches a pill that fires twice or sets off a
    // neighbour's action as well.
    EXPECT_EQ((std::vector<int>{clicks.record, clicks.computer, clicks.library, clicks.video}),
              (std::vector<int>{1, 1, 1, 1}));
}

TEST(StudioAddSourcePillViews, aPillWithoutAnActionIsDisabledAndSaysWhy) {
    StudioAddSourceActions actions;
    // Only the library callback is filled in. An empty callback is what disables a pill, and
    // missingReason then becomes its tooltip.
    actions.library = [] {};
    actions.missingReason = "Reference videos come in a later version";
    // These pills have no parent, so the test owns them and deletes them at the end.
    std::vector<NativeStudioPill*> pills = makeAddSourcePills(actions);
    EXPECT_FALSE(pills[3]->isEnabled());
    EXPECT_EQ(pills[3]->toolTip(), "Reference videos come in a later version");
    EXPECT_TRUE(pills[2]->isEnabled());
    for (NativeStudioPill* pill : pills) {
        delete pill;
    }
}

TEST(StudioAddSourcePillViews, aRecordPillShowsTheRunningTake) {
    std::vector<NativeStudioPill*> pills = makeAddSourcePills(Clicks().actions());
    NativeStudioPill& record = *pills[0];
    // Kept to show two things: the longer running title widens the pill, and going back to
    // "Record" restores exactly this size.
    const QSize idle = record.sizeHint();
    applyRecordPill(record, {"Stop · 0:07", true, "Click to stop recording"});
    EXPECT_TRUE(record.isOn());
    EXPECT_EQ(record.title(), "Stop · 0:07");
    EXPECT_EQ(record.toolTip(), "Click to stop recording");
    EXPECT_EQ(record.accessibleValueText(), "On");
    EXPECT_GT(record.sizeHint().width(), idle.width());
    // The same call ends the take: title, on state and tooltip are replaced together, so nothing
    // of the running state stays behind.
    applyRecordPill(record, {"Record", false, "Record with your microphone, up to 30 seconds"});
    EXPECT_FALSE(record.isOn());
    EXPECT_EQ(record.sizeHint(), idle);
    for (NativeStudioPill* pill : pills) {
        delete pill;
    }
}

TEST(StudioAddSourcePillViews, aRecordingPillsTitleReadsAtFourAndAHalfToOneInBothAppearances) {
    // The palette mode is shared by the whole process. It is saved here and put back below, and
    // the checks in between use EXPECT, which does not leave the test before that happens.
    const NativePalette::Mode saved = NativePalette::mode();
    std::vector<NativeStudioPill*> pills = makeAddSourcePills(Clicks().actions());
    NativeStudioPill& record = *pills[0];
    applyRecordPill(record, {"Stop · 0:07", true, "Click to stop recording"});
    record.resize(record.sizeHint());
    for (const auto mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(mode);
        QImage image(record.size(), QImage::Format_ARGB32_Premultiplied);
        // Resolved after the mode is set, since the colour depends on it. The fill stands in for
        // the window behind the pill.
        const QColor window = NativePalette::windowBackground().resolve();
        image.fill(window);
        // DrawChildren without DrawWindowBackground keeps the widget from painting its own
        // background, so what the pill draws blends with the fill above.
        record.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The wash inside the pill, and the strongest ink drawn on it.
        const QColor wash = image.pixelColor(4, record.height() / 2);
        double best = 0;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 4; y < image.height() - 4; ++y) {
                // Smoothed letter edges mix ink and wash and so have less contrast. The highest
                // ratio found is therefore the one of the full ink, and the four rows at top and
                // bottom are skipped to keep the border out.
                best = std::max(best, contrastRatio(image.pixelColor(x, y), wash));
            }
        }
        // 4.5 to 1 is the WCAG AA minimum for text of normal size.
        EXPECT_GE(best, 4.5) << (mode == NativePalette::Mode::light ? "light" : "dark");
    }
    NativePalette::setMode(saved);
    for (NativeStudioPill* pill : pills) {
        delete pill;
    }
}

TEST(StudioColourSwatchView, fillsTheCircleOnePointInsideItsImage) {
    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        QImage image(QSize(12, 12) * ratio, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, the painter works in points and the drawing call is the same at both
        // scales. pixelColor still counts device pixels, so each probe is multiplied: the centre
        // is (6, 6) at 1x and (12, 12) at 2x.
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        EXPECT_TRUE(drawColourSwatch(painter, QColor("#FF8800"), QRectF(0, 0, 12, 12)));
        // Painting has to be finished before the image is read.
        painter.end();
        EXPECT_EQ(image.pixelColor(6 * ratio, 6 * ratio), QColor("#FF8800"));
        EXPECT_EQ(image.pixelColor(0, 6 * ratio).alpha(), 0) << "the 1-point margin stays clear";
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        // The circle spans 1 to 11 points. Its top edge at 1 is smoothed, so full opacity is
        // checked at 2.
        EXPECT_EQ(image.pixelColor(6 * ratio, (2 * ratio)).alpha(), 255) << "the circle reaches 1 point in";
    }
    const QIcon icon = colourSwatchIcon(QColor("#336699"));
    EXPECT_EQ(icon.availableSizes().size(), 2);
}

TEST(StudioInspectorFoldingView, aHeadingClickFoldsTheSectionAndStoresTheTitles) {
    studio_session_test::SessionHarness h;
    // Starts from an explicit empty list: nothing is folded, and the key exists for the lookups
    // below.
    h.library.values[std::string(StudioChoices::kInspectorFoldedKey)] = nlohmann::json::array();
    // The parent is declared before the heading and the body so that they are destroyed first and
    // detach from it. In the other order it would try to delete children that live on the stack.
    QWidget parent;
    NativeStudioFoldHeading heading(QStringLiteral("Sound"), QStringLiteral("waveform"), &parent);
    QWidget body(&parent);
    // isVisible() is true only if the ancestors are shown as well, so without this the body would
    // count as invisible even when unfolded.
    parent.show();

    toggleInspectorSection(h.session, "Sound", heading, body);
    EXPECT_TRUE(heading.folded());
    EXPECT_EQ(heading.accessibleExpanded(), false);
    EXPECT_FALSE(body.isVisible());
    // The braces make a one-element array, not a plain string: the stored value is a list of
    // folded titles.
    EXPECT_EQ(h.library.values.at(std::string(StudioChoices::kInspectorFoldedKey)), nlohmann::json({"Sound"}));

    toggleInspectorSection(h.session, "Sound", heading, body);
    EXPECT_FALSE(heading.folded());
    EXPECT_TRUE(body.isVisible());
    EXPECT_EQ(h.library.values.at(std::string(StudioChoices::kInspectorFoldedKey)), nlohmann::json::array());
}

TEST(StudioInspectorFoldingView, theClockLineShowsOnlyWhileANewSoundIsRecorded) {
    QLabel label;
    applyRecordLabel(label, {true, "0:03 · click Record to stop"});
    EXPECT_FALSE(label.isHidden());
    EXPECT_EQ(label.text(), "0:03 · click Record to stop");
    // A default state means no recording is running, so the label hides instead of showing an
    // empty line.
    applyRecordLabel(label, {});
    EXPECT_TRUE(label.isHidden());
}

// A look sheet: the empty canvas with its pills, the add-source row with a take running, and the colour
// swatches of the eight layer colours.
TEST(StudioLayerViewsLook, rendersTheEmptyCanvasTheRecordingPillAndTheSwatches) {
    // The canvas refers to this queue, so it is declared before the sheet that owns the canvas and
    // outlives it.
    ManualMainQueue queue;
    QWidget sheet;
    sheet.setAttribute(Qt::WA_NoSystemBackground);
    sheet.resize(560, 420);
    int y = 12;
    // Places a caption at y and moves y 18 down, 14 for the text and 4 of gap, so whatever follows
    // can be placed at y directly. The first caption takes y from 12 to 30.
    const auto caption = [&](const QString& text) {
        auto* label = new test::StudioSheetCaption(text, &sheet);
        label->setGeometry(16, y, 528, 14);
        y += 18;
    };

    caption("The empty canvas with its pills");
    auto* canvas = new NativeStudioCanvas(queue, &sheet);
    canvas->setGeometry(16, y, 528, 200);
    canvas->setIsEmpty(true);
    canvas->setEmptyActions(makeEmptyActions(Clicks().actions()));
    y += 212;

    caption("The add-source pills while a take runs");
    std::vector<NativeStudioPill*> pills;
    QWidget* row = makeEmptyActions(Clicks().actions(), &pills);
    row->setParent(&sheet);
    // The running title is applied before adjustSize, so the row gets the width the longer text
    // needs.
    applyRecordPill(*pills[0], {"Stop · 0:07", true, "Click to stop recording"});
    row->adjustSize();
    row->move(16, y);
    y += row->height() + 16;

    caption("Colour swatches, 12 points each");
    class Swatches final : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            for (int i = 0; i < 8; ++i) {
                // Swatches are 20 apart and 12 wide: the eighth starts at 140 and ends at 152,
                // within the 200 given to the widget.
                drawColourSwatch(painter, layerColour(i).resolve(), QRectF(i * 20, 0, 12, 12));
            }
        }
    };
    auto* swatches = new Swatches(&sheet);
    swatches->setGeometry(16, y, 200, 12);
    y += 24;
    // Fits the height to what was placed, replacing the first guess of 420.
    sheet.resize(560, y);

    sheet.show();
    QApplication::processEvents();
    EXPECT_TRUE(test::saveLookSheet(sheet, QStringLiteral("studio-layer-pills")));
}

} // namespace
} // namespace zav
