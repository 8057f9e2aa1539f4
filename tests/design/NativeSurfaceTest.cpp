/*
 * Checks the surface widget's geometry rules, painting, card and badge factories and accessibility
 * order. Geometry rules are tested twice: as pure functions fed with plain rectangles, then
 * through real widget trees that must give the same radii. Painting is judged by grabbing or
 * rendering widgets into images and comparing them with a reference drawn here by QPainter, or by
 * scanning for text pixels. Most widgets are never shown, so layouts are activated by hand and
 * hiding has to be explicit. Stack-allocated children are declared after their parents, because a
 * parent still holding a child when it is destroyed would delete it.
 */
#include "design/NativeSurface.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "design/TypeScale.h"

#include "QtTestSupport.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace zav {
namespace {

// A control with round corners, as the concentric search sees a button.
class RoundedProbe final : public QWidget, public RoundedElement {
public:
    // The frame is in the parent's coordinates. A radius of nullopt makes a widget that implements
    // the interface but offers no radius, so it is no candidate itself.
    RoundedProbe(QWidget* parent, QRect frame, std::optional<qreal> radius)
        : QWidget(parent)
        , radius_(radius) {
        setGeometry(frame);
    }
    std::optional<qreal> roundedElementRadius() const override { return radius_; }

private:
    std::optional<qreal> radius_;
};

// Returned as a temporary, so it is built directly in the caller's variable; a QWidget can be
// neither copied nor moved. The starting radius of 16 is the value that tests expect to find when
// no candidate replaces it.
NativeSurface plainSurface(bool concentric = true) {
    return NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 16, false,
                         concentric);
}

TEST(NativeSurface, borderWidthFollowsBorderAndShadow) {
    // With a border, the shadow halves the width from 1 to 0.5. Without a border the width is 0
    // whatever the shadow.
    EXPECT_EQ(surfaceBorderWidth(true, true), 0.5);
    EXPECT_EQ(surfaceBorderWidth(true, false), 1);
    EXPECT_EQ(surfaceBorderWidth(false, true), 0);
    EXPECT_EQ(surfaceBorderWidth(false, false), 0);
    EXPECT_EQ(surfaceShadow(true), (SurfaceShadow{0.07, 12, 2}));
    // Only the opacity is pinned for the case without a shadow; the other values may be anything.
    EXPECT_EQ(surfaceShadow(false).opacity, 0);
}

// The result is the chosen element's radius plus the smaller of its side gap and top gap, rounded
// to a half. The side gap is the smaller of left and right, measured against the host width of
// 200.
TEST(NativeSurface, concentricRuleTakesTheNearestCandidate) {
    struct Case {
        const char* name;
        std::vector<ConcentricCandidate> elements;
        // nullopt means that no element qualifies, which leaves the caller's own radius in force.
        std::optional<qreal> expected;
    };
    // Worked cases: the element at x 150 ends at 188, so its right gap is 12, its top gap 14, and
    // 10 + 12 gives 22. Of two elements with gap sums 40 and 20 the second wins, giving 8 + 10 =
    // 18. In the tie both sums are 22, so the first gives 6 + 10 = 16. A gap of 10.3 with radius 6
    // gives 16.3, which rounds to 16.5.
    const std::vector<Case> cases = {
        {"12 of padding around radius 10", {{QRectF(12, 12, 100, 32), 10}}, 22},
        {"40 from the edge is too far", {{QRectF(40, 40, 100, 32), 10}}, std::nullopt},
        {"side gap counts the nearer edge", {{QRectF(150, 14, 38, 32), 10}}, 22}, // right gap 12, top 14
        {"narrower than 4 never counts", {{QRectF(2, 2, 3, 32), 10}}, std::nullopt},
        {"negative top gap is outside", {{QRectF(10, -2, 40, 32), 10}}, std::nullopt},
        {"smallest gap sum wins", {{QRectF(20, 20, 40, 20), 6}, {QRectF(10, 10, 40, 20), 8}}, 18},
        {"first wins a tie", {{QRectF(10, 12, 40, 20), 6}, {QRectF(12, 10, 40, 20), 8}}, 16},
        {"rounded to a half", {{QRectF(10.3, 10.3, 40, 20), 6}}, 16.5},
        {"gap of exactly 32 still counts", {{QRectF(32, 32, 40, 20), 4}}, 36},
    };
    for (const Case& c : cases)
        EXPECT_EQ(concentricRadius(200, c.elements), c.expected) << c.name;
}

