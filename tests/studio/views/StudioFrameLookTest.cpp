/*
 * Paints the pieces that frame the Studio page onto one sheet and saves it as two PNG files for a
 * person to judge; the assertions cover just the saves. Small helper widgets stand in for pieces
 * that exist as drawing functions or need simple content. Rows are stacked with `y` as the running
 * top, and containers get their width first and then their height from it. The sheet is shown and
 * posted events are run before rendering, so that layouts have settled. Palette mode and Reduce
 * Motion are shared by the process and are put back at the end.
 */
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "design/TypeScale.h"
#include "studio/views/NativeStudioChip.h"
#include "studio/views/NativeStudioFlow.h"
#include "studio/views/NativeStudioLegendKey.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/NativeStudioSkeleton.h"
#include "studio/views/NativeStudioSplitView.h"
#include "studio/views/NativeStudioSuggestionCard.h"
#include "studio/views/NativeStudioToolbar.h"
#include "studio/views/NativeStudioWrap.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioStatusAndPlayDrawing.h"

#include "QtTestSupport.h"
#include "StudioViewsTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace zav {
namespace {

// Paints through a drawing function: the status chips and play buttons, whose own views come later.
class FramePainted final : public QWidget {
public:
    // The function is kept and called on each paint, possibly long after construction, so it must
    // own whatever it captures.
    FramePainted(std::function<void(QPainter&, const QRectF&)> draw, QWidget* parent)
        : QWidget(parent)
        , draw_(std::move(draw)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        draw_(painter, QRectF(rect()));
    }

private:
    std::function<void(QPainter&, const QRectF&)> draw_;
};

// A pane of the split view in a fill of its own.
class FramePane final : public QWidget {
public:
    FramePane(QString title, QWidget* parent = nullptr)
        : QWidget(parent)
        , title_(std::move(title)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Colours are resolved inside the paint, so the same pane comes out right in both palette
        // modes.
        painter.fillRect(rect(), studio_tokens::cardFillColour().resolve());
        painter.setPen(studio_tokens::mutedTextColour().resolve());
        painter.setFont(systemFont(11, QFont::Normal));
        painter.drawText(rect(), Qt::AlignCenter, title_);
    }

private:
    QString title_;
};

// The short title is optional. Pills that have one can give up length before they give up their
// place, as "Loop playback" can shrink to "Loop".
NativeStudioPill* framePill(const QString& title, std::optional<QString> symbol, std::optional<QString> shortTitle = {}) {
    auto* pill = new NativeStudioPill(title, std::move(symbol), NativeStudioPill::Style::bordered, [] {});
    pill->setShortTitle(std::move(shortTitle));
    return pill;
}

// Builds a new set of pills on each call, because a widget can have one parent only and the test
// makes three toolbars. `more` is a single pill named in both of the last two lists.
NativeStudioToolbar* frameToolbar(QWidget* parent) {
    auto* more = framePill("More", QString("ellipsis"));
    auto* toolbar = new NativeStudioToolbar(
        {framePill("Sounds", QString("chevron.left"))},
        {{framePill("Loop playback", QString("repeat"), QString("Loop")),
          framePill("Snap to grid", QString("grid"), QString("Snap"))},
         {framePill("Record take", QString("studio.mic"), QString("Record")),
          framePill("Export audio", QString("studio.export"), QString("Export"))}},
        {more}, {more}, parent);
    return toolbar;
}

// The frame of the Studio page in light and dark, at twice the size as on a 2× screen: studio-frame.png.
TEST(StudioFrameLook, rendersTheFramePiecesInBothAppearances) {
    SystemAccessibility::shared().setReduceMotion(true); // the placeholder's shine stays parked
    QWidget sheet;
    constexpr int kWidth = 640;
    // Provisional and tall enough to work in; the sheet is cut to the real height after the last
    // row.
    sheet.resize(kWidth, 2000);
    int y = 12;
    const auto caption = [&](const QString& text) {
        auto* label = new test::StudioSheetCaption(text, &sheet);
        label->setGeometry(16, y, kWidth - 32, 14);
        y += 20;
    };

    caption("Segmented: 3 items, 4 items (second chosen), filled to 360");
    {
        auto* three = new NativeStudioSegmented({"Wave", "Frequencies", "Both"}, "Display", &sheet);
        three->setGeometry(16, y, three->sizeHint().width(), 26);
        auto* four = new NativeStudioSegmented({"All", "Blocks", "Sounds", "Recent"}, "Sources", &sheet);
        // Starts 8 after the right edge of the first control, which sits at 16: 16 + width + 8.
        four->setGeometry(24 + three->width(), y, four->sizeHint().width(), 26);
        four->setSelectedIndex(1);
        y += 34;
        auto* filled = new NativeStudioSegmented({"Seconds", "Frames"}, "Units", &sheet);
        // At its size hint the control is as wide as its items need; here it is told to fill the
        // 360 points it is given.
        filled->setFills(true);
        filled->setGeometry(16, y, 360, 26);
        y += 40;
    }

    caption("Suggestion cards at 259 and 320 points, in a flow; legend keys");
    {
        auto* narrow = new NativeStudioSuggestionCard("sparkles", "Describe a sound",
                                                      "Write what you hear and Studio builds the layers for it.", {});
        auto* wide = new NativeStudioSuggestionCard(
            "Interface", "Start from a click",
            "A short interface sound with a bright attack, a soft tail and a long explanation that goes on past "
            "three lines so the cut shows at the end of the third.",
            {});
        auto* flow = new NativeStudioFlow({narrow}, 259, 84, &sheet);
        // The column limit comes before heightForWidth, because the height depends on how many
        // columns the cards are spread over.
        flow->setMaxColumns(1);
        flow->setGeometry(16, y, 259, flow->heightForWidth(259));
        auto* flowWide = new NativeStudioFlow({wide}, 320, 84, &sheet);
        flowWide->setMaxColumns(1);
        // The second flow starts 16 after the first one ends: 16 + 259 + 16 = 291.
        flowWide->setGeometry(291, y, 320, flowWide->heightForWidth(320));
        // The sheet has not been shown yet, so no layout pass has run. Setting the geometry by
        // hand puts the cards in place at once.
        flowWide->flowLayout().setGeometry(flowWide->rect());
        flow->flowLayout().setGeometry(flow->rect());
        // The next row starts below the taller of the two; the wider card has the longer text, so
        // either could win.
        y += std::max(flow->height(), flowWide->height()) + 8;
        auto* pitch = new NativeStudioLegendKey(true, &sheet);
        pitch->move(16, y);
        auto* loudness = new NativeStudioLegendKey(false, &sheet);
        loudness->move(44, y);
        y += 24;
    }

    caption("Loading placeholder, 600 × 400");
    {
        auto* skeleton = new NativeStudioSkeleton(&sheet);
        skeleton->setGeometry(16, y, 600, 400);
        y += 408;
    }

    caption("Toolbar at 600, 420 and 300 points");
    // The same toolbar at three widths, to show how it gives way as room runs out.
    for (const int width : {600, 420, 300}) {
        auto* toolbar = frameToolbar(&sheet);
        toolbar->setGeometry(16, y, width, 36);
        y += 42;
    }

    caption("Split view with hairline dividers");
    {
        auto* split = new NativeStudioSplitView(Qt::Horizontal, &sheet);
        split->addWidget(new FramePane("Sources"));
        split->addWidget(new FramePane("Editor"));
        split->addWidget(new FramePane("Inspector"));
        split->setGeometry(16, y, 600, 70);
        // The sizes add up to the width of 600. They are set after the geometry, so that the
        // splitter divides its real width.
        split->setSizes({160, 280, 160});
        y += 80;
    }

    caption("Wrapping chip rows: expanded and collapsed beside the toggle");
    for (const bool collapsed : {false, true}) {
        std::vector<QWidget*> chips;
        for (const char* kind : {"All", "Interface", "Motion presets", "tones", "Haptic", "Ambience", "Voices",
                                    "Impacts", "Whooshes", "Risers"}) {
            chips.push_back(new NativeStudioChip(kind, kind, NativePalette::accent(), {}));
        }
        // The cast holds because the loop above fills the vector with chips and nothing else.
        static_cast<NativeStudioChip*>(chips[0])->setSelected(true);
        auto* wrap = new NativeStudioWrap(chips, 8, &sheet);
        auto* toggle = framePill(collapsed ? "More" : "Less", std::nullopt);
        toggle->setSmall(true);
        toggle->setParent(wrap);
        // The toggle is a child of the wrap but is handed over separately, so it is not counted
        // among the chips.
        wrap->setToggle(toggle);
        wrap->setCollapsed(collapsed);
        // Toggle and collapsed state are set first, since both affect how many rows the chips take
        // and so the height for 420 points.
        wrap->setGeometry(16, y, 420, wrap->heightForWidth(420));
        wrap->layout()->setGeometry(wrap->rect());
        // Adds the real height, as the expanded and the collapsed version differ.
        y += wrap->height() + 12;
    }

    caption("Status chips; play buttons: play, hovered, pressed, stop, disabled");
    {
        int x = 16;
        for (const bool complete : {true, false}) {
            const int w = int(studioStatusChipSize(complete).width());
            // `complete` is captured by value: the chip paints after the loop has ended, when a
            // reference to the loop variable would be dangling. The same goes for `look` below.
            auto* chip = new FramePainted([complete](QPainter& p, const QRectF& r) { drawStudioStatusChip(p, r, complete); },
                                          &sheet);
            // The chips are 22 high and start 2 lower than the play buttons that share the row.
            chip->setGeometry(x, y + 2, w, 22);
            x += w + 8;
        }
        const QSizeF size = studioPlayButtonSize();
        // Read against the caption, the flags are stop, pressed, hovered and enabled, in that
        // order. The second entry, with the third and fourth flags set, is the hovered play
        // button, and the last, with none set, is the disabled one.
        const StudioPlayButtonLook looks[] = {
            {false, false, false, true}, {false, false, true, true}, {false, true, false, true},
            {true, false, false, true},  {false, false, false, false}};
        for (const StudioPlayButtonLook& look : looks) {
            auto* button =
                new FramePainted([look](QPainter& p, const QRectF& r) { drawStudioPlayButton(p, r, look); }, &sheet);
            button->setGeometry(x, y, int(size.width()), int(size.height()));
            x += int(size.width()) + 8;
        }
        y += 40;
    }
    sheet.resize(kWidth, y);
    // Direct children only: a toolbar or a collapsed wrap decides for itself which of its own
    // widgets are hidden, and showing those here would spoil the picture.
    for (QWidget* child : sheet.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->show();
    }
    sheet.show();
    // Lets the layout requests queued by showing the sheet take effect before it is rendered.
    test::runPostedEvents();

    const NativePalette::Mode savedMode = NativePalette::mode();
    // Two sheets side by side at two pixels per point: 2560 by 2y for a width of 640.
    QImage image(QSize(kWidth * 2, y) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    QPainter painter(&image);
    int column = 0;
    for (const NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(mode);
        // The light sheet is painted at x 0 and the dark one at x 640, because the column counts
        // up after use.
        const QPoint origin(column++ * kWidth, 0);
        painter.fillRect(QRect(origin, sheet.size()), NativePalette::windowBackground().resolve());
        // The sheet's own background is left out, so the palette fill underneath shows through.
        sheet.render(&painter, origin, QRegion(), QWidget::DrawChildren);
    }
    painter.end();

    // The dark appearance once more at 1×, for crispness on an ordinary screen.
    NativePalette::setMode(NativePalette::Mode::dark);
    QImage single(sheet.size(), QImage::Format_ARGB32_Premultiplied);
    single.fill(NativePalette::windowBackground().resolve());
    sheet.render(&single, QPoint(), QRegion(), QWidget::DrawChildren);
    NativePalette::setMode(savedMode);
    // Undone before the expectations, so a failed save can't carry the setting into other tests.
    SystemAccessibility::shared().setReduceMotion(false);
    const QDir folder(QCoreApplication::applicationDirPath());
    EXPECT_TRUE(image.save(folder.filePath("studio-frame.png")));
    EXPECT_TRUE(single.save(folder.filePath("studio-frame-1x.png")));
}

} // namespace
} // namespace zav
