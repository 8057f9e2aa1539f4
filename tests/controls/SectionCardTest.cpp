/*
 * Covers the section card and its parts from the outside: count texts, header and body layout,
 * step numbers, the info button with its tip, and the bulb drawing. Widgets are built through
 * their factories or constructors, then judged by geometry, colours, accessible texts and pixels.
 * The info button tests share a fixture whose manual queue replaces the menu queue, so time moves
 * only when a test advances it. Locale, palette intensity and menu queue are shared state, and
 * whoever changes one sets it again afterwards.
 */
#include "controls/layout/SectionCard.h"
#include "controls/buttons/NativeInfoButton.h"
#include "controls/buttons/NativeStepNumber.h"
#include "controls/layout/NativeStackView.h"
#include "controls/menus/NativeMenuSupport.h"
#include "controls/text/NativeLabel.h"
#include "design/InfoBulb.h"
#include "design/NativePalette.h"
#include "platform/ManualMainQueue.h"
#include "platform/NumberFormat.h"

#include "QtTestSupport.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

// ---- Count text -------------------------------------------------------------------------------------

TEST(FormatCount, theSingularOnlyForExactlyOneWithTheLocalesGrouping) {
    struct Case {
        long long count;
        const char* singular;
        std::optional<QString> plural;
        const char* expected;
    };
    // Without a plural an "s" is added to the singular, and zero and -1 take the plural too. The
    // smallest long long has no positive counterpart, so it must be formatted without being
    // negated.
    const Case cases[] = {
        {1, "sound", std::nullopt, "1 sound"},
        {0, "sound", std::nullopt, "0 sounds"},
        {2, "match", QString("matches"), "2 matches"},
        {1, "match", QString("matches"), "1 match"},
        {2410, "sound", std::nullopt, "2,410 sounds"},
        {-1, "sound", std::nullopt, "-1 sounds"},
        {-2410, "match", QString("matches"), "-2,410 matches"},
        {std::numeric_limits<long long>::max(), "sound", std::nullopt, "9,223,372,036,854,775,807 sounds"},
        {std::numeric_limits<long long>::min(), "sound", std::nullopt, "-9,223,372,036,854,775,808 sounds"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatCount(c.count, c.singular, c.plural), QString(c.expected)) << c.count;

    // The user's locale, as every number of the views: the one formatter's.
    setFormattingLocale("de_DE");
    EXPECT_EQ(formatCount(2410, "Klang", QString("Klänge")), "2.410 Klänge");
    // The locale outlasts the test, and the comma-grouped texts depend on this one. A failed
    // EXPECT above does not end the test, so the line is still reached.
    setFormattingLocale("en_US");
}

// ---- Section cards ----------------------------------------------------------------------------------

NativeStackView& headerOf(NativeSurface& card) {
    // Finds the body as the stack among the card's direct children and takes the first view in it
    // as the header. The card must have such a body, and its first view must itself be a stack.
    NativeStackView* body = nullptr;
    for (QObject* child : card.children()) {
        if (auto* stack = dynamic_cast<NativeStackView*>(child))
            body = stack;
    }
    return *dynamic_cast<NativeStackView*>(body->arrangedViews().front());
}

TEST(SectionCard, theHeaderShowsStepTitleAndAnInfoButtonOnlyForDetails) {
    struct Case {
        std::optional<QString> detail;
        std::optional<QString> second;
        std::optional<QString> tip; // none: no info button
    };
    // Two details are joined by a single space into one tip, either one alone is used as it is,
    // and an empty detail counts as none.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {QString("Pick the folders to scan."), std::nullopt, QString("Pick the folders to scan.")},
        {std::nullopt, QString("Drives too."), QString("Drives too.")},
        {QString("Pick the folders."), QString("Drives too."), QString("Pick the folders. Drives too.")},
        {QString(""), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        std::unique_ptr<NativeSurface> card =
            makeSectionHeader("Choose where to look", c.detail, c.second, 1, {});
        const auto buttons = card->findChildren<NativeInfoButton*>();
        // Fatal on a mismatch, because front() below needs the list to hold a button.
        ASSERT_EQ(buttons.size(), c.tip ? 1 : 0);
        if (c.tip) {
            EXPECT_EQ(buttons.front()->popover().text(), *c.tip);
            EXPECT_EQ(buttons.front()->accessibleName(), "About Choose where to look");
        }
    }

    std::unique_ptr<NativeSurface> numbered = makeSectionHeader("Review", std::nullopt, std::nullopt, 3, {});
    QList<QWidget*> header = headerOf(*numbered).arrangedViews();
    ASSERT_EQ(header.size(), 3); // step, title, free space
    ASSERT_NE(qobject_cast<NativeStepNumber*>(header[0]), nullptr);
    EXPECT_EQ(qobject_cast<NativeStepNumber*>(header[0])->number(), 3);
    EXPECT_EQ(static_cast<NativeLabel*>(header[1])->text(), "Review");

    std::unique_ptr<NativeSurface> plain =
        makeSectionHeader("Review", std::nullopt, std::nullopt, std::nullopt, {});
    // With no step number the title moves up to be the first view, so nothing is kept free for a
    // missing disc.
    EXPECT_EQ(static_cast<NativeLabel*>(headerOf(*plain).arrangedViews().front())->text(), "Review");
}

TEST(SectionCard, theBodySpacesItsViewsAndStretchesAllButControls) {
    // The raw pointers are kept so that both views can be measured once they lie in the card.
    auto* note =
        makeWrappingLabel("Sounds found here are gathered into one folder.", TextStyle::body, true).release();
    auto* button = new QPushButton("Choose…");
    std::unique_ptr<NativeSurface> card = makeSectionHeader(
        "Choose the central library", QString("Where copies go."), std::nullopt, 2, {note, button});
    // The note wraps, so the height depends on the width. Qt answers -1 where a widget has no such
    // relation, and 200 stands in then.
    card->resize(420, card->heightForWidth(420) > 0 ? card->heightForWidth(420) : 200);
    card->show();
    test::runPostedEvents();
    NativeStackView& header = headerOf(*card);
    EXPECT_EQ(header.height(), 24);
    EXPECT_EQ(header.geometry().topLeft(), QPoint(0, 0));
    const QWidget* body = header.parentWidget();
    // An inset of 16 on each side leaves the body 388 of the 420 in width.
    EXPECT_EQ(body->geometry(), QRect(16, 16, 420 - 32, card->height() - 32));
    // QRect::bottom() is the last row inside, so 1 is added before the gap of 12. A header of 24
    // rows from 0 ends at row 23, which puts the note at 36.
    EXPECT_EQ(note->geometry().top(), header.geometry().bottom() + 1 + 12);
    EXPECT_EQ(note->width(), body->width());
    EXPECT_EQ(button->geometry().top(), note->geometry().bottom() + 1 + 12);
    // The button keeps its preferred width at the left edge, whereas the note above is stretched
    // to the body's full width.
    EXPECT_EQ(button->width(), button->sizeHint().width());
    EXPECT_EQ(button->x(), 0);

    EXPECT_EQ(card->paletteRole(), NativeSurface::PaletteRole::fixed);
    EXPECT_TRUE(card->fillColour().isSameObject(NativePalette::surfaceFill()));
    ASSERT_TRUE(card->borderColour().has_value());
    EXPECT_TRUE(card->borderColour()->isSameObject(NativePalette::cardBorder()));
    EXPECT_FALSE(card->castsShadow());
    EXPECT_TRUE(card->concentric());
    EXPECT_TRUE(card->requestedSpotlight());
    // Concentric with the step disc 16 in from the corner: its radius 10 plus 16.
    EXPECT_EQ(card->radius(), 26);
}

// ---- Step numbers -----------------------------------------------------------------------------------

class ColoursScope {
public:
    // Saves the current intensity in the initialiser, before the body replaces it. The destructor
    // puts it back however the block is left, so one case cannot colour the next.
    explicit ColoursScope(NativePalette::Colours colours)
        : saved_(NativePalette::colours()) {
        NativePalette::setColours(colours);
    }
    ~ColoursScope() { NativePalette::setColours(saved_); }

private:
    NativePalette::Colours saved_;
};

TEST(NativeStepNumber, colouredByTheIntensityWithTheNumberInTheAccentOrPrimaryText) {
    const QColor accent = NativePalette::accent().resolve();
    struct Case {
        NativePalette::Colours colours;
        QColor disc;
        QColor number;
    };
    // These colours are resolved before any scope changes the intensity, so accent and text
    // colours must come out the same under all three settings. Only the disc is muted for soft,
    // while the number keeps the full accent.
    const Case cases[] = {
        {NativePalette::Colours::vivid, accent, accent},
        {NativePalette::Colours::soft, NativePalette::mutedColour(NativePalette::accent()).resolve(), accent},
        {NativePalette::Colours::off, NativePalette::textSecondary().resolve(),
         NativePalette::textPrimary().resolve()},
    };
    for (const Case& c : cases) {
        ColoursScope scope(c.colours);
        // Declared after the scope, so it is made, read and destroyed while the intensity under
        // test is in force.
        NativeStepNumber step(2);
        EXPECT_EQ(step.discColour(), withAlpha(c.disc, 0.18)) << int(c.colours);
        EXPECT_EQ(step.numberColour(), c.number) << int(c.colours);
        EXPECT_EQ(step.radius(), 10);
    }
}

TEST(NativeStepNumber, aTwentyPointDiscThatWidensForLongNumbersAndReadsAsStepN) {
    for (int number : {0, 1, 9, 42}) {
        NativeStepNumber step(number);
        EXPECT_EQ(step.size(), QSize(20, 20)) << number;
    }
    for (int number : {1000, -7, std::numeric_limits<int>::max()}) {
        NativeStepNumber step(number);
        step.show();
        EXPECT_EQ(step.height(), 20);
        EXPECT_GE(step.width(), 20);
        // The whole number fits in the disc, centred.
        const qreal advance = QFontMetricsF(step.label().font()).horizontalAdvance(QString::number(number));
        EXPECT_GE(step.width(), advance) << number;
        // A single line with the whole number means that it was neither wrapped nor shortened.
        EXPECT_EQ(step.label().displayedLines(step.label().width()), QStringList{QString::number(number)});
        const QRect label = step.label().geometry();
        // The sum is the left margin minus the right one. A label 24 wide at x 5 in a disc of 35
        // has margins 5 and 6, which gives -1: an odd remainder cannot be split evenly.
        EXPECT_LE(std::abs(label.left() + label.right() + 1 - step.width()), 1) << number;
    }
    NativeStepNumber step(1000);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&step);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Step 1000");
    // The inner label is not exposed as a child, so a screen reader does not meet the number a
    // second time.
    EXPECT_EQ(accessible->childCount(), 0);
}