TEST(NativeSurface, concentricCardTakesItsRadiusFromTheButtonInside) {
    NativeSurface card = plainSurface();
    card.resize(300, 200);
    // Both gaps are 12, so the expected radius is 10 + 12 = 22, clearly different from the
    // starting 16.
    RoundedProbe button(&card, QRect(12, 12, 100, 32), 10);
    EXPECT_TRUE(card.updateConcentricRadius());
    EXPECT_EQ(card.radius(), 22);

    // Moved 40 in: no candidate, the radius stays.
    button.move(40, 40);
    // Back to the starting value, so the check after the failed search does not depend on the 22
    // found before.
    card.setRadius(16);
    EXPECT_FALSE(card.updateConcentricRadius());
    EXPECT_EQ(card.radius(), 16);
}

// The card is never shown, so isVisible() is false for every child. The search must therefore tell
// an explicitly hidden widget from one that merely has not been shown yet.
TEST(NativeSurface, searchSkipsHiddenScrollAreasAndDeepViewsAndEntersPlainOnes) {
    NativeSurface card = plainSurface();
    card.resize(300, 200);
    QWidget wrapper(&card);
    wrapper.setGeometry(4, 4, 200, 100);
    RoundedProbe inner(&wrapper, QRect(4, 4, 80, 30), 8); // at (8, 8) in the card
    // At (2, 2) its gap sum is 4 against 16 for the inner probe, so it would win if hidden widgets
    // were counted.
    RoundedProbe hidden(&card, QRect(2, 2, 80, 30), 4);
    hidden.hide();
    QScrollArea scroll(&card);
    scroll.setGeometry(0, 0, 100, 100);
    // Parented to the viewport, where scrolled content lives. It lies nearer to the card's corner
    // than the inner probe, so entering the scroll area would change the result.
    RoundedProbe inScroll(scroll.viewport(), QRect(1, 1, 40, 20), 4);
    RoundedProbe flat(&card, QRect(3, 50, 60, 20), std::nullopt); // no radius: searched into, nothing inside

    const std::vector<ConcentricCandidate> found = concentricCandidates(card);
    // An assertion that ends the test, because the next line reads the first element.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].frame, QRectF(8, 8, 80, 30));
    card.updateConcentricRadius();
    // The gap of 8 plus the inner radius of 8.
    EXPECT_EQ(card.radius(), 16);

    // Six levels are searched (depth 0 … 5), the seventh is not.
    NativeSurface deep = plainSurface();
    deep.resize(300, 200);
    std::vector<QWidget*> chain; // each owned by the one before it
    QWidget* parent = &deep;
    // The plain widgets fill depths 0 to 5, each at the origin of its parent, so the probe put
    // under the last one sits at depth 6.
    for (int level = 0; level < 6; ++level) {
        chain.push_back(new QWidget(parent));
        chain.back()->setGeometry(0, 0, 200, 100);
        parent = chain.back();
    }
    auto* tooDeep = new RoundedProbe(parent, QRect(10, 10, 40, 20), 6);
    EXPECT_TRUE(concentricCandidates(deep).empty());
    // Under the fifth widget the probe is at depth 5, the last one searched.
    tooDeep->setParent(chain[4]);
    EXPECT_EQ(concentricCandidates(deep).size(), 1u);
}

