#include "controls/menus/DropdownGeometry.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zav {
namespace {

// An area from y 0 to 1000 and x 0 to 800, in the y-up screen space.
const ScreenRect area{0, 0, 800, 1000};

TEST(DropdownGeometry, screenSpaceIsQtsGlobalSpaceFlipped) {
    const QRectF global(10, 20, 30, 40); // top 20, bottom 60
    const ScreenRect up = screenRectFromGlobal(global);
    EXPECT_EQ(up, (ScreenRect{10, -60, 30, 40}));
    EXPECT_EQ(globalFromScreenRect(up), global);
    EXPECT_EQ(screenPointFromGlobal(QPointF(5, 7)), (ScreenPoint{5, -7}));
    EXPECT_EQ(globalFromScreenPoint({5, -7}), QPointF(5, 7));
    // Above on screen is a larger y.
    EXPECT_GT(screenRectFromGlobal(QRectF(0, 0, 10, 10)).minY(), screenRectFromGlobal(QRectF(0, 100, 10, 10)).maxY());
}

struct PlacementCase {
    const char* name;
    bool above;
    ScreenRect anchor;
    double width;
    double height;
    ScreenRect expected;
};

TEST(DropdownGeometry, placementFollowsTheTable) {
    const PlacementCase cases[] = {
        // below = 40 − 6 = 34 < 80 for a tall dropdown: up, as tall as asked (room above).
        {"tall, little room below", false, {100, 40, 200, 30}, 220, 120, {100, 76, 220, 120}},
        // below = 94 ≥ 60: down, its top 6 under the anchor.
        {"short, room below", false, {100, 100, 200, 30}, 220, 60, {100, 34, 220, 60}},
        // A short one without room below goes up.
        {"short, no room below", false, {100, 30, 200, 30}, 220, 60, {100, 66, 220, 60}},
        // Tall with 80 or more below but not enough: the larger side (here up: 764 above, 194 below).
        {"tall, larger side up", false, {100, 200, 200, 30}, 220, 500, {100, 236, 220, 500}},
        // Tall with enough below: down.
        {"tall, room below", false, {100, 600, 200, 30}, 220, 500, {100, 94, 220, 500}},
        // aboveInsideWindow, 90 above: up and shrunk to 90.
        {"above, shrinks to the room", true, {100, 874, 200, 30}, 220, 200, {100, 910, 220, 90}},
        // aboveInsideWindow, short, no room above: the larger side (down).
        {"above, short, no room", true, {100, 950, 200, 30}, 220, 60, {100, 884, 220, 60}},
        // A tie goes down.
        {"tie goes down", false, {100, 485, 200, 30}, 220, 600, {100, 0, 220, 479}},
        // Wider than the area: cut to it and aligned to its left edge.
        {"wider than the area", false, {300, 600, 100, 30}, 900, 60, {0, 534, 800, 60}},
    };
    for (const PlacementCase& test : cases) {
        EXPECT_EQ(dropdownFrame(test.above, test.anchor, test.width, test.height, area), test.expected) << test.name;
    }
}

// A command menu's first level, opened at a point (a zero-size anchor) or under a control, in the area
// 0…1000: the dropdown rule with automatic placement, 6 from the point, on the larger side when neither
// side holds it whole, shrunk to that side's room; and the scroller shows exactly when the rows need
// more than the level has.
TEST(DropdownGeometry, aCommandMenuTakesTheLargerSideSixFromThePointAndScrollsTheRest) {
    struct LevelCase {
        const char* name;
        ScreenRect anchor;
        int rows;
        ScreenRect expected;
        bool scroller;
        ScreenRect within = area;
    };
    const LevelCase cases[] = {
        // 20 rows want 560 (680 of rows). Room below: down, its top 6 under the point; the rows scroll.
        {"room below", {100, 700, 0, 0}, 20, {100, 134, 200, 560}, true},
        // Five rows (214) below a point with 294 below: down, whole, no scroller.
        {"short, room below", {100, 300, 0, 0}, 5, {100, 80, 200, 214}, false},
        // In the lower half, less than 80 below: up, 6 over the point, as tall as asked when up holds it.
        {"little room below, up holds it", {100, 60, 0, 0}, 10, {100, 66, 200, 384}, false},
        // 494 on either side of a 560 level: a tie goes down, shrunk to 494, and the rows scroll.
        {"a tie goes down", {100, 500, 0, 0}, 20, {100, 0, 200, 494}, true},
        // 474 above, 514 below, both too small: the larger side (down), shrunk, scrolling.
        {"larger side below", {100, 520, 0, 0}, 20, {100, 0, 200, 514}, true},
        // 514 above, 474 below: the larger side (up), 6 over the point, shrunk, scrolling.
        {"larger side above", {100, 480, 0, 0}, 20, {100, 486, 200, 514}, true},
        // 14 rows want 520 with 150 below and 838 above: the larger side, up, whole.
        {"at the foot, up", {100, 156, 0, 0}, 14, {100, 162, 200, 520}, false},
        // A small window (area 506 high): 12 rows want 452, 78 below, 416 above: up, shrunk to 416,
        // 6 over the point, scrolling.
        {"small window, shrunk up", {100, 84, 0, 0}, 12, {100, 90, 200, 416}, true, {0, 0, 800, 506}},
        // Under a control near the foot: up, 6 over the control's top.
        {"control at the foot", {100, 10, 120, 30}, 1, {100, 46, 200, 78}, false},
        // Near the right edge: kept inside the area.
        {"right edge", {700, 700, 0, 0}, 4, {600, 514, 200, 180}, false},
    };
    for (const LevelCase& test : cases) {
        const ScreenRect& within = test.within;
        const CommandLevelSize size = commandLevelSize(40, test.rows, 0, within.width);
        const ScreenRect frame = dropdownFrame(false, test.anchor, size.width, size.height, within);
        EXPECT_EQ(frame, test.expected) << test.name;
        EXPECT_EQ(commandLevelScrolls(frame.height, size), test.scroller) << test.name;
        EXPECT_GE(frame.minY(), within.minY()) << test.name;
        EXPECT_LE(frame.maxY(), within.maxY()) << test.name;
    }
}

TEST(DropdownGeometry, aDegenerateAreaStillGivesAFrame) {
    // A window smaller than its 8-point insets: the area has a negative size.
    const ScreenRect tiny{10, 10, -4, -4};
    const ScreenRect frame = dropdownFrame(false, {8, 8, 4, 4}, 300, 400, tiny);
    EXPECT_EQ(frame.width, 1);
    EXPECT_EQ(frame.height, 1);
}

TEST(DropdownGeometry, choiceMenuSizes) {
    // Three titles under a 200-wide anchor, the widest 81.3: 82 + 76 = 158 is narrower than the anchor.
    EXPECT_EQ(choiceMenuSize(200, 81.3, false, 3), (ChoiceMenuSize{200, 114, 102}));
    // With images the text needs 96 more.
    EXPECT_EQ(choiceMenuSize(100, 81.3, true, 3), (ChoiceMenuSize{178, 114, 102}));
    // Twelve rows: 408 of content in a menu capped at 400.
    EXPECT_EQ(choiceMenuSize(100, 10, false, 12), (ChoiceMenuSize{100, 400, 408}));
    EXPECT_EQ(choiceMenuSize(0, 0, false, 0), (ChoiceMenuSize{76, 12, 0}));
}

TEST(DropdownGeometry, commandLevelSizes) {
    // Five commands and a separator: 180 of content, 224 high; short titles give the 200 minimum.
    EXPECT_EQ(commandLevelSize(40, 5, 1, 1000), (CommandLevelSize{200, 224, 180}));
    // Twenty commands are capped at 560.
    EXPECT_EQ(commandLevelSize(40, 20, 0, 1000).height, 560);
    // A very long title makes it 380 at most, and never wider than the area (never below 1).
    EXPECT_EQ(commandLevelSize(3000, 1, 0, 1000).width, 380);
    EXPECT_EQ(commandLevelSize(3000, 1, 0, 300).width, 300);
    EXPECT_EQ(commandLevelSize(3000, 1, 0, -20).width, 1);
    EXPECT_EQ(commandLevelSize(std::nullopt, 1, 0, 1000).width, 200);
    EXPECT_EQ(commandLevelSize(250, 1, 0, 1000).width, 326);
    // Rows with a chevron or a trailing checkmark take 8 more for it.
    EXPECT_EQ(commandLevelSize(250, 1, 0, 1000, true).width, 334);
    EXPECT_EQ(commandLevelSize(40, 1, 0, 1000, true).width, 200) << "the 200 minimum holds";
    EXPECT_EQ(commandLevelSize(133.4, 1, 0, 1000, true).width, 218) << "a fraction of a point counts whole";
}

TEST(DropdownGeometry, submenusOpenRightOrFlipLeftAtTheEdge) {
    const ScreenRect parent{100, 500, 200, 300};
    // Room on the right: the top-left corner at the position.
    EXPECT_EQ(submenuFrame({306, 760}, 200, 224, area, parent), (ScreenRect{306, 536, 200, 224}));
    // Past the right edge: to the left of the parent, 6 away.
    const ScreenRect nearEdge{500, 500, 200, 300};
    EXPECT_EQ(submenuFrame({706, 760}, 200, 224, area, nearEdge), (ScreenRect{294, 536, 200, 224}));
    // Near the bottom the submenu is pushed up into the area; taller than the area it is cut to it.
    EXPECT_EQ(submenuFrame({306, 100}, 200, 224, area, parent), (ScreenRect{306, 0, 200, 224}));
    EXPECT_EQ(submenuFrame({306, 760}, 200, 560, ScreenRect{0, 0, 800, 300}, parent), (ScreenRect{306, 0, 200, 300}));
}

TEST(DropdownGeometry, headingToTheSubmenu) {
    const ScreenRect submenu{300, 100, 200, 300}; // near edge x = 300 for a pointer on the left
    // Standing still is no progress.
    EXPECT_FALSE(isHeadingToSubmenu({200, 250}, {200, 250}, submenu));
    // Straight toward the middle of the near edge.
    EXPECT_TRUE(isHeadingToSubmenu({200, 250}, {220, 250}, submenu));
    // Diagonally, inside the triangle.
    EXPECT_TRUE(isHeadingToSubmenu({200, 250}, {240, 300}, submenu));
    // Toward the edge but past its top corner: outside the triangle.
    EXPECT_FALSE(isHeadingToSubmenu({200, 250}, {220, 420}, submenu));
    // Less than half a point closer is not enough.
    EXPECT_FALSE(isHeadingToSubmenu({200, 250}, {200.4, 250}, submenu));
    // On the triangle's edge counts as inside: along the line to the top corner.
    EXPECT_TRUE(isHeadingToSubmenu({200, 250}, {250, 325}, submenu));
    // From the right of the submenu its right edge is the near one.
    EXPECT_TRUE(isHeadingToSubmenu({600, 250}, {580, 250}, submenu));
    EXPECT_FALSE(isHeadingToSubmenu({600, 250}, {620, 250}, submenu));
}

TEST(DropdownGeometry, collapsedAperture) {
    const QRectF bounds(0, 0, 200, 300);
    // Opening below its anchor (origin above the card's middle): a strip 44 high at the top edge,
    // 94 % wide, centred on the origin but kept inside.
    EXPECT_EQ(collapsedAperture(bounds, QPointF(100, -20), false), (ApertureShape{QRectF(6, 0, 188, 44), 16}));
    EXPECT_EQ(collapsedAperture(bounds, QPointF(10, -20), false), (ApertureShape{QRectF(0, 0, 188, 44), 16}));
    EXPECT_EQ(collapsedAperture(bounds, QPointF(400, -20), false), (ApertureShape{QRectF(12, 0, 188, 44), 16}));
    // Opening above (origin below the middle): at the bottom edge.
    EXPECT_EQ(collapsedAperture(bounds, QPointF(100, 320), false), (ApertureShape{QRectF(6, 256, 188, 44), 16}));
    // Less than 44 high: the full height, only narrower; the radius is half the height.
    EXPECT_EQ(collapsedAperture(QRectF(0, 0, 100, 30), QPointF(50, -5), false),
              (ApertureShape{QRectF(3, 0, 94, 30), 15}));
    // A dialog: 96 % of both sides around the centre, whatever the origin.
    EXPECT_EQ(collapsedAperture(QRectF(0, 0, 500, 200), std::nullopt, true),
              (ApertureShape{QRectF(10, 4, 480, 192), 16}));
    EXPECT_EQ(collapsedAperture(QRectF(0, 0, 500, 200), QPointF(10, 10), true),
              (ApertureShape{QRectF(0, 4, 480, 192), 16}));
    // Without an origin the card's centre stands in.
    EXPECT_EQ(collapsedAperture(bounds, std::nullopt, false), (ApertureShape{QRectF(6, 256, 188, 44), 16}));
    EXPECT_EQ(fullAperture(bounds), (ApertureShape{bounds, 16}));
    const ApertureShape half = interpolateAperture({QRectF(0, 0, 100, 40), 10}, {QRectF(0, 0, 200, 400), 16}, 0.5);
    EXPECT_EQ(half, (ApertureShape{QRectF(0, 0, 150, 220), 13}));
}

TEST(DropdownGeometry, rowLayout) {
    // Selected without image: the 14-point checkmark at x 12 in front, no trailing mark.
    ChoiceRowLayout plain = choiceRowLayout(200, 34, false, true, false, 16);
    EXPECT_EQ(plain.leadingCheckmark, QRectF(12, 10, 14, 14));
    EXPECT_FALSE(plain.leadingImage);
    EXPECT_FALSE(plain.trailingCheckmark);
    EXPECT_EQ(plain.title, QRectF(38, 9, 150, 16));
    // Selected with an image: the image in front, the checkmark at W − 26, a 34 reserve.
    ChoiceRowLayout imaged = choiceRowLayout(200, 34, true, true, false, 16);
    EXPECT_EQ(imaged.leadingImage, QRectF(12, 9, 16, 16));
    EXPECT_FALSE(imaged.leadingCheckmark);
    EXPECT_EQ(imaged.trailingCheckmark, QRectF(174, 10, 14, 14));
    EXPECT_EQ(imaged.title.width(), 128);
    // A submenu row: the chevron at W − 24 wins over a trailing checkmark.
    ChoiceRowLayout submenu = choiceRowLayout(200, 34, true, true, true, 16);
    EXPECT_EQ(submenu.chevron, QRectF(176, 11, 12, 12));
    EXPECT_FALSE(submenu.trailingCheckmark);
    // Too narrow: the title gets no width rather than a negative one.
    EXPECT_EQ(choiceRowLayout(40, 34, false, false, true, 16).title.width(), 0);
}

TEST(DropdownGeometry, typeSelectFoldsCaseAndDiacritics) {
    EXPECT_EQ(foldForTypeSelect(QStringLiteral("Écrire ÅNGSTRÖM")), QStringLiteral("ecrire angstrom"));
    const std::vector<QString> titles{"Apple", "Bravo", "brûlée", "Brume", "🔥 Fire"};
    // Disabled rows are skipped; a missing flag counts as enabled.
    EXPECT_EQ(typeSelectMatch(titles, {true, false, true}, QStringLiteral("br")), 2);
    EXPECT_EQ(typeSelectMatch(titles, {}, QStringLiteral("BR")), 1);
    EXPECT_EQ(typeSelectMatch(titles, {}, QStringLiteral("brû")), 2);
    EXPECT_EQ(typeSelectMatch(titles, {}, QStringLiteral("bru")), 2);
    EXPECT_EQ(typeSelectMatch(titles, {}, QStringLiteral("🔥")), 4);
    EXPECT_EQ(typeSelectMatch(titles, {}, QStringLiteral("x")), std::nullopt);
    // A combining mark alone folds away and matches the first enabled title.
    EXPECT_EQ(typeSelectMatch(titles, {false}, QString(QChar(0x0301))), 1);
}

TEST(DropdownGeometry, typingPauseStartsANewPrefix) {
    using namespace std::chrono_literals;
    TypeSelectPrefix prefix;
    const auto start = TypeSelectPrefix::Clock::time_point{} + 100s;
    EXPECT_EQ(prefix.type("b", start), "b");
    EXPECT_EQ(prefix.type("r", start + 800ms), "br"); // exactly 0.8 s is no pause
    EXPECT_EQ(prefix.type("u", start + 1601ms), "u");
}

TEST(DropdownGeometry, wrappingSkipsDisabledRows) {
    const std::vector<bool> enabled{false, true, false, true, false};
    EXPECT_EQ(nextEnabledIndex(enabled, 3, 1), 1);  // from the last enabled on to the first
    EXPECT_EQ(nextEnabledIndex(enabled, 1, -1), 3); // and back
    EXPECT_EQ(nextEnabledIndex(enabled, -1, 1), 1);
    EXPECT_EQ(nextEnabledIndex({false, false}, 0, 1), std::nullopt);
    EXPECT_EQ(nextEnabledIndex({}, 0, 1), std::nullopt);
}

TEST(DropdownGeometry, keyTable) {
    const QString none;
    EXPECT_EQ(menuKeyAction(Qt::Key_Return, Qt::NoModifier, "\r"), MenuKeyAction::choose);
    EXPECT_EQ(menuKeyAction(Qt::Key_Enter, Qt::KeypadModifier, "\r"), MenuKeyAction::choose);
    EXPECT_EQ(menuKeyAction(Qt::Key_Space, Qt::NoModifier, " "), MenuKeyAction::choose);
    EXPECT_EQ(menuKeyAction(Qt::Key_Tab, Qt::NoModifier, "\t"), MenuKeyAction::tab);
    EXPECT_EQ(menuKeyAction(Qt::Key_Tab, Qt::ShiftModifier, "\t"), MenuKeyAction::backtab);
    EXPECT_EQ(menuKeyAction(Qt::Key_Backtab, Qt::ShiftModifier, none), MenuKeyAction::backtab);
    EXPECT_EQ(menuKeyAction(Qt::Key_Escape, Qt::NoModifier, "\x1b"), MenuKeyAction::escape);
    EXPECT_EQ(menuKeyAction(Qt::Key_Down, Qt::ControlModifier, none), MenuKeyAction::down); // listed keys first
    EXPECT_EQ(menuKeyAction(Qt::Key_C, Qt::ControlModifier, "\x03"), MenuKeyAction::command);
    EXPECT_EQ(menuKeyAction(Qt::Key_C, Qt::MetaModifier, "c"), MenuKeyAction::command);
    EXPECT_EQ(menuKeyAction(Qt::Key_F5, Qt::NoModifier, none), MenuKeyAction::ignore);
    EXPECT_EQ(menuKeyAction(Qt::Key_B, Qt::ShiftModifier, "B"), MenuKeyAction::type);
}

} // namespace
} // namespace zav
