#pragma once

#include "design/NativeSurface.h"

#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QScrollArea;
class QVariantAnimation;

// The workspace's tab strip and the surface whose outline joins the active tab to the page. The strip
// owns no tab data: the window controller hands it items and the selected index, and answers its four
// callbacks. Geometry lives in plain functions; the widgets only draw and forward input. Main thread only.
namespace zav {

class NativeButton;
class NativeHoverTracker;
class NativeTabSurface;

// ---- Strip geometry --------------------------------------------------------------------------------

struct TabStripMetrics {
    static constexpr double kMinimumTabWidth = 96;
    static constexpr double kMaximumTabWidth = 180;
    static constexpr double kGap = 2;
    static constexpr double kRoomAfterTabs = 34;         // 6 gap + 28 new-tab button
    static constexpr double kRoomAfterTabsOverflow = 64; // 6 + 28 + 2 + 28 overflow button
    static constexpr double kButtonSide = 28;
    static constexpr double kDragThreshold = 4;
    static constexpr double kCloseBoxSide = 16;
    static constexpr double kCloseBoxFromRight = 26;
    static constexpr double kCloseSlop = 3;
    static constexpr double kIconSide = 14;
    static constexpr double kIconX = 12;
    static constexpr double kTitleX = 34;
    static constexpr double kActiveCornerRadius = 9;
};

// Where everything of the strip goes for a strip of `width` × `height` whose tabs start at `lead` (the
// title-bar inset) and hold `count` tabs. Frames of the tabs are in the document (the scrolled content);
// the viewport and the two buttons are in the strip.
struct TabStripGeometry {
    double available = 0;
    bool overflowing = false;
    double room = 0;
    double tabWidth = 0;
    double contentWidth = 0;
    QRectF viewport;
    std::vector<QRectF> tabs;
    QRectF newTab;
    std::optional<QRectF> allTabs; // only while overflowing
};
TabStripGeometry tabStripGeometry(double width, double height, double lead, int count);

// The scroll offset that brings `selected` (a frame in the document) fully into view with the smallest
// move, from `offset`, kept within the content.
double tabRevealOffset(double offset, double contentWidth, double viewportWidth,
                       const std::optional<QRectF>& selected);

// The index a dragged tab whose centre lies at `centre` (document x) aims at: the tab whose frame holds
// it; before the first tab the first, past the last tab the last; in the gap between two tabs the nearer
// of the two (the left one when both are as near). −1 without tabs.
int tabDragTarget(const std::vector<QRectF>& frames, double centre);

// The close box of a tab of `size` (16 × 16, 26 from the right edge, centred vertically) and the area a
// press closes it in (the box grown by 3 on every side).
QRectF tabCloseBox(const QSizeF& size);
QRectF tabCloseHitArea(const QSizeF& size);
// The title's horizontal extent in a tab of `width`: from 34 to 30 before the right edge with the close
// glyph, else 12 before it; never narrower than 0.
std::pair<double, double> tabTitleSpan(double width, bool closeGlyphShown);
// The active tab's own shape when it is not joined to the page: flat bottom, top corners of radius 9.
QPainterPath activeTabShape(const QSizeF& size);

// ---- Tab surface outline ---------------------------------------------------------------------------

// One element of the outline: a move, a line, a quadratic curve (with its control point) or the close.
struct TabSurfaceSegment {
    enum class Kind { move, line, quad, close };
    Kind kind = Kind::line;
    QPointF point;
    QPointF control;
    friend bool operator==(const TabSurfaceSegment&, const TabSurfaceSegment&) = default;
};
using TabSurfaceSegments = std::array<TabSurfaceSegment, 13>;

// The thirteen elements of the outline around page rectangle `page` that rises into tab rectangle `tab`
// (flipped coordinates: the page's top edge is its minimum y, the tab lies above it).
TabSurfaceSegments tabSurfaceSegments(const QRectF& page, const QRectF& tab);
// The same elements as a path.
QPainterPath tabSurfacePath(const TabSurfaceSegments& segments);
QPainterPath tabSurfacePath(const QRectF& page, const QRectF& tab);
// Element-by-element interpolation between two outlines (`t` 0 gives `from`, 1 gives `to`).
TabSurfaceSegments interpolateTabSurface(const TabSurfaceSegments& from, const TabSurfaceSegments& to,
                                         double t);

// The tab rectangle the outline rises into: the active tab's rectangle (already moved by its drag
// offset, in surface coordinates) cut to the viewport; when less than 16 of it is visible, the stub of
// zero height at the page's top edge, 8 in from the page's left edge.
QRectF tabSurfaceTabRect(const std::optional<QRectF>& activeTab, const QRectF& viewport, const QRectF& page);

// ---- Widgets ---------------------------------------------------------------------------------------

class NativeTabStrip;

// One tab: painted title, icon and close glyph; hover; press and drag forwarded to the strip.
class NativeTabButton final : public QWidget {
    Q_OBJECT

public:
    explicit NativeTabButton(QWidget* parent = nullptr);
    ~NativeTabButton() override;

    bool joinsPage = false;
    bool settling = false;
    std::function<void(bool settling)> onGeometryChange;
    std::function<void()> onSelect;
    std::function<void()> onClose;
    std::function<void(QPointF documentPoint)> onPress;
    std::function<void(QPointF documentPoint)> onDrag;
    std::function<void()> onRelease;
    std::function<void(int offset)> onShift;