TEST(NativeSurface, partlyRoundedSurfaceIsNoRoundedElement) {
    NativeSurface outer = plainSurface();
    outer.resize(300, 200);
    // Declared after the outer surface, which is its parent, so it is destroyed first and removes
    // itself from the parent's children.
    NativeSurface inner(NativeSurface::PaletteRole::fixed, NativePalette::controlFill(), 10, false, false,
                        &outer);
    inner.setGeometry(12, 12, 100, 40);
    EXPECT_EQ(inner.roundedElementRadius(), 10);
    EXPECT_EQ(concentricCandidates(outer).size(), 1u);
    // The corners are flags combined into one int. With any corner left square the surface has no
    // single radius to be concentric with, so it stops offering one.
    inner.setRoundedCorners(static_cast<int>(SurfaceCorner::topLeft) |
                            static_cast<int>(SurfaceCorner::topRight));
    EXPECT_EQ(inner.roundedElementRadius(), std::nullopt);
    EXPECT_TRUE(concentricCandidates(outer).empty());

    // Only the top corners are rounded: the bottom corner points are inside the outline.
    const QPainterPath path = surfaceOutline(QRectF(0, 0, 100, 40), 10, 3);
    EXPECT_TRUE(path.contains(QPointF(0.5, 39.5)));
    EXPECT_TRUE(path.contains(QPointF(99.5, 39.5)));
    // This point is about 13.4 from the arc's centre at (10, 10), beyond the radius of 10, so the
    // rounded corner excludes it.
    EXPECT_FALSE(path.contains(QPointF(0.5, 0.5)));
}

// All three surfaces are given the same control fill. Only the fixed role uses it; the toolbar and
// prompt roles replace it with a palette colour of their own.
TEST(NativeSurface, roleDecidesTheFill) {
    NativeSurface toolbar(NativeSurface::PaletteRole::toolbar, NativePalette::controlFill(), 0, false, false);
    EXPECT_TRUE(toolbar.fillColour().isSameObject(NativePalette::toolbarFill()));
    NativeSurface prompt(NativeSurface::PaletteRole::prompt, NativePalette::controlFill(), 0, false, false);
    EXPECT_TRUE(prompt.fillColour().isSameObject(NativePalette::surfaceFill()));
    NativeSurface fixed(NativeSurface::PaletteRole::fixed, NativePalette::controlFill(), 0, false, false);
    EXPECT_TRUE(fixed.fillColour().isSameObject(NativePalette::controlFill()));
}

TEST(NativeSurface, paintsItsFillInsideTheOutline) {
    NativeSurface surface(NativeSurface::PaletteRole::fixed, DynamicColour(QColor(200, 10, 10)), 16, false,
                          false);
    surface.resize(80, 60);
    // grab() paints the widget without showing it, and leaves transparent what a non-opaque widget
    // does not paint, so alpha tells inside from outside.
    const QImage image = surface.grab().toImage();
    EXPECT_EQ(image.pixelColor(40, 30), QColor(200, 10, 10));
    // The centre of pixel (0, 0) is about 21.9 from the arc's centre at (16, 16), well outside the
    // radius of 16. The limit of 40 leaves room for a faint antialiased edge.
    EXPECT_LT(image.pixelColor(0, 0).alpha(), 40); // the corner is cut away
}

