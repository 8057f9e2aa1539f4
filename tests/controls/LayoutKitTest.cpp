/*
 * Checks to the pixel how stacks, pinned views, labels and scroll views size and place what they
 * hold, and that a label's kept measures and shaped lines never go stale. Most placement tests
 * build views off screen, resize the holder and call activate() to force a layout pass before
 * reading geometry; the ones that depend on real layout events show the widget and run the posted
 * events instead. Two tests keep one label alive through a chain of changes and compare it after
 * each with a label newly made in the same state. The tests share no fixture; the palette mode is
 * the one global they touch, and it is set back.
 */
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"

#include "QtTestSupport.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "design/TypeScale.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <gtest/gtest.h>

namespace zav {
namespace {

// Setting a fixed size makes minimum and maximum equal, so no layout can stretch or squeeze the
// view and expected rectangles can be written as plain numbers. Whoever calls this has to give the
// view a parent, as nothing else deletes it.
QWidget* fixedView(int width, int height) {
    auto* view = new QWidget; // adopted by the stack or container it is put into
    view->setFixedSize(width, height);
    return view;
}

// The numbers of a StackLength are its wanted length, its minimum and its maximum, and the flag
// says whether it takes leftover space. Each case starts from the wanted lengths and then either
// hands out the surplus or takes back the shortage.
TEST(LayoutKit, stackLengthsShareSpaceLeftOverAndGiveUpSpaceMissing) {
    struct Case {
        std::vector<StackLength> views;
        int available;
        std::vector<int> expected;
        const char* what;
    };
    // Third case: 50 is wanted and 100 is there, so an even split of the other 50 would give 55
    // and 45; the second stops at its maximum of 35 and the first takes the rest, 65. Fifth case:
    // 80 is wanted and 50 is there; the views can give up 40 and 20, so the missing 30 is split 20
    // to 10, leaving 20 and 30. In the last case the result may exceed the space, because a
    // minimum wins over the available length.
    const Case cases[] = {
        {{{30, 10, 100, false}, {20, 20, 20, false}}, 100, {30, 20}, "rest stays empty"},
        {{{30, 10, 100, true}, {20, 20, 20, false}}, 100, {80, 20}, "rest to the expanding view"},
        {{{30, 0, 100, true}, {20, 0, 35, true}}, 100, {65, 35}, "shares until a maximum is reached"},
        {{{30, 10, 100, false}, {20, 20, 20, false}}, 40, {20, 20}, "shrinks what may shrink"},
        {{{40, 0, 100, false}, {40, 20, 100, false}}, 50, {20, 30}, "in proportion to the room"},
        {{{30, 30, 30, false}}, 10, {30}, "never below the minimum"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(distributeStackLengths(c.views, c.available), c.expected) << c.what;
    }
}

// A hidden view takes neither height nor spacing but keeps its place in arrangedViews(). The
// custom spacing after b therefore becomes the gap between b and c, although the hidden view
// stands between them in the list.
TEST(LayoutKit, aVerticalStackRunsTopDownOnItsLeadingEdge) {
    QWidget* a = fixedView(50, 20);
    QWidget* b = fixedView(80, 30);
    QWidget* hidden = fixedView(60, 60);
    QWidget* c = fixedView(40, 10);
    std::unique_ptr<NativeStackView> stack = makeStack({a, b, hidden, c}, true, 8);
    hidden->hide();
    stack->setCustomSpacing(20, *b);
    stack->setEdgeInsets({4, 6, 4, 6});
    // The width is the widest visible view plus both side insets, 80 + 4 + 4; the hidden view
    // counts in neither direction.
    EXPECT_EQ(stack->sizeHint(), QSize(88, 6 + 20 + 8 + 30 + 20 + 10 + 6));
    // The stack is larger than its hint of 88 by 100, so the checks below also show that surplus
    // space stays to the right and at the bottom instead of moving or stretching the views. b
    // starts at 6 + 20 + 8 = 34 and c at 34 + 30 + 20 = 84.
    stack->resize(200, 150);
    stack->layout()->activate();
    EXPECT_EQ(a->geometry(), QRect(4, 6, 50, 20));
    EXPECT_EQ(b->geometry(), QRect(4, 34, 80, 30));
    EXPECT_EQ(c->geometry(), QRect(4, 84, 40, 10));
    EXPECT_EQ(stack->arrangedViews(), (QList<QWidget*>{a, b, hidden, c}));
}

// Each view is centred by its own height within the 60 pixels: (60 - 20) / 2 = 20 for a and (60 -
// 40) / 2 = 10 for b. Along the row b starts at 50 + 10 = 60, and the space beyond it stays empty.
TEST(LayoutKit, aHorizontalStackCentresItsViewsVertically) {
    QWidget* a = fixedView(50, 20);
    QWidget* b = fixedView(30, 40);
    std::unique_ptr<NativeStackView> stack = makeStack({a, b}, false, 10);
    stack->resize(200, 60);
    stack->layout()->activate();
    EXPECT_EQ(a->geometry(), QRect(0, 20, 50, 20));
    EXPECT_EQ(b->geometry(), QRect(60, 10, 30, 40));
}

// The stack lines up the ink, not the widget edge. The optical label is moved left by the rounded
// distance from its edge to the ink of its first letter, so the letter lands at the inset of 10
// where the plain view's edge is. With an inset of 3.2, for example, the label would start at x =
// 7.
TEST(LayoutKit, anOpticalLabelLinesUpTheInkOfItsFirstLetter) {
    auto* optical = new NativeOpticalLabel("Hello");
    QWidget* plain = fixedView(40, 10);
    std::unique_ptr<NativeStackView> stack = makeStack({optical, plain}, true, 0);
    stack->setEdgeInsets({10, 0, 0, 0});
    stack->resize(200, 100);
    stack->layout()->activate();
    const qreal inset = firstGlyphInset(*optical);
    EXPECT_GT(inset, 2); // the label's own 2 pixels plus the bearing of "H"
    EXPECT_EQ(optical->x(), 10 - static_cast<int>(std::lround(inset)));
    EXPECT_EQ(plain->x(), 10);
}

// A label keeps its measures between layout passes: after each change it answers as a label made with the
// new state does, never with what it measured before.
TEST(LayoutKit, aLabelsMeasuresFollowEveryChangeOfWhatTheyDependOn) {
    // Builds the reference by copying text, font, margins, break mode, line limit and maximum
    // width. A further property that affects a label's measures has to be copied here too, or the
    // reference would differ from the label for a reason other than a stale measure.
    const auto fresh = [](const NativeLabel& like) {
        auto label = std::make_unique<NativeLabel>(like.text());
        label->setFont(like.font());
        label->setContentsMargins(like.contentsMargins());
        label->setLineBreakMode(like.lineBreakMode());
        label->setMaximumNumberOfLines(like.maximumNumberOfLines());
        label->setMaximumWidth(like.maximumWidth());
        return label;
    };
    NativeOpticalLabel label(QStringLiteral("Short"));
    // Asking for the measures also fills whatever the label keeps, so the next change in the test
    // meets values that are already stored. Without these calls between the changes, a missing
    // reset could go unnoticed.
    const auto expectSameAsFresh = [&](const char* step) {
        const auto reference = fresh(label);
        EXPECT_EQ(label.sizeHint(), reference->sizeHint()) << step;
        EXPECT_EQ(label.minimumSizeHint(), reference->minimumSizeHint()) << step;
        // Several widths are asked in a row, so a height kept for one width must not be returned
        // for another.
        for (const int width : {60, 120, 400}) {
            EXPECT_EQ(label.heightForWidth(width), reference->heightForWidth(width))
                << step << " at " << width;
        }
        EXPECT_DOUBLE_EQ(label.alignmentRectInsets().left(), firstGlyphInset(*reference)) << step;
    };
    expectSameAsFresh("made");
    const QSize shortHint = label.sizeHint();
    const int shortHeight = label.heightForWidth(60);

    label.setText(QStringLiteral("Wide words that wrap onto several lines at sixty pixels"));
    expectSameAsFresh("new text");
    // Comparing with the fresh label alone would also pass if both ignored the text, so these two
    // checks make sure the change has a visible effect on width and height.
    EXPECT_GT(label.sizeHint().width(), shortHint.width());
    EXPECT_GT(label.heightForWidth(60), shortHeight);

    label.setFont(systemFont(26));
    expectSameAsFresh("new font");
    label.setContentsMargins(10, 4, 10, 4);
    expectSameAsFresh("new margins");
    label.setMaximumNumberOfLines(2);
    expectSameAsFresh("two lines at most");
    // The changes build on each other, so the two-line limit is lifted first; otherwise it would
    // still hold down the heights measured under the maximum width.
    label.setMaximumNumberOfLines(0);
    label.setMaximumWidth(90);
    expectSameAsFresh("a maximum width");
    label.setLineBreakMode(LineBreakMode::truncateTail);
    expectSameAsFresh("truncating");
    label.setText(QStringLiteral("Jump"));
    expectSameAsFresh("back to a short text");
}

TEST(LayoutKit, pinnedViewsKeepTheirInsetsFromTheContainerEdges) {
    QWidget container;
    QWidget* view = fixedView(10, 10);
    // fixedView() has set minimum and maximum to 10 by 10, and such limits would win over the
    // pins. Opening both lets the container decide the size.
    view->setMinimumSize(0, 0);
    view->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QWidget* badge = new QWidget;
    pinToEdges(*view, container, 8);
    // The four insets run top, left, bottom, right. In a container of 200 by 100 that gives x = 2,
    // y = 1, a width of 200 - 2 - 4 = 194 and a height of 100 - 1 - 3 = 96. Pinning also makes the
    // container the parent, which then owns the view.
    pinToEdgesWithInsets(*badge, container, 1, 2, 3, 4);
    EXPECT_EQ(view->parentWidget(), &container);
    container.resize(200, 100);
    container.layout()->activate();
    EXPECT_EQ(view->geometry(), QRect(8, 8, 184, 84));
    EXPECT_EQ(badge->geometry(), QRect(2, 1, 194, 96));
}

// The line keeps its 18 pixels whatever the height, with its top at (height - 18) / 2. At 40 that
// is 11; at 10 it is -4, so the line reaches past both ends instead of shrinking.
TEST(LayoutKit, theToolbarDividerIsAnEighteenPixelLineCentredInAnyHeight) {
    struct Case {
        qreal height, top, bottom;
    };
    for (const Case& c : {Case{40, 11, 29}, Case{18, 0, 18}, Case{10, -4, 14}}) {
        const QRectF line = NativeToolbarDivider::line({1, c.height});
        EXPECT_EQ(line.top(), c.top) << c.height;
        EXPECT_EQ(line.bottom(), c.bottom) << c.height;
        EXPECT_EQ(line.left(), 0);
        EXPECT_EQ(line.width(), 1);
    }
    NativeToolbarDivider divider;
    EXPECT_EQ(divider.sizeHint(), QSize(1, 18));
    divider.resize(1, 40);
    NativePalette::setMode(NativePalette::Mode::dark); // white at alpha 0.1 shows on a black background
    QPixmap canvas(1, 40);
    canvas.fill(Qt::black);
    // Rendering with DrawChildren alone leaves out the window background, so the black canvas
    // stays visible behind the translucent line.
    divider.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    // The mode is global, so it is put back before the check and later tests do not run in dark
    // mode.
    NativePalette::setMode(NativePalette::Mode::system);
    // Row 20 lies inside the line, which spans 11 to 29 at this height. White at alpha 0.1 over
    // black gives about 25 of 255, and the tolerance of 2 covers rounding in the blend.
    EXPECT_NEAR(canvas.toImage().pixelColor(0, 20).red(), 25, 2);
}

// One line cannot wrap, so both wrapping modes become truncation at the tail, while modes that
// already fit one line are kept. The label must also stop reporting height for width, or a layout
// would go on asking it how tall it is at each width.
TEST(LayoutKit, singleLineModeTruncatesWrappingLabelsAndKeepsOtherModes) {
    struct Case {
        LineBreakMode before, after;
    };
    const Case cases[] = {
        {LineBreakMode::wordWrap, LineBreakMode::truncateTail},
        {LineBreakMode::charWrap, LineBreakMode::truncateTail},
        {LineBreakMode::truncateMiddle, LineBreakMode::truncateMiddle},
        {LineBreakMode::truncateHead, LineBreakMode::truncateHead},
        {LineBreakMode::clip, LineBreakMode::clip},
    };
    for (const Case& c : cases) {
        NativeLabel label("A sound of rain on a tin roof");
        label.setLineBreakMode(c.before);
        makeSingleLine(label);
        EXPECT_EQ(label.lineBreakMode(), c.after);
        EXPECT_EQ(label.maximumNumberOfLines(), 1);
        EXPECT_FALSE(label.hasHeightForWidth());
    }
    // The second half looks at the text actually shown: a label with its default break mode, cut
    // at 80 pixels, has to end in an ellipsis. The size is asserted first because the next line
    // indexes the list.
    NativeLabel label("A sound of rain on a tin roof");
    makeSingleLine(label);
    const QStringList shown = label.displayedLines(80);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].endsWith(QChar(0x2026))) << shown[0].toStdString();
}

// The last argument of makeWrappingLabel() picks the secondary text colour when true and the
// primary one when false. isSameObject() compares the dynamic colour itself, so a colour that
// merely looks alike in the current mode does not pass.
TEST(LayoutKit, aWrappingLabelTakesTheTypeScaleAndGrowsTallerWhenNarrower) {
    std::unique_ptr<NativeLabel> label =
        makeWrappingLabel("Rain on a tin roof, recorded at night & slowed down", TextStyle::caption1, true);
    EXPECT_EQ(label->font().pixelSize(), 12);
    EXPECT_TRUE(label->textColour().isSameObject(NativePalette::textSecondary()));
    EXPECT_TRUE(makeWrappingLabel("x", TextStyle::body, false)
                    ->textColour()
                    .isSameObject(NativePalette::textPrimary()));
    ASSERT_TRUE(label->hasHeightForWidth());
    const int wide = label->heightForWidth(1000);
    const int narrow = label->heightForWidth(120);
    EXPECT_LT(wide, narrow);
    // Joining the lines makes the check independent of where the text wraps. The ampersand has to
    // survive, as Qt controls commonly take it for a shortcut marker and drop it.
    EXPECT_TRUE(label->displayedLines(120).join(' ').contains('&')); // shown as written
    EXPECT_EQ(label->firstBaselineOffset(), QFontMetricsF(label->font()).ascent());
}

// A wrapping label given its own preferred width shows its text on one line, and one centred in a
// column wider than its maximum width is as tall as its lines at that maximum width.
TEST(LayoutKit, aWrappingLabelShowsEveryLineAtItsPreferredAndItsMaximumWidth) {
    // The preferred width is a whole number while text widths are fractions. If the hint were
    // rounded down, the last word would no longer fit and would wrap, so several texts, two
    // weights and margins with and without the inset are tried.
    for (const int weight : {QFont::Normal, QFont::DemiBold}) {
        for (const char* text : {"Start your first project", "Nothing here yet", "No matching projects",
                                 "Rain on a tin roof, recorded at night"}) {
            NativeLabel label(QString::fromUtf8(text));
            label.setFont(systemFont(15, static_cast<QFont::Weight>(weight)));
            for (const int side : {NativeLabel::kTextInset, 0}) {
                label.setContentsMargins(side, 0, side, 0);
                EXPECT_EQ(label.displayedLines(label.sizeHint().width()).size(), 1) << text << " " << side;
            }
        }
    }

    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    NativeLabel detail(QStringLiteral("A project gathers the sounds for one production: a client job, a series or a "
                                      "campaign. Sounds you send to your editor while you work on it are collected "
                                      "automatically."));
    // The text is far wider than 420 on one line, so the centred label gets exactly its maximum
    // width in the 700 pixel column. Its height must then come from wrapping at 420, not at the
    // column's width, or the lower lines would be cut off.
    detail.setMaximumWidth(420);
    layout->addWidget(&detail, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    column.resize(700, 300);
    column.show();
    test::runPostedEvents();
    ASSERT_EQ(detail.width(), 420);
    const int lines = static_cast<int>(detail.displayedLines(detail.width()).size());
    // Makes sure the text really wraps; with a single line the height check below would prove
    // little.
    ASSERT_GE(lines, 3);
    EXPECT_GE(detail.height(), static_cast<int>(std::floor(QFontMetricsF(detail.font()).lineSpacing() * lines)));
    // addWidget() made the column the parent of this stack object. Detaching it takes it out of
    // the column's ownership before both go out of scope.
    layout->removeWidget(&detail);
    detail.setParent(nullptr);
}

TEST(LayoutKit, aDocumentInAVerticalScrollViewTakesTheViewportWidthAndStaysAtTheTop) {
    auto* document = new NativeStackView; // owned by the scroll view below
    QWidget* row = fixedView(100, 40);
    document->addArrangedView(*row);
    // The document starts with one row of 40 in a view of 200, so it takes the full width and
    // keeps its own height at the top instead of being stretched or centred.
    std::unique_ptr<NativeContentScrollView> scroll = makeVerticalScrollView(*document);
    scroll->resize(300, 200);
    scroll->show();
    test::runPostedEvents();
    EXPECT_EQ(document->geometry(), QRect(0, 0, 300, 40));

    // Nine more rows make ten, and with the default spacing of 8 the document is 400 + 72 = 472
    // tall, more than the view can show. Adding rows only posts layout requests, so they have to
    // run before anything is measured.
    for (int i = 0; i < 9; ++i) {
        document->addArrangedView(*fixedView(100, 40));
    }
    test::runPostedEvents();
    // Read after the rows were added, since a scroll bar may take width from the viewport once the
    // document no longer fits.
    const int viewport = scroll->viewport()->width();
    EXPECT_EQ(document->width(), viewport);
    EXPECT_EQ(document->height(), 10 * 40 + 9 * 8);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), document->height() - scroll->viewport()->height());
}