    QString title;
    std::optional<QImage> icon;
    bool isActive = false;
    bool closable = true;
    bool precedesActive = false;

    double dragOffset() const { return dragOffset_; }
    // Moves the tab by `offset` from its resting place (drawn at once, no animation).
    void applyDragOffset(double offset);
    // Ends a drag: the tab returns to its resting place, animated unless Reduce Motion is on.
    void settle();
    bool isSettleAnimating() const;
    bool isHovered() const;
    bool closeGlyphShown() const { return closable && (isActive || isHovered()); }
    // The offset at which the tab is drawn now (the drag offset, or the settle animation's value).
    double shownOffset() const { return shownOffset_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void hoverChanged();
    void setShownOffset(double offset);

    double dragOffset_ = 0;
    double shownOffset_ = 0;
    bool pressTracking_ = false;
    std::unique_ptr<NativeHoverTracker> hover_;
    QPointer<QVariantAnimation> settle_;
};

// The row of tabs: a bar-less scroll area of tab buttons, the new-tab button right after the last visible
// tab and, while the tabs do not fit, the overflow button that lists every tab.
class NativeTabStrip final : public QWidget {
    Q_OBJECT

public:
    struct Item {
        QString title;
        std::optional<QImage> icon;
        friend bool operator==(const Item& a, const Item& b) {
            return a.title == b.title && a.icon == b.icon;
        }
    };

    explicit NativeTabStrip(QWidget* parent = nullptr);
    ~NativeTabStrip() override;

    std::function<void(int)> onSelect;
    std::function<void(int)> onClose;
    std::function<void()> onNew;
    std::function<void(int from, int to)> onMove;

    // The only way the tabs' contents change.
    void update(const std::vector<Item>& items, std::optional<int> selectedIndex);

    void setConnectedSurface(NativeTabSurface* surface) { connectedSurface_ = surface; }
    NativeTabSurface* connectedSurface() const { return connectedSurface_.data(); }

    const std::vector<NativeTabButton*>& buttons() const { return buttons_; }
    const std::vector<Item>& items() const { return items_; }
    std::optional<int> selectedIndex() const { return selectedIndex_; }
    bool isOverflowing() const { return isOverflowing_; }
    bool isDragging() const { return dragging_; }
    QScrollArea& viewport() const { return *scroll_; }
    QWidget& document() const { return *document_; }
    NativeButton& newTabButton() const { return *newTab_; }
    NativeButton& allTabsButton() const { return *allTabs_; }
    double scrollOffset() const;
    // The window's own title-bar buttons are drawn by the desktop outside the window, so nothing inside
    // the strip needs to keep clear of them.
    double windowButtonsInset() const { return 0; }

    // The overflow menu: one checkable item per tab (the selected one checked); choosing one selects it.
    std::unique_ptr<QMenu> allTabsMenu();
    void showAllTabs();
    void chooseTab(int index);
    // An accessibility move of a tab by one place.
    void shift(int index, int offset);

    // The press-and-drag of a tab: a press at document x, moves, and the release.
    void trackPress(int index, double documentX);
    void trackDrag(double documentX);
    void trackRelease();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void arrange();
    void makeButtons(std::size_t count);
    void updateSurface(bool animated);
    void scrolled();

    QScrollArea* scroll_;
    QWidget* document_;
    NativeButton* newTab_;
    NativeButton* allTabs_;
    std::vector<NativeTabButton*> buttons_;
    std::vector<Item> items_;
    QPointer<NativeTabSurface> connectedSurface_;
    std::optional<int> selectedIndex_;
    bool updating_ = false;
    bool arranging_ = false;
    bool dragging_ = false;
    bool revealSelection_ = false;
    QSize lastSize_;
    bool isOverflowing_ = false;

    // The press being tracked.
    struct Press {
        int index = -1;   // the tab being dragged, where it is now
        double start = 0; // document x of the press
        double grab = 0;  // press x − the pressed tab's centre
        bool started = false;
    };
    std::optional<Press> press_;
};

// The view behind the strip and the page: one outline around the page that rises into the active tab,
// and the 1-point divider at its left edge, above everything else.
class NativeTabSurface final : public NativeSurface {
    Q_OBJECT

public:
    static constexpr double kMorphDuration = 0.25;

    explicit NativeTabSurface(QWidget* parent = nullptr);
    ~NativeTabSurface() override;

    void setStrip(NativeTabStrip* strip) { strip_ = strip; }
    void setPage(QWidget* page) { page_ = page; }

    void updateOutline(bool animated);

    // The rectangles of the last outline built.
    const std::optional<std::pair<QRectF, QRectF>>& geometry() const { return geometry_; }
    // The outline on screen now (mid-morph: the interpolated one).
    const TabSurfaceSegments& shownSegments() const { return shown_; }
    bool isMorphing() const;
    int outlineBuilds() const { return builds_; }
    bool dividerShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void placeDivider();

    QPointer<NativeTabStrip> strip_;
    QPointer<QWidget> page_;
    std::optional<std::pair<QRectF, QRectF>> geometry_;
    TabSurfaceSegments shown_{};
    bool hasOutline_ = false;
    QPointer<QVariantAnimation> morph_;
    QWidget* divider_;
    int builds_ = 0;
};

} // namespace zav
