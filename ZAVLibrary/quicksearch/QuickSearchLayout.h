#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>

// The quick search panel's geometry as plain numbers: heights, placement on the screen, move tracking
// and the Meaning / Name control's segments. The rules are written y-up (origin at the bottom-left of
// the desktop, y growing upwards) as they were designed; `UpFrame::fromDown` / `toDown` convert at the
// boundary to Qt's y-down screen coordinates.
namespace zav::QuickSearchLayout {

inline constexpr double kPanelWidth = 848;
inline constexpr double kCardWidth = 680;
inline constexpr double kMargin = 84; // the transparent margin around the card where the shadow lies
inline constexpr double kHeaderHeight = 62;
inline constexpr double kFooterHeight = 40;
inline constexpr double kListHeight = 376;
inline constexpr double kEmptyHeight = 76;
inline constexpr double kScreenMargin = 16;
// Lowest top edge a card may have above the screen bottom: 16 + 62 + 40 + 376 + 2.
inline constexpr double kLowestTop = 496;

// A rectangle, y-up.
struct UpFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double midX() const { return x + width / 2; }
    double minY() const { return y; }
    double maxY() const { return y + height; }

    // A y-down rectangle (top-left origin) of a desktop whose y-down 0 lies `desktopTop` above the y-up 0.
    static UpFrame fromDown(double left, double top, double width, double height, double desktopTop);
    // The top-left corner of this rectangle in y-down coordinates.
    double downTop(double desktopTop) const { return desktopTop - maxY(); }

    friend bool operator==(const UpFrame&, const UpFrame&) = default;
};

// 62 (header) + 1 + list + empty + notice + 1 + 40 (footer).
double cardHeight(double list, double empty, double notice);
double panelHeight(double list, double empty, double notice);

// The notice bar across the card: inset 22 on the left and 16 on the right, a 16-wide symbol, the label
// and, when there is one, a button, 12 between neighbours.
inline constexpr double kNoticeInsetLeft = 22;
inline constexpr double kNoticeInsetRight = 16;
inline constexpr double kNoticeSymbol = 16;
inline constexpr double kNoticeSpacing = 12;
// The width the notice bar lays its label out at, which is also the width its text is measured at: what
// the card's width leaves beside the insets, the symbol and the button (602 − the button's width beside
// a button, 614 without one), never below 120.
double noticeLabelWidth(std::optional<double> firstButtonWidth);
// The notice bar's height for a text whose wrapped height at the label width is `textHeight`: the
// height rounded up, plus 16, at least 64; 0 without text.
double noticeHeight(bool hasText, double textHeight);

struct HeightInput {
    int rows = 0;
    double notice = 0;
    std::optional<UpFrame> screen; // the visible frame the card was placed on
    std::optional<double> top;     // the card's top edge
    UpFrame frame;                 // the panel's current frame
    double voiceBar = 0;           // the voice bar's height while it shows
};

struct HeightPlan {
    double emptyHeight = 0;
    double list = 0;
    bool showsList = false; // else the empty box shows
    std::optional<double> top;
    UpFrame frame;
    bool changed = false; // false: the frame stays as it is and is not set
};

// Grows and shrinks the panel with its content: the card keeps 16 above the screen bottom by moving its
// top up (never above 84 below the screen top), then by shortening the list.
HeightPlan planHeight(const HeightInput& input);

struct CardOrigin {
    double x = 0;   // the card's left edge
    double top = 0; // the card's top edge

    friend bool operator==(const CardOrigin&, const CardOrigin&) = default;
};

// A remembered placement [dx, dy]: only an array of exactly two finite numbers.
std::optional<std::array<double, 2>> readPlacement(const nlohmann::json* stored);

// Where the card opens on the visible frame `screen`: centred a quarter of the height below the top, or
// shifted by the remembered placement, then kept on the screen.
CardOrigin defaultCardOrigin(const std::optional<std::array<double, 2>>& placement, const UpFrame& screen);

// The panel window's origin (bottom-left, y-up) for a card at `origin` in a window `panelHeight` high.
std::array<double, 2> panelOrigin(const CardOrigin& origin, double panelHeight);

// What the controller remembers of where the user left the card.
struct Placement {
    std::optional<double> top;     // the card's top edge
    std::optional<double> left;    // the panel window's left edge
    std::optional<UpFrame> screen; // the visible frame they refer to
    bool changed = false;          // the user moved the panel since it was placed

    // After the program placed the card itself.
    void placed(const CardOrigin& origin, const UpFrame& screen);
    // A move of the panel window to `frame` (on `screenNow`, when it has one): remembered only when the
    // program is not moving it, the left button is held, a placement exists and it moved over 0.5.
    bool track(const UpFrame& frame, const std::optional<UpFrame>& screenNow, bool settingFrame,
               bool leftButtonDown);
    // The value to store when the user moved the card, [dx, dy]; clears `changed`. None otherwise.
    std::optional<nlohmann::json> takeStoredValue();
};

// The Meaning / Name control: two segments, each its caption's width rounded up plus 20.
struct KindSegments {
    std::array<double, 2> widths{};

    static KindSegments fromTextWidths(double meaning, double name);
    double width() const { return 4 + widths[0] + widths[1]; }
    static constexpr double height() { return 24; }
    // Where the selection well lies under segment `index` (index above 0 counts as 1).
    UpFrame selectionRect(int index) const;
};

// The selection well: it moves only when the selected segment's rectangle changed.
class KindWell {
public:
    enum class Change { first, unchanged, morph };
    Change update(const UpFrame& rect);
    const std::optional<UpFrame>& rect() const { return rect_; }

private:
    std::optional<UpFrame> rect_;
};

} // namespace zav::QuickSearchLayout