// Linking does two things: the control takes the label's text as its accessible name, and the two
// are related to each other. The empty label separates them, because the name stays empty and the
// relation still has to exist.
TEST(LayoutKit, aLinkedLabelTitlesItsControlForAssistiveTechnology) {
    QWidget window;
    auto* label = new QLabel("Volume", &window);
    auto* control = new QPushButton(&window);
    linkAccessibilityTitle(*label, *control);
    EXPECT_EQ(control->accessibleName(), "Volume");
    auto* emptyLabel = new QLabel(&window);
    auto* other = new QPushButton(&window);
    linkAccessibilityTitle(*emptyLabel, *other);
    EXPECT_EQ(other->accessibleName(), "");

    QAccessibleInterface* controlInterface = QAccessible::queryAccessibleInterface(other);
    QAccessibleInterface* labelInterface = QAccessible::queryAccessibleInterface(emptyLabel);
    ASSERT_NE(controlInterface, nullptr);
    bool titled = false;
    // The relation is looked up from both sides, as assistive technology may start at either one.
    // One match is enough, so further relations do not disturb the check.
    for (const auto& [interface, relation] : controlInterface->relations(QAccessible::Label)) {
        titled = titled || interface->object() == emptyLabel;
    }
    EXPECT_TRUE(titled);
    bool titles = false;
    for (const auto& [interface, relation] : labelInterface->relations(QAccessible::Labelled)) {
        titles = titles || interface->object() == other;
    }
    EXPECT_TRUE(titles);

    // A name set directly also applies to a control that is already linked to a label.
    setControlAccessibilityLabel("Mute", *other);
    EXPECT_EQ(other->accessibleName(), "Mute");
}