// ---- Info button and tip ------------------------------------------------------------------------------

class InfoButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMenuQueue(&queue);
        window.resize(400, 300);
    }
    // Runs before the fixture's members are destroyed, so the menu code does not keep a pointer to
    // a queue that has gone.
    void TearDown() override { setMenuQueue(nullptr); }

    // Replaces the button held by the fixture. A second call in the same test destroys the first
    // button, and references to it or its popover end there.
    NativeInfoButton& button(const QString& tip) {
        made = makeInfoButton(tip, "Review");
        made->setParent(&window);
        made->move(100, 20);
        test::showActive(window);
        return *made;
    }

    ManualMainQueue queue;
    QWidget window;
    // Declared after window so that it is destroyed first and leaves its parent's list of
    // children. The other way round, the window would delete the button and this pointer would
    // delete it again.
    std::unique_ptr<NativeInfoButton> made;
};

TEST_F(InfoButtonTest, aSixteenPointUtilityButtonNamedAfterItsTitle) {
    NativeInfoButton& info = button("Pick the folders to scan.");
    EXPECT_EQ(info.size(), QSize(16, 16));
    EXPECT_EQ(info.treatment(), ButtonTreatment::utility);
    EXPECT_EQ(info.objectName(), "infoButton");
    EXPECT_EQ(info.toolTip(), "Pick the folders to scan.");
    EXPECT_EQ(info.accessibleName(), "About Review");
    EXPECT_EQ(info.accessibleDescription(), "Pick the folders to scan.");
    ASSERT_TRUE(info.image().has_value());
    // The bulb is drawn: the image is never blank.
    const QImage& image = *info.image();
    // Counts pixels that are more than half opaque, so faint antialiased edges alone do not pass
    // for a bulb.
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 128;
    EXPECT_GT(inked, 40);
}

