#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

// The geometry and small rules of the application's own menus, as plain functions: where a dropdown
// goes, how big a choice menu and a command-menu level are, where a submenu opens, the outline a
// dropdown grows from, whether the pointer is travelling toward an open submenu, where a menu row puts
// its marks and title, and what a key or typed text does in a menu. The placement rules are written
// with y growing upwards, as their examples are; `ScreenRect` holds such rectangles and the
// conversions below turn Qt's global (y-down) rectangles into them and back.
namespace zav {

// A point of the y-up screen space: (x, −y) of Qt's global coordinates.
struct ScreenPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// A rectangle of the y-up screen space; `y` is its bottom edge.
struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool contains(ScreenPoint point) const {
        return point.x >= minX() && point.x <= maxX() && point.y >= minY() && point.y <= maxY();
    }
    ScreenRect insetBy(double inset) const {
        return {x + inset, y + inset, width - 2 * inset, height - 2 * inset};
    }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The one boundary between Qt's global coordinates and the y-up screen space.
ScreenRect screenRectFromGlobal(const QRectF& global);
QRectF globalFromScreenRect(const ScreenRect& rect);
ScreenPoint screenPointFromGlobal(const QPointF& global);
QPointF globalFromScreenPoint(const ScreenPoint& point);

// Where a dropdown of the preferred `width` × `height` opens beside `anchor`, kept inside `area`: 6
// below or above the anchor, left-aligned with it. Automatic placement opens downwards unless a tall
// dropdown (over 80) has less than 80 below; `aboveInsideWindow` prefers up. The height shrinks to the
// room on the chosen side (never below 1), the width to the area's.
ScreenRect dropdownFrame(bool aboveInsideWindow, const ScreenRect& anchor, double width, double height,
                         const ScreenRect& area);

// Rows of both menus are this tall; command-menu separators take 10.
inline constexpr double kMenuRowHeight = 34;
inline constexpr double kMenuSeparatorHeight = 10;
// The command menu's header (title and divider) above its rows.
inline constexpr double kCommandHeaderHeight = 38;

// A choice menu: as wide as the anchor, or the widest title (rounded up) + 76 (+ 96 with images) when
// that is wider; 34 per row + 12, at most 400; the rows need 34 per row.
struct ChoiceMenuSize {
    double width = 0;
    double height = 0;
    double contentHeight = 0;
    friend bool operator==(const ChoiceMenuSize&, const ChoiceMenuSize&) = default;
};
ChoiceMenuSize choiceMenuSize(double anchorWidth, double widestTitle, bool hasImages, int rowCount);

// One level of the command menu: its rows and separators need `contentHeight`; it wants that + 44, at
// most 560; its width is the widest title + 76 (76 without titles) within 200…380, then at most the
// area's width (never below 1); the title's width counts in whole points, rounded up. A level whose rows carry a trailing mark (a submenu's chevron, or the
// checkmark of a checked row with an image) takes 8 more, so that the title still shows whole beside it
// inside the rows' 6-point margins.
struct CommandLevelSize {
    double width = 0;
    double height = 0;
    double contentHeight = 0;
    friend bool operator==(const CommandLevelSize&, const CommandLevelSize&) = default;
};
CommandLevelSize commandLevelSize(std::optional<double> widestTitle, int rowCount, int separatorCount,
                                  double areaWidth, bool trailingMarks = false);

// Whether a command-menu level of `frameHeight` shows its scroller: its rows, under the 38 of the header
// and over a 6 margin, need more than it has.
bool commandLevelScrolls(double frameHeight, const CommandLevelSize& size);

// A submenu level whose top-left corner goes to `position` (right of its parent, 6 away): it opens to
// the left of `parentFrame` instead when it would cross the area's right edge, and it is kept inside
// the area, no taller than the area.
ScreenRect submenuFrame(ScreenPoint position, double width, double wantedHeight, const ScreenRect& area,
                        const ScreenRect& parentFrame);

// The pointer, having moved from `previous` to `current`, is heading for the open submenu `submenu`: it
// came at least half a point closer to the submenu's near edge and lies in the triangle from `previous`
// to that edge (edges count as inside).
bool isHeadingToSubmenu(ScreenPoint previous, ScreenPoint current, const ScreenRect& submenu);

// The outline a dropdown's card shows: a rectangle (in the card's own, y-down coordinates) with
// continuous corners of `radius`.
struct ApertureShape {
    QRectF rect;
    double radius = 0;
    friend bool operator==(const ApertureShape&, const ApertureShape&) = default;
};

// The card's full outline: its bounds with radius 16.
ApertureShape fullAperture(const QRectF& bounds);

// The outline a dropdown grows from and shrinks back to. A menu: 94 % of the width and at most 44
// high, at the edge facing `origin` (the anchor's centre, in card coordinates; the middle of the card
// without one), centred on it horizontally but kept inside the card. A dialog: 96 % of both sides
// around the centre. The radius is half the height, at most 16.
ApertureShape collapsedAperture(const QRectF& bounds, std::optional<QPointF> origin, bool dialog);

// The shape between `from` (at 0) and `to` (at 1): rectangle edges and radius moved linearly.
ApertureShape interpolateAperture(const ApertureShape& from, const ApertureShape& to, double progress);

// Where a menu row of `width` × `height` draws: the leading 16-point image or 14-point checkmark at
// x = 12, the trailing 12-point chevron at width − 24 or 14-point checkmark at width − 26, and the
// title from x = 38 up to a trailing reserve (34 with a trailing mark, else 12), `titleHeight` high and
// centred.
struct ChoiceRowLayout {
    std::optional<QRectF> leadingImage;
    std::optional<QRectF> leadingCheckmark;
    std::optional<QRectF> chevron;
    std::optional<QRectF> trailingCheckmark;
    QRectF title;
};
ChoiceRowLayout choiceRowLayout(double width, double height, bool hasImage, bool selected, bool hasSubmenu,
                                double titleHeight);

// `text` with its case folded and its diacritics removed, without a locale: what type-to-select
// compares.
QString foldForTypeSelect(const QString& text);

// Type-to-select's prefix: typing after a pause of more than 0.8 s starts a new one.
class TypeSelectPrefix {
public:
    using Clock = std::chrono::steady_clock;

    // Adds `characters` typed at `now` and gives the prefix to look for.
    const QString& type(const QString& characters, Clock::time_point now);
    const QString& prefix() const { return prefix_; }

private:
    QString prefix_;
    std::optional<Clock::time_point> last_; // none: the distant past
};

// The first enabled title, from the top, that begins with `prefix` ignoring case and diacritics.
// `enabled` may be shorter than `titles`: missing entries count as enabled.
std::optional<int> typeSelectMatch(const std::vector<QString>& titles, const std::vector<bool>& enabled,
                                   const QString& prefix);

// The next enabled index from `start` by `delta` (+1 or −1), wrapping around both ends and skipping
// disabled entries; none when nothing is enabled.
std::optional<int> nextEnabledIndex(const std::vector<bool>& enabled, int start, int delta);

// What a key does in an open menu, by the menus' key table: the listed keys first, then any key with
// Ctrl or Meta held (the menu closes and the key goes on), then a key without text (nothing), then
// type-to-select.
enum class MenuKeyAction {
    choose,
    tab,
    backtab,
    escape,
    home,
    end,
    left,
    right,
    down,
    up,
    command,
    ignore,
    type
};
MenuKeyAction menuKeyAction(int key, Qt::KeyboardModifiers modifiers, const QString& text);

} // namespace zav
