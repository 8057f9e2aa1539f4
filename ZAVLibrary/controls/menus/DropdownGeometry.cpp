/*
 * Computes where menus go, how big they are and how they react to keys, from plain numbers and
 * without touching a widget. Callers turn Qt's rectangles into the y-up space, get a wanted size
 * from a size function, pass it to a frame function that fits it into the area, and convert the
 * result back. The aperture and row functions stay in y-down coordinates. The only state kept
 * between calls is the typed prefix in `TypeSelectPrefix`.
 */
#include "controls/menus/DropdownGeometry.h"

#include <algorithm>
#include <cmath>

namespace zav {

ScreenRect screenRectFromGlobal(const QRectF& global) {
    // The bottom edge in Qt is y + height, and negated it becomes the y-up `y`. A rectangle at y
    // 100, 20 high, gets y −120 and maxY −100.
    return {global.x(), -(global.y() + global.height()), global.width(), global.height()};
}

QRectF globalFromScreenRect(const ScreenRect& rect) {
    // The same formula undoes itself: y −120 with height 20 gives −(−120 + 20) = 100.
    return {rect.x, -(rect.y + rect.height), rect.width, rect.height};
}

ScreenPoint screenPointFromGlobal(const QPointF& global) {
    return {global.x(), -global.y()};
}

QPointF globalFromScreenPoint(const ScreenPoint& point) {
    return {point.x, -point.y};
}

ScreenRect dropdownFrame(bool aboveInsideWindow, const ScreenRect& anchor, double width, double height,
                         const ScreenRect& area) {
    // The room on each side already excludes the gap of 6, and is 0 rather than negative when the
    // anchor lies at or past the area's edge.
    const double below = std::max(anchor.minY() - area.minY() - 6, 0.0);
    const double above = std::max(area.maxY() - anchor.maxY() - 6, 0.0);
    const bool largerIsUp = above > below;
    bool up = false;
    if (!aboveInsideWindow) {
        // A dropdown of up to 80 must fit whole below, else it goes up. A taller one goes up with
        // less than 80 below; with more, but not enough, it takes the larger side, a tie going
        // down: height 200 with 90 below and 300 above opens upwards.
        if (height <= 80)
            up = !(below >= height);
        else if (below < 80)
            up = true;
        else
            up = below >= height ? false : largerIsUp;
    } else if (height <= 80) {
        up = above >= height ? true : largerIsUp;
    } else {
        // With 80 above, a tall dropdown stays up and shrinks, even when there is more room below:
        // height 200 with 100 above becomes 100.
        up = above >= 80 ? true : largerIsUp;
    }
    const double available = up ? above : below;
    ScreenRect frame;
    // Must come before `y`, because a dropdown below the anchor finds its bottom edge by
    // subtracting the final height.
    frame.height = std::min(height, std::max(1.0, std::min(area.height, available)));
    frame.y = up ? anchor.maxY() + 6 : anchor.minY() - frame.height - 6;
    frame.width = std::min(width, std::max(area.width, 1.0));
    frame.x = anchor.minX();
    // Moves the frame without resizing it: x 900 and width 200 in an area ending at 1000 give x
    // 800. The far edge is applied last, so it wins if both cannot hold.
    frame.x = std::min(std::max(frame.x, area.minX()), area.maxX() - frame.width);
    frame.y = std::min(std::max(frame.y, area.minY()), area.maxY() - frame.height);
    return frame;
}

ChoiceMenuSize choiceMenuSize(double anchorWidth, double widestTitle, bool hasImages, int rowCount) {
    const double textWidth = std::ceil(std::max(widestTitle, 0.0));
    const int rows = std::max(rowCount, 0);
    ChoiceMenuSize size;
    // An anchor of 120 and a title of 80.3 give 81 + 76 = 157. Five rows need 170 and make the
    // menu 182 high; twelve need 408 and are held at 400.
    size.width = std::max(anchorWidth, textWidth + (hasImages ? 96 : 76));
    size.contentHeight = kMenuRowHeight * rows;
    size.height = std::min(kMenuRowHeight * rows + 12, 400.0);
    return size;
}

CommandLevelSize commandLevelSize(std::optional<double> widestTitle, int rowCount, int separatorCount,
                                  double areaWidth, bool trailingMarks) {
    CommandLevelSize size;
    size.contentHeight =
        kMenuRowHeight * std::max(rowCount, 0) + kMenuSeparatorHeight * std::max(separatorCount, 0);
    // The 44 is the header's 38 plus the margin of 6. Three rows and one separator need 112 and
    // ask for 156.
    size.height = std::min(size.contentHeight + 44, 560.0);
    // Whole points: a title a fraction wider than its room is cut short.
    const double wanted =
        std::clamp(std::ceil(widestTitle.value_or(0)) + (trailingMarks ? 84 : 76), 200.0, 380.0);
    // Applied after the 200 minimum, so a narrow area wins: 150 gives a level 150 wide.
    size.width = std::min(wanted, std::max(areaWidth, 1.0));
    return size;
}

bool commandLevelScrolls(double frameHeight, const CommandLevelSize& size) {
    // Twenty rows need 680, but a 560 high level leaves 516, so it scrolls. Three rows at their
    // wanted 146 have exactly 102 and do not.
    return frameHeight - 44 < size.contentHeight;
}

ScreenRect submenuFrame(ScreenPoint position, double width, double wantedHeight, const ScreenRect& area,
                        const ScreenRect& parentFrame) {
    ScreenRect frame;
    frame.width = width;
    frame.x = position.x;
    // With the parent at 600 to 800, position 806, width 250 and an area ending at 1000, the right
    // edge would be 1056, so x becomes 600 − 250 − 6 = 344.
    if (area.maxX() < frame.x + width)
        frame.x = parentFrame.minX() - width - 6;
    // The width is not reduced here; it should already fit the area, as the one from
    // `commandLevelSize` does for areas at least 1 wide.
    frame.x = std::min(std::max(frame.x, area.minX()), area.maxX() - width);
    frame.height = std::min(area.height, wantedHeight);
    // `position` is the top corner, so the height is subtracted to get the bottom edge, which the
    // next step raises if it falls below the area.
    frame.y = position.y - frame.height;
    frame.y = std::min(std::max(frame.y, area.minY()), area.maxY() - frame.height);
    return frame;
}

bool isHeadingToSubmenu(ScreenPoint previous, ScreenPoint current, const ScreenRect& submenu) {
    // The near edge is the left one for a pointer coming from the left of the submenu's middle,
    // else the right one.
    const double edge = previous.x <= submenu.midX() ? submenu.minX() : submenu.maxX();
    // The pointer must gain more than 0.5 horizontally; a gain of exactly 0.5 is not enough, so
    // tiny jitters do not count.
    if (!(std::abs(edge - current.x) < std::abs(edge - previous.x) - 0.5))
        return false;
    const double maxY = submenu.maxY();
    const double minY = submenu.minY();
    // Each value tells by its sign on which side of one triangle side `current` lies; mixed signs
    // mean outside. From (0, 0) to an edge at x 100 spanning y −50 to 50, (10, 2) gives −300,
    // −9000 and −700 and is inside, while (10, 8) makes the first +300 and is outside.
    const double d1 = (current.x - edge) * (previous.y - maxY) - (previous.x - edge) * (current.y - maxY);
    const double d2 = (current.x - edge) * (maxY - minY);
    const double d3 =
        (current.x - previous.x) * (minY - previous.y) - (current.y - previous.y) * (edge - previous.x);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

ApertureShape fullAperture(const QRectF& bounds) {
    return {bounds, 16};
}

ApertureShape collapsedAperture(const QRectF& bounds, std::optional<QPointF> origin, bool dialog) {
    const QPointF point = origin.value_or(bounds.center());
    const double width = (dialog ? 0.96 : 0.94) * bounds.width();
    const double height = dialog ? 0.96 * bounds.height() : std::min(bounds.height(), 44.0);
    // In a 200 wide card a menu's outline is 188 wide; an origin at x 20 would put it at −74, so
    // it is held at 0.
    const double x = std::min(bounds.right() - width, std::max(point.x() - width / 2, bounds.left()));
    double y = 0;
    if (dialog)
        y = bounds.center().y() - height / 2;
    else
        y = point.y() < bounds.center().y() ? bounds.top() : bounds.bottom() - height;
    return {QRectF(x, y, width, height), std::min(height / 2, 16.0)};
}

ApertureShape interpolateAperture(const ApertureShape& from, const ApertureShape& to, double progress) {
    const auto mix = [progress](double a, double b) { return a + (b - a) * progress; };
    // `progress` is not clamped: values outside 0 to 1 carry the edges and radius past the two
    // shapes.
    const QRectF rect(
        QPointF(mix(from.rect.left(), to.rect.left()), mix(from.rect.top(), to.rect.top())),
        QPointF(mix(from.rect.right(), to.rect.right()), mix(from.rect.bottom(), to.rect.bottom())));
    return {rect, mix(from.radius, to.radius)};
}

ChoiceRowLayout choiceRowLayout(double width, double height, bool hasImage, bool selected, bool hasSubmenu,
                                double titleHeight) {
    ChoiceRowLayout layout;
    // An image takes the leading place, so a selected row with an image gets its checkmark at the
    // trailing end. A submenu's chevron takes that end first, and such a row then shows no
    // checkmark.
    if (hasImage)
        layout.leadingImage = QRectF(12, (height - 16) / 2, 16, 16);
    else if (selected)
        layout.leadingCheckmark = QRectF(12, (height - 14) / 2, 14, 14);
    if (hasSubmenu)
        layout.chevron = QRectF(width - 24, (height - 12) / 2, 12, 12);
    else if (selected && hasImage)
        layout.trailingCheckmark = QRectF(width - 26, (height - 14) / 2, 14, 14);
    // Must follow the same conditions as the trailing marks above. A row 200 wide leaves its title
    // 150 without a mark and 128 with one.
    const double reserve = (hasSubmenu || (selected && hasImage)) ? 34 : 12;
    layout.title = QRectF(38, (height - titleHeight) / 2, std::max(width - 38 - reserve, 0.0), titleHeight);
    return layout;
}

QString foldForTypeSelect(const QString& text) {
    // Decomposing splits "é" into "e" and a combining accent, which the loop can then drop: "Élan"
    // becomes "elan". Letters without a decomposition, such as "ø", stay.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (QChar character : decomposed) {
        const QChar::Category category = character.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        kept.append(character);
    }
    return kept.toCaseFolded();
}

const QString& TypeSelectPrefix::type(const QString& characters, Clock::time_point now) {
    // The pause counts from the last key, not the first: "s", "o", "u" typed 700 ms apart still
    // give "sou". Exactly 800 ms continues the prefix.
    if (!last_ || now - *last_ > std::chrono::milliseconds(800))
        prefix_.clear();
    prefix_ += characters;
    last_ = now;
    return prefix_;
}

std::optional<int> typeSelectMatch(const std::vector<QString>& titles, const std::vector<bool>& enabled,
                                   const QString& prefix) {
    const QString folded = foldForTypeSelect(prefix);
    for (std::size_t index = 0; index < titles.size(); ++index) {
        if (index < enabled.size() && !enabled[index])
            continue;
        // An empty folded prefix matches the first enabled title.
        if (foldForTypeSelect(titles[index]).startsWith(folded))
            return static_cast<int>(index);
    }
    return std::nullopt;
}

std::optional<int> nextEnabledIndex(const std::vector<bool>& enabled, int start, int delta) {
    const int count = static_cast<int>(enabled.size());
    // `start` itself is tried last, so it is returned when it is the only enabled entry. An empty
    // list skips the loop and with it the division by zero.
    for (int step = 1; step <= count; ++step) {
        // `%` keeps the sign in C++, hence the added 2 × count: from 0 by −1 among 5, −1 + 10 = 9,
        // which gives 4.
        const int candidate = ((start + delta * step) % count + 2 * count) % count;
        if (enabled[static_cast<std::size_t>(candidate)])
            return candidate;
    }
    return std::nullopt;
}

MenuKeyAction menuKeyAction(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Since Space chooses, it cannot become part of a type-to-select prefix.
        return MenuKeyAction::choose;
    case Qt::Key_Tab:
        // Shift+Tab can arrive as either key code, so both lead to `backtab`.
        return (modifiers & Qt::ShiftModifier) ? MenuKeyAction::backtab : MenuKeyAction::tab;
    case Qt::Key_Backtab:
        return MenuKeyAction::backtab;
    case Qt::Key_Escape:
        return MenuKeyAction::escape;
    case Qt::Key_Home:
        return MenuKeyAction::home;
    case Qt::Key_End:
        return MenuKeyAction::end;
    case Qt::Key_Left:
        return MenuKeyAction::left;
    case Qt::Key_Right:
        return MenuKeyAction::right;
    case Qt::Key_Down:
        return MenuKeyAction::down;
    case Qt::Key_Up:
        return MenuKeyAction::up;
    default:
        break;
    }
    // Reached only by keys not listed above: Ctrl+Down still moves the focus, while Ctrl+A is a
    // command.
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier))
        return MenuKeyAction::command;
    if (text.isEmpty())
        return MenuKeyAction::ignore;
    return MenuKeyAction::type;
}

} // namespace zav