TEST_F(InfoButtonTest, aClickOpensAndClosesTheTipWithAGuardAfterClosing) {
    NativeInfoButton& info = button("Pick the folders to scan.");
    NativeInfoPopover& tip = info.popover();
    // The popover does not exist until the tip is first opened.
    EXPECT_EQ(tip.popover(), nullptr);
    info.click();
    ASSERT_TRUE(tip.isShown());
    // Under the button.
    EXPECT_GE(tip.popover()->geometry().top(), info.mapToGlobal(QPoint(0, info.height())).y());

    info.click();
    EXPECT_FALSE(tip.isShown());
    ASSERT_TRUE(tip.closedAt().has_value());
    // The click at 0.34 s after closing is refused and the one at 0.35 s opens the tip. The
    // refused click must not start the wait again, or the second would fail as well.
    queue.advance(0.34);
    info.click();
    EXPECT_FALSE(tip.isShown()); // too soon after closing
    queue.advance(0.01);
    info.click();
    EXPECT_TRUE(tip.isShown());

    // Closed from outside (a click elsewhere, Escape): the same guard.
    tip.popover()->close();
    // No time has passed since the close. Without the guard, a click on the button that closes the
    // tip from outside would open it again at once.
    info.click();
    EXPECT_FALSE(tip.isShown());
    queue.advance(0.4);
    info.click();
    EXPECT_TRUE(tip.isShown());
    tip.close();
}