// A square surface (a window's veil) over an opaque backdrop draws exactly what the antialiased fill of
// its outline draws, at its whole size and at presented sizes on and between whole pixels.
TEST(NativeSurface, squareSurfaceDrawsItsOutlineFillExactly) {
    const QColor backdrop(30, 120, 200);
    const QColor tint = withAlpha(QColor(227, 227, 231), 0.86);
    // nullopt leaves the property unset, so the surface draws at its full 80 by 60. The last size
    // ends between pixels: 10 + 50.5 = 60.5 covers half of column 60, and 10 + 40.25 = 50.25 a
    // quarter of row 50.
    const std::optional<QSizeF> presentedSizes[] = {std::nullopt, QSizeF(50, 40), QSizeF(50.5, 40.25)};
    for (const std::optional<QSizeF>& presented : presentedSizes) {
        QWidget holder;
        // The holder paints the backdrop itself from its palette, so the translucent tint is
        // blended over an opaque colour inside the same grab.
        holder.setAutoFillBackground(true);
        QPalette palette = holder.palette();
        palette.setColor(QPalette::Window, backdrop);
        holder.setPalette(palette);
        holder.resize(100, 80);
        auto* surface = new NativeSurface(NativeSurface::PaletteRole::fixed, DynamicColour(tint), 0, false,
                                          false, &holder); // owned by the holder
        surface->setGeometry(10, 10, 80, 60);
        if (presented)
            surface->setProperty(kSurfacePresentedSizeProperty, *presented);
        // QImage equality also compares the pixel format, so the grab is converted to the format
        // of the reference.
        const QImage drawn = holder.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);

        QImage expected(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(backdrop);
        {
            // The enclosing block destroys the painter, and so ends painting, before the image is
            // compared.
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            // Moves the origin to the surface's place in the holder, so the outline can be given
            // in the surface's own coordinates.
            painter.translate(10, 10);
            const QRectF rect(QPointF(0, 0), presented ? *presented : QSizeF(80, 60));
            painter.fillPath(surfaceOutline(rect, 0, allSurfaceCorners), tint);
        }
        EXPECT_EQ(drawn, expected) << (presented ? presented->width() : 0);
        // The point (20, 20) lies inside even the smallest presented size, which spans 10 to 60
        // across and 10 to 50 down.
        EXPECT_NE(drawn.pixelColor(20, 20), backdrop); // the veil was drawn at all
    }
}

// A small rounded surface at rest is drawn from a kept picture of its shape: with and without a border,
// opaque and translucent, rounded all round or on some corners, at several places, drawn twice (the
// second from the kept picture), it shows what filling and bordering its outline over the backdrop
// gives, to two levels of a colour channel (the picture's edge pixels are blended once).
TEST(NativeSurface, smallRoundedSurfacesDrawnFromKeptPicturesMatchTheirOutline) {
    const QColor backdrop(30, 120, 200);
    // One appearance to draw. An empty border means that none is set, and empty corners mean
    // rounded all round.
    struct Look {
        QColor fill;
        std::optional<QColor> border;
        qreal radius;
        std::optional<int> corners;
        QRect geometry;
    };
    const std::vector<Look> looks{
        {QColor(239, 239, 243), std::nullopt, 10, std::nullopt, QRect(10, 10, 120, 36)},
        {QColor(21, 21, 23), std::nullopt, 10, std::nullopt, QRect(7, 13, 120, 36)},
        {withAlpha(QColor(227, 227, 231), 0.86), QColor(0, 0, 0, 40), 16, std::nullopt, QRect(3, 5, 150, 90)},
        {QColor(250, 250, 250), QColor(200, 200, 205), 8,
         int(SurfaceCorner::topLeft) | int(SurfaceCorner::bottomRight), QRect(21, 4, 60, 60)},
    };
    for (const Look& look : looks) {
        // Holder and surface are built anew in each pass, so anything the second pass reuses has
        // to outlive the first surface.
        for (int pass = 0; pass < 2; ++pass) {
            QWidget holder;
            holder.setAutoFillBackground(true);
            QPalette palette = holder.palette();
            palette.setColor(QPalette::Window, backdrop);
            holder.setPalette(palette);
            holder.resize(180, 110);
            auto* surface = new NativeSurface(NativeSurface::PaletteRole::fixed, DynamicColour(look.fill),
                                              look.radius, false, false, &holder); // owned by the holder
            if (look.border)
                surface->setBorderColour(DynamicColour(*look.border));
            // Called for every look, since nullopt is a valid value here and stands for all
            // corners.
            surface->setRoundedCorners(look.corners);
            surface->setGeometry(look.geometry);
            const QImage drawn = holder.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);

            QImage expected(drawn.size(), QImage::Format_ARGB32_Premultiplied);
            expected.fill(backdrop);
            {
                QPainter painter(&expected);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.translate(look.geometry.topLeft());
                // The outline is built at the origin because the painter is already moved to the
                // surface's position.
                const QPainterPath shape =
                    surfaceOutline(QRectF(QPointF(0, 0), QSizeF(look.geometry.size())), look.radius,
                                   look.corners.value_or(allSurfaceCorners));
                painter.fillPath(shape, look.fill);
                if (look.border) {
                    // The pen is centred on the outline, so half of its width falls outside.
                    // Drawing at double width and clipping to the shape leaves exactly the border
                    // width inside: a width of 1 gives a pen of 2, of which the inner 1 remains.
                    painter.setClipPath(shape);
                    painter.setPen(QPen(*look.border, surface->borderWidth() * 2));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawPath(shape);
                }
            }
            // The message gives position and radius, which identify the failing look.
            EXPECT_LE(test::largestChannelDifference(drawn, expected), 2)
                << look.geometry.x() << "," << look.geometry.y() << " radius " << look.radius;
            if (look.fill.alpha() == 255) { // an opaque fill's inside is the fill, exactly
                const QPoint inside = look.geometry.center();
                // The centre is far from the antialiased edge and the border, so no tolerance is
                // needed. A translucent fill is held only to the two-level limit above.
                EXPECT_EQ(drawn.pixel(inside), expected.pixel(inside));
            }
        }
    }
}