// A label keeps its painted lines shaped between paints; whatever changes what the lines show (the
// text, even at the same length, the font, the width that cuts it, the colour) shows at the next
// paint exactly as on a label made with it, and an unchanged label paints the same again.
TEST(NativeLabelPaint, keptShapedLinesFollowEveryChangeOfTextFontWidthAndColour) {
    // QImage comparison takes the pixel format into account, so each picture is converted to the
    // same one before it is compared.
    const auto picture = [](NativeLabel& label) {
        return label.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    // Sets the same properties as the long-lived label below, with the line limit following the
    // mode: no limit when wrapping, one line when truncating. Its colour is left at the default,
    // so it serves as a reference only until the colour changes.
    const auto fresh = [&picture](const QString& text, const QFont& font, int width, LineBreakMode mode) {
        NativeLabel label(text);
        label.setFont(font);
        label.setLineBreakMode(mode);
        label.setMaximumNumberOfLines(mode == LineBreakMode::wordWrap ? 0 : 1);
        label.resize(width, 60);
        return picture(label);
    };
    const QFont body = systemFont(13);
    const QFont heading = systemFont(15, QFont::DemiBold);
    for (const LineBreakMode mode : {LineBreakMode::truncateMiddle, LineBreakMode::wordWrap}) {
        NativeLabel label(QStringLiteral("Heavy Door Slam 12"));
        label.setFont(body);
        label.setLineBreakMode(mode);
        label.setMaximumNumberOfLines(mode == LineBreakMode::wordWrap ? 0 : 1);
        label.resize(220, 60);
        const QImage first = picture(label);
        EXPECT_EQ(picture(label), first); // painted again from the kept lines
        EXPECT_EQ(first, fresh(QStringLiteral("Heavy Door Slam 12"), body, 220, mode));

        label.setText(QStringLiteral("Heavy Door Slam 13")); // as long, one letter other
        // The new text has the same length, so lines kept by length alone would still show the old
        // digit. The fresh picture then proves that the result is right and not merely different.
        EXPECT_NE(picture(label), first);
        EXPECT_EQ(picture(label), fresh(QStringLiteral("Heavy Door Slam 13"), body, 220, mode));

        // Mixes right-to-left Arabic, Latin and a Chinese character, so the kept lines consist of
        // several runs with different directions and possibly different fonts.
        label.setText(QStringLiteral("مطر على سطح Rain on a roof 雨"));
        EXPECT_EQ(picture(label), fresh(QStringLiteral("مطر على سطح Rain on a roof 雨"), body, 220, mode));

        label.setFont(heading);
        EXPECT_EQ(picture(label), fresh(QStringLiteral("مطر على سطح Rain on a roof 雨"), heading, 220, mode));

        label.resize(90, 60); // cut (or wrapped) anew
        EXPECT_EQ(picture(label), fresh(QStringLiteral("مطر على سطح Rain on a roof 雨"), heading, 90, mode));

        // Taken after the resize, so the colour is the only thing that differs between the two
        // pictures.
        const QImage before = picture(label);
        label.setTextColour(DynamicColour(QColor(200, 30, 30)));
        EXPECT_NE(picture(label), before);
    }
}

} // namespace
} // namespace zav