TEST_F(InfoButtonTest, theTipTextIsItsMeasuredWidthPlusFourUpTo300) {
    NativeInfoButton& info = button("Hint");
    info.click();
    NativeLabel* label = info.popover().textLabel();
    ASSERT_NE(label, nullptr);
    // Rounded up to whole pixels: an advance of 22.3 would count as 23 and make the label 27 wide.
    const int measured = int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance("Hint")));
    EXPECT_EQ(label->width(), measured + 4);
    EXPECT_EQ(label->displayedLines(label->width()), QStringList{"Hint"});
    info.popover().close();

    const QString long_ = "Sounds found in these folders are copied into the central library, checked after "
                          "copying, and the originals stay where they are.";
    EXPECT_EQ(NativeInfoPopover::textWidth(long_, label->font()), 300);
    // The first button is destroyed by this call, so info must not be used from here on.
    NativeInfoButton& wide = button(long_);
    wide.click();
    NativeLabel* wrapped = wide.popover().textLabel();
    EXPECT_EQ(wrapped->width(), 300);
    EXPECT_GT(wrapped->displayedLines(300).size(), 1);
    wide.popover().close();
}

TEST_F(InfoButtonTest, emptyAndHugeTipsStillOpenAndStayOnTheScreen) {
    NativeInfoButton& empty = button("");
    empty.click();
    ASSERT_TRUE(empty.popover().isShown());
    // An empty text measures 0, which leaves just the 4 added to every measured width.
    EXPECT_EQ(empty.popover().textLabel()->width(), 4);
    empty.popover().close();

    // Ten thousand characters, far more than fit at a width of 300 without limiting the height, so
    // the popover has to be kept within the screen.
    NativeInfoButton& huge = button(QString("word ").repeated(2000));
    huge.click();
    ASSERT_TRUE(huge.popover().isShown());
    const QRect screen = huge.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(huge.popover().popover()->geometry()));
    EXPECT_EQ(huge.popover().textLabel()->width(), 300);
    huge.popover().close();
}

TEST(InfoBulb, theLampTileIsAmberWithAWhiteBulb) {
    const QImage tile = tipLampTileImage(1);
    ASSERT_EQ(tile.size(), QSize(24, 24));
    // QColor made from a QRgb ignores its alpha, so these comparisons tell the colour only.
    // Transparency is checked separately through qAlpha.
    EXPECT_EQ(QColor(tile.pixel(3, 20)).rgb(), tipLampAmber().rgb());
    EXPECT_EQ(qAlpha(tile.pixel(0, 0)), 0);                              // the rounded corner
    EXPECT_EQ(QColor(tile.pixel(12, 9)).rgb(), QColor(Qt::white).rgb()); // the globe's centre

    QImage bulb = infoBulbImage(1);
    // The same point that is white on the tile: the bulb drawn alone takes the secondary text
    // colour instead.
    EXPECT_EQ(QColor(bulb.pixel(12, 9)).rgb(), NativePalette::textSecondary().resolve().rgb());
    EXPECT_EQ(qAlpha(bulb.pixel(2, 12)), 0); // 5 clear at the sides
    EXPECT_EQ(qAlpha(bulb.pixel(12, 1)), 0); // 4 clear at the top

    // Too small a rectangle for the insets draws nothing.
    QImage tiny(8, 6, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before the check that nothing was
    // drawn.
    tiny.fill(Qt::transparent);
    QPainter painter(&tiny);
    // Side insets of 5 need 10 in width and only 8 are there, so the remaining width would be
    // negative.
    drawInfoBulb(painter, QRectF(0, 0, 8, 6));
    // The painter is still in scope, so it is ended by hand before the pixels are read.
    painter.end();
    for (int y = 0; y < tiny.height(); ++y)
        for (int x = 0; x < tiny.width(); ++x)
            EXPECT_EQ(qAlpha(tiny.pixel(x, y)), 0);
}

TEST(SectionTitleLabel, aSingleLineOfThirteenPointSemibold) {
    std::unique_ptr<NativeOpticalLabel> label = sectionTitleLabel("Choose where to look");
    // QFont reports -1 here for a font set in points, so this also requires the size to be given
    // in pixels.
    EXPECT_EQ(label->font().pixelSize(), 13);
    EXPECT_EQ(label->font().weight(), QFont::DemiBold);
    EXPECT_EQ(label->maximumNumberOfLines(), 1);
    EXPECT_TRUE(label->textColour().isSameObject(NativePalette::textPrimary()));
}

} // namespace
} // namespace zav