// The optical inset lowers the top margin by the empty space between the line's top and the top of
// its capitals, so a heading looks as far from the top edge as from the sides.
TEST(NativeSurface, cardHasRadius16BorderShadowAndOpticalTopInset) {
    auto content = std::make_unique<QWidget>();
    auto* stack = new QVBoxLayout(content.get());
    auto* label = new QLabel("Heading");
    label->setFont(systemFont(13));
    stack->addWidget(label);
    const QFont font = label->font();
    // Ownership of the content passes to the card, and the local pointer is null afterwards. The
    // label pointer must not be used to keep anything alive. An empty fill selects the surface
    // fill.
    auto card = makeCard(std::move(content), std::nullopt, 16);
    EXPECT_EQ(card->radius(), 16);
    EXPECT_TRUE(card->castsShadow());
    EXPECT_TRUE(card->concentric());
    EXPECT_TRUE(card->requestedSpotlight());
    EXPECT_EQ(card->borderWidth(), 0.5);
    EXPECT_TRUE(card->fillColour().isSameObject(NativePalette::surfaceFill()));

    const QFontMetricsF metrics(font);
    // Example: an ascent of 12.4 rounds up to 13, and a cap height of 9.3 leaves 3.7 of empty
    // space. 16 - 3.7 = 12.3 then rounds to the nearest half, 12.5.
    const qreal expected = std::round((16 - (std::ceil(metrics.ascent()) - metrics.capHeight())) * 2) / 2;
    EXPECT_EQ(cardOpticalTopInset(font, 16), expected);
    EXPECT_LT(expected, 16);
    // Layout margins are whole numbers, so an inset of 12.5 becomes 13; lround rounds halves away
    // from zero.
    EXPECT_EQ(card->layout()->contentsMargins().top(), static_cast<int>(std::lround(expected)));
    EXPECT_EQ(card->layout()->contentsMargins().left(), 16);

    // Content that is not a stack of text gets the plain padding.
    auto plain = makeCard(std::make_unique<QWidget>(), NativePalette::controlFill(), 12);
    EXPECT_EQ(plain->layout()->contentsMargins(), QMargins(12, 12, 12, 12));
    EXPECT_TRUE(plain->fillColour().isSameObject(NativePalette::controlFill()));
}

TEST(NativeSurface, badgeIsAlways20HighWithASmallLabel) {
    for (const QString& text : {QString("3"), QString("A much longer badge text")}) {
        auto badge = makeBadge(text, std::nullopt);
        // Resizes the badge to its size hint, since no layout does it here.
        badge->adjustSize();
        EXPECT_EQ(badge->height(), 20) << text.toStdString();
        // Half the height of 20, which makes both ends full semicircles.
        EXPECT_EQ(badge->radius(), 10);
        EXPECT_FALSE(badge->castsShadow());
        EXPECT_TRUE(badge->fillColour().isSameObject(NativePalette::controlFill()));
        QLabel* label = badgeLabel(*badge);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(label->font().pixelSize(), 11);
        EXPECT_EQ(badge->layout()->contentsMargins().left(), 5);
        EXPECT_EQ(badge->layout()->contentsMargins().right(), 5);
    }
}

// The first and last columns of `image` inside `area` where some pixel differs clearly from `fill`.
std::pair<int, int> inkColumns(const QImage& image, const QRect& area, const QColor& fill) {
    // Both stay -1 when no pixel in the area differs enough, so callers see a column that cannot
    // exist.
    int first = -1;
    int last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor colour = image.pixelColor(x, y);
            // The three channel differences are added up. Against a fill of (240, 240, 240), a
            // pixel of (210, 220, 225) differs by 30 + 20 + 15 = 65 and counts; faint antialiasing
            // stays below the limit.
            if (std::abs(colour.red() - fill.red()) + std::abs(colour.green() - fill.green()) +
                    std::abs(colour.blue() - fill.blue()) >
                60) {
                // Columns are visited from left to right, so the first hit is kept while the last
                // is overwritten by every later one. One pixel is enough for a column, hence the
                // break.
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    return {first, last};
}

TEST(NativeSurfaceBadges, aBadgeInARowTakesTheWidthOfItsTextAndPadding) {
    const QString texts[] = {QString("3"), QString("Thirty characters in one badge")};
    ASSERT_EQ(texts[1].size(), 30);
    QWidget row;
    row.setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(&row); // owned by the row
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    std::vector<NativeSurface*> badges;
    for (const QString& text : texts) {
        // The raw pointer stays valid after release() because adding the badge to the row's layout
        // makes the row its parent.
        badges.push_back(makeBadge(text, std::nullopt).release()); // owned by the row
        layout->addWidget(badges.back());
    }
    // Takes up the spare width, so the badges are not stretched beyond their preferred size.
    layout->addStretch(1);
    row.resize(600, 24);
    // The row is never shown, so the layout is run by hand before any geometry is read.
    layout->activate();

    // Must match the font of the badge label, as all expected widths are measured with it.
    const QFont font = systemFont(11, QFont::Medium);
    const QFontMetricsF metrics(font);
    QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Draws the children without the row's own background, so the white fill remains around the
    // badges.
    row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (std::size_t index = 0; index < badges.size(); ++index) {
        const NativeSurface& badge = *badges[index];
        const QString& text = texts[index];
        // Rounded up so the last glyph is not cut: an advance of 6.3 gives a label of 7 and a
        // badge of 17.
        const int textWidth = int(std::ceil(metrics.horizontalAdvance(text)));
        EXPECT_EQ(badge.width(), textWidth + 10) << text.toStdString();
        EXPECT_EQ(badge.height(), 20);
        const QLabel* label = badgeLabel(badge);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->x(), 5);
        EXPECT_EQ(label->width(), textWidth);
        // The whole text is drawn: its ink starts and ends where the text's own bounds say.
        const QRectF ink = metrics.tightBoundingRect(text);
        // Sampled inside the left padding at mid-height, where there is neither text nor rounded
        // corner.
        const QColor fill = image.pixelColor(badge.x() + 2, badge.y() + 10);
        const auto [first, last] = inkColumns(image, badge.geometry().adjusted(1, 2, -1, -2), fill);
        // The bounds are relative to the text's origin, which lies 5 into the badge. The tolerance
        // absorbs differences in glyph rasterisation.
        EXPECT_NEAR(first, badge.x() + 5 + ink.left(), 2.5) << text.toStdString();
        EXPECT_NEAR(last, badge.x() + 5 + ink.right(), 2.5) << text.toStdString();
    }

    // Squeezed below its text, the long badge narrows and its text is cut at the tail, inside the
    // padding; the one-digit badge keeps its text.
    row.resize(badges[0]->width() + 8 + 60, 24);
    // The row now holds the short badge, the spacing of 8 and 60 more, so the long badge has to
    // take all of the shrinking.
    layout->activate();
    EXPECT_EQ(badges[1]->width(), 60);
    EXPECT_EQ(badges[0]->width(), int(std::ceil(metrics.horizontalAdvance("3"))) + 10);
    image = QImage(row.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // also lays out the hidden badges
    EXPECT_EQ(badgeLabel(*badges[1])->width(), 50);
    const QColor fill = image.pixelColor(badges[1]->x() + 2, badges[1]->y() + 10);
    const auto [first, last] = inkColumns(image, badges[1]->geometry().adjusted(1, 2, -1, -2), fill);
    // Also fails when nothing was drawn, because the first column is then -1. The upper limit
    // below is 60 - 5 = 55, where the right padding begins.
    EXPECT_GE(first, badges[1]->x() + 5);
    EXPECT_LE(last, badges[1]->x() + 55);
}

// The body of an app-drawn menu or an in-window dialog, as the accessibility order sees it.
class DropdownProbe final : public NativeSurface {
public:
    explicit DropdownProbe(QWidget* parent)
        : NativeSurface(PaletteRole::fixed, NativePalette::popupFill(), 12, true, false, parent) {}
    // This override alone sets the probe apart from a plain surface in the accessibility order.
    bool isDropdownSurface() const override { return true; }
};

// Lists the children as assistive technology would meet them and checks that index and child agree
// in both directions. A missing child is kept as nullptr, so the positions stay true.
std::vector<QObject*> accessibleChildren(QWidget& widget) {
    std::vector<QObject*> objects;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    if (accessible == nullptr)
        return objects;
    for (int index = 0; index < accessible->childCount(); ++index) {
        QAccessibleInterface* child = accessible->child(index);
        objects.push_back(child != nullptr ? child->object() : nullptr);
        if (child != nullptr) {
            EXPECT_EQ(accessible->indexOfChild(child), index);
        }
    }
    return objects;
}

TEST(NativeSurface, anOverlayComesFirstForAccessibilityFollowedByVisibleDropdowns) {
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    auto* surface = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 16,
                                      false, false, &window);
    surface->setGeometry(0, 0, 400, 300);
    auto* content = new QLabel("Sounds", surface);
    auto* firstMenu = new DropdownProbe(surface);
    auto* hiddenMenu = new DropdownProbe(surface);
    // Hidden explicitly, so showing the window later does not show it along with its siblings.
    hiddenMenu->hide();
    auto* plainSurface = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::controlFill(), 8,
                                           false, false, surface); // not a dropdown
    auto* secondMenu = new DropdownProbe(surface);
    auto* overlay = new QLabel("Dialog", surface);
    window.show();

    // Without an overlay: the widget's own children.
    std::vector<QObject*> plain = accessibleChildren(*surface);
    EXPECT_NE(std::find(plain.begin(), plain.end(), content), plain.end());
    EXPECT_NE(std::find(plain.begin(), plain.end(), plainSurface), plain.end());

    surface->setAccessibilityOverlay(overlay);
    // The label, the hidden menu and the plain surface are left out while an overlay is set.
    const std::vector<QObject*> expected = {overlay, firstMenu, secondMenu};
    EXPECT_EQ(accessibleChildren(*surface), expected);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(surface);
    // An index just past the end gives no child, and a widget left out of the list has no index.
    EXPECT_EQ(accessible->child(3), nullptr);
    EXPECT_EQ(accessible->indexOfChild(QAccessible::queryAccessibleInterface(content)), -1);

    // The overlay is listed once even when it is a dropdown itself; a shown dropdown joins in order.
    surface->setAccessibilityOverlay(secondMenu);
    // The window is already on screen, so the menu becomes visible at once. It was created before
    // the second menu but follows it here, since the overlay leads.
    hiddenMenu->show();
    const std::vector<QObject*> reordered = {secondMenu, firstMenu, hiddenMenu};
    EXPECT_EQ(accessibleChildren(*surface), reordered);

    // The overlay goes away with its widget: the plain children again.
    delete secondMenu;
    EXPECT_EQ(surface->accessibilityOverlay(), nullptr);
    plain = accessibleChildren(*surface);
    EXPECT_NE(std::find(plain.begin(), plain.end(), content), plain.end());
}

} // namespace
} // namespace zav
