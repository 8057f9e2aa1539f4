/*
 * Lays out, paints and drives a row of tabs whose active one is joined to the page below. Plain
 * functions compute the geometry; NativeTabButton paints one tab and reports the pointer through
 * callbacks; NativeTabStrip places the buttons in a scroll area, tells clicks from drags and
 * reports them by index; NativeTabSurface draws a single outline around page and active tab. The
 * strip takes its items and selection only from update(): a click, move or close is merely
 * reported. Changes of layout, scrolling and drag offset lead to updateOutline(), which rebuilds
 * the outline only when the rectangles differ.
 */
#include "shell/NativeTabs.h"

#include "controls/buttons/NativeButton.h"
#include "controls/events/NativeHoverTracker.h"
#include "controls/menus/NameTitle.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "design/SystemAccessibility.h"
#include "design/TypeScale.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace zav {

// ---- Strip geometry --------------------------------------------------------------------------------

TabStripGeometry tabStripGeometry(double width, double height, double lead, int count) {
    using M = TabStripMetrics;
    // Shares the width after `lead` evenly among the tabs, within the minimum and maximum tab
    // width. Because the minimum wins over the room there is, the tabs together can be wider than
    // the viewport, and the strip then scrolls.
    TabStripGeometry g;
    // A negative count is laid out like an empty strip; one tab has no gap, three tabs have two.
    const int n = std::max(count, 0);
    g.available = std::max(width - lead, 0.0);
    const double gaps = M::kGap * std::max(n - 1, 0);
    g.overflowing = g.available < M::kMinimumTabWidth * n + gaps + M::kRoomAfterTabs;
    g.room = std::max(g.available - (g.overflowing ? M::kRoomAfterTabsOverflow : M::kRoomAfterTabs), 0.0);
    // The test for 0 avoids a division by zero.
    g.tabWidth =
        n == 0 ? 0 : std::min(std::max((g.room - gaps) / n, M::kMinimumTabWidth), M::kMaximumTabWidth);
    g.contentWidth = g.tabWidth * n + gaps;
    // No wider than the tabs themselves, so the new-tab button stands right behind the last tab
    // while all fit, and at the end of the room once they scroll.
    const double viewportWidth = std::min(g.contentWidth, g.room);
    g.viewport = QRectF(lead, 0, viewportWidth, height);
    for (int i = 0; i < n; ++i) {
        // These frames are in the coordinates of the scrolled document and start at 0; viewport,
        // newTab and allTabs are in those of the strip and include `lead`.
        g.tabs.emplace_back((g.tabWidth + M::kGap) * i, 0, g.tabWidth, height);
    }
    g.newTab = QRectF(lead + viewportWidth + 6, 1, M::kButtonSide, M::kButtonSide);
    if (g.overflowing) {
        g.allTabs = QRectF(g.newTab.right() + 2, 1, M::kButtonSide, M::kButtonSide);
    }
    return g;
}

double tabRevealOffset(double offset, double contentWidth, double viewportWidth,
                       const std::optional<QRectF>& selected) {
    // Brings the old offset into range, then scrolls just as far as needed. With content 500,
    // viewport 200 and offset 0, a tab from 250 to 350 ends beyond 200, so the offset becomes 150
    // and the tab lies against the right edge. The inner max keeps the upper limit from falling
    // below 0 when everything fits, which std::clamp requires.
    double result = std::clamp(offset, 0.0, std::max(contentWidth - viewportWidth, 0.0));
    if (selected) {
        if (selected->left() < result) {
            result = selected->left();
        } else if (selected->right() > result + viewportWidth) {
            result = selected->right() - viewportWidth;
        }
    }
    return result;
}

// The index whose place a dragged tab centred at `centre` would take, or -1 when there are no
// tabs. The frames must run from left to right without overlapping. A centre beyond either end
// gives the first or the last tab.
int tabDragTarget(const std::vector<QRectF>& frames, double centre) {
    if (frames.empty()) {
        return -1;
    }
    const int last = static_cast<int>(frames.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        if (centre >= frames[i].left() && centre < frames[i].right()) {
            return i;
        }
    }
    if (centre < frames.front().left()) {
        return 0;
    }
    if (centre >= frames.back().right()) {
        return last;
    }
    // In a gap: the nearer of the two tabs around it.
    for (int i = 0; i < last; ++i) {
        // With frames 0 to 100 and 106 to 206, a centre of 102 is 2 from the left tab and 4 from
        // the right one and gives the left; 103 is a tie and gives the left as well.
        if (centre >= frames[i].right() && centre < frames[i + 1].left()) {
            return centre - frames[i].right() <= frames[i + 1].left() - centre ? i : i + 1;
        }
    }
    return last;
}

QRectF tabCloseBox(const QSizeF& size) {
    using M = TabStripMetrics;
    return QRectF(size.width() - M::kCloseBoxFromRight, (size.height() - M::kCloseBoxSide) / 2,
                  M::kCloseBoxSide, M::kCloseBoxSide);
}

// The painted box grown on all sides, so that a press just beside the cross still closes.
QRectF tabCloseHitArea(const QSizeF& size) {
    using M = TabStripMetrics;
    return tabCloseBox(size).adjusted(-M::kCloseSlop, -M::kCloseSlop, M::kCloseSlop, M::kCloseSlop);
}

// Start and end of the title. At a width of 200 it ends at 170 with the close glyph and at 188
// without; in a very narrow tab the end is held at the start, so the span is empty and never
// negative.
std::pair<double, double> tabTitleSpan(double width, bool closeGlyphShown) {
    const double end = width - (closeGlyphShown ? 30 : 12);
    return {TabStripMetrics::kTitleX, std::max(end, TabStripMetrics::kTitleX)};
}

// Runs from the bottom left up, over the top and down again. Qt counts angles counter-clockwise,
// so the sweeps of -90 turn clockwise around the two upper corners; the lower ones stay square,
// where the tab meets the page.
QPainterPath activeTabShape(const QSizeF& size) {
    const double r = TabStripMetrics::kActiveCornerRadius;
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    path.moveTo(0, h);
    path.lineTo(0, r);
    path.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
    path.lineTo(w - r, 0);
    path.arcTo(QRectF(w - 2 * r, 0, 2 * r, 2 * r), 90, -90);
    path.lineTo(w, h);
    path.closeSubpath();
    return path;
}

// ---- Tab surface outline ---------------------------------------------------------------------------

TabSurfaceSegments tabSurfaceSegments(const QRectF& P, const QRectF& T) {
    using K = TabSurfaceSegment::Kind;
    // Lies outside the page on purpose: for a page that starts at 0.5 in the surface this is -1,
    // so the outline's left side falls outside the clip of paintEvent().
    const double s = P.left() - 1.5;
    // A tab that starts at the page's left edge, or within 1 of it, has no curves on its left: the
    // outline goes straight up the side.
    const bool atEdge = T.left() <= P.left() + 1;
    // Otherwise the tab's left side stays at least 8 inside the page and 24 away from its right
    // edge; on a page too narrow for both, the 8 wins.
    const double L =
        atEdge ? s : std::min(std::max(T.left(), P.left() + 8), std::max(P.left() + 8, P.right() - 24));
    // At least 16 wide, but the distance of 8 to the page's right edge has the last word.
    const double R = std::min(std::max(T.right(), L + 16), P.right() - 8);
    const double top = std::min(P.top(), T.top());
    // How far the tab stands above the page decides the curves. A rise of 36 gives feet of 8,
    // leaves 28 and allows upper corners of 9 if the tab is at least 18 wide. A rise of 10 gives
    // feet of 5, leaves 5 and so corners of 5. Without a rise they are all 0 and the outline is a
    // plain rectangle.
    const double rise = P.top() - top;
    const double f = rise >= 0 ? std::min(rise / 2, 8.0) : 0;
    // The left foot takes at most half the distance to the page's edge: a tab 8 inside the page
    // gets a foot of 4, even where the right one is 8.
    const double fl = atEdge ? 0 : std::min((L - P.left()) / 2, f);
    const double room = std::max(rise - f, 0.0);
    const double half = (R - L) / 2;
    const double r = room < 9 ? std::min(half, room) : std::min(half, 9.0);
    const double rl = atEdge ? 0 : r;
    const double pt = P.top();
    // Goes along the bottom, up the right side, along the page's top, around the tab and back to
    // the left. Number, order and kinds of the segments are the same for every geometry, because
    // interpolateTabSurface() pairs them by index; a curve that is not wanted shrinks to a point
    // instead of being left out.
    return {{
        {K::move, {s, P.bottom()}, {}},
        {K::line, {P.right(), P.bottom()}, {}},
        {K::line, {P.right(), pt}, {}},
        {K::line, {R + f, pt}, {}},
        {K::quad, {R, pt - f}, {R, pt}},
        {K::line, {R, top + r}, {}},
        {K::quad, {R - r, top}, {R, top}},
        {K::line, {L + rl, top}, {}},
        {K::quad, {L, top + rl}, {L, top}},
        {K::line, {L, pt - fl}, {}},
        {K::quad, {L - fl, pt}, {L, pt}},
        {K::line, {s, pt}, {}},
        {K::close, {}, {}},
    }};
}

QPainterPath tabSurfacePath(const TabSurfaceSegments& segments) {
    QPainterPath path;
    for (const TabSurfaceSegment& segment : segments) {
        switch (segment.kind) {
        case TabSurfaceSegment::Kind::move:
            path.moveTo(segment.point);
            break;
        case TabSurfaceSegment::Kind::line:
            path.lineTo(segment.point);
            break;
        case TabSurfaceSegment::Kind::quad:
            path.quadTo(segment.control, segment.point);
            break;
        case TabSurfaceSegment::Kind::close:
            path.closeSubpath();
            break;
        }
    }
    return path;
}

QPainterPath tabSurfacePath(const QRectF& page, const QRectF& tab) {
    return tabSurfacePath(tabSurfaceSegments(page, tab));
}

TabSurfaceSegments interpolateTabSurface(const TabSurfaceSegments& from, const TabSurfaceSegments& to,
                                         double t) {
    // Starting from `to` keeps the kinds, so only points are mixed: at t = 0.25 an x going from 40
    // to 80 is 50. The kinds of `from` are not looked at, so both must come from
    // tabSurfaceSegments().
    TabSurfaceSegments result = to;
    const auto mix = [t](QPointF a, QPointF b) { return a + (b - a) * t; };
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i].point = mix(from[i].point, to[i].point);
        result[i].control = mix(from[i].control, to[i].control);
    }
    return result;
}

// The part of the active tab that the outline encloses. With no active tab, or less than 16 of it
// in view, the result is a tab of no height on the page's top: its rise is 0, so the outline shows
// the page alone. Of a tab 100 wide with 10 still in view, nothing stands out.
QRectF tabSurfaceTabRect(const std::optional<QRectF>& activeTab, const QRectF& viewport, const QRectF& page) {
    if (activeTab) {
        const QRectF cut = activeTab->intersected(viewport);
        if (!cut.isEmpty() && cut.width() >= 16) {
            return cut;
        }
    }
    return QRectF(page.left() + 8, page.top(), 16, 0);
}

// ---- Tab button ------------------------------------------------------------------------------------

namespace {

// A tab to assistive technologies: a radio button titled by the tab, pressed to choose it, with the two
// moves by one place.
class TabButtonAccessible final : public QAccessibleWidget {
public:
    explicit TabButtonAccessible(NativeTabButton* button)
        : QAccessibleWidget(button, QAccessible::RadioButton) {}

    static QString moveLeft() { return QStringLiteral("Move left"); }
    static QString moveRight() { return QStringLiteral("Move right"); }

    QString text(QAccessible::Text t) const override {
        // Read from the button at each question, so a retitled tab is announced by its present
        // title.
        if (t == QAccessible::Name) {
            return button()->title;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // The tabs present themselves as a group of choices in which the active tab is the checked
        // one.
        s.checkable = true;
        s.checked = button()->isActive;
        return s;
    }
    QStringList actionNames() const override { return {pressAction(), moveLeft(), moveRight()}; }
    QString localizedActionDescription(const QString& name) const override { return name; }
    // Goes through the same callbacks as the pointer does, with -1 and 1 for one place to the left
    // and right. An action whose callback is not set does nothing.
    void doAction(const QString& name) override {
        NativeTabButton* b = button();
        if (name == pressAction() && b->onSelect) {
            b->onSelect();
        } else if (name == moveLeft() && b->onShift) {
            b->onShift(-1);
        } else if (name == moveRight() && b->onShift) {
            b->onShift(1);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because the factory below makes this interface only for objects of that class
    // name.
    NativeTabButton* button() const { return static_cast<NativeTabButton*>(widget()); }
};

// Qt offers each object to the installed factories by the class name of its meta-object, namespace
// included, so the string must change along with the class. Null leaves the object to the other
// factories.
QAccessibleInterface* tabButtonAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("zav::NativeTabButton") && object && object->isWidgetType()) {
        return new TabButtonAccessible(static_cast<NativeTabButton*>(object));
    }
    return nullptr;
}

void installTabAccessibility() {
    // The initialiser of a local static runs once, so the factory is installed with the first tab
    // and not again with later ones.
    static const bool installed = [] {
        QAccessible::installFactory(tabButtonAccessibleFactory);
        return true;
    }();
    (void)installed;
}

QEasingCurve settleCurve() {
    return motionCurve(false); // (0.22, 1.0) and (0.36, 1.0)
}

} // namespace

NativeTabButton::NativeTabButton(QWidget* parent)
    : QWidget(parent) {
    installTabAccessibility();
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The callback checks this pointer, so a hover change reported after the button has gone does
    // nothing.
    QPointer<NativeTabButton> self(this);
    hover_ = std::make_unique<NativeHoverTracker>(*this, [self](bool) {
        if (self) {
            self->hoverChanged();
        }
    });
    hover_->setTracking(true);
}

NativeTabButton::~NativeTabButton() = default;

bool NativeTabButton::isHovered() const {
    return hover_ && hover_->isHovered();
}

void NativeTabButton::hoverChanged() {
    update();
}

// Moves the drawing and not the widget: paintEvent() shifts by this offset, while geometry() keeps
// the tab's place in the row, from which the strip measures the drag.
void NativeTabButton::setShownOffset(double offset) {
    shownOffset_ = offset;
    if (QWidget* parent = parentWidget()) {
        parent->update();
    }
    update();
}

void NativeTabButton::applyDragOffset(double offset) {
    dragOffset_ = offset;
    // A settling animation still under way would overwrite the pointer's offset with its next
    // value.
    if (isSettleAnimating()) {
        settle_->stop();
    }
    setShownOffset(offset);
    // A dragged tab floats above its neighbours.
    if (offset != 0) {
        raise();
    }
    // `settling` is false here, so the outline follows the drag directly; settle() reports the
    // same change with true and lets it glide.
    if (onGeometryChange) {
        onGeometryChange(settling);
    }
}

void NativeTabButton::settle() {
    // Two offsets part ways here. dragOffset_, which the outline reads, goes to 0 at once, and the
    // change is reported so that the outline can start gliding to the resting place; shownOffset_,
    // which the tab is painted with, runs back from this value by its own animation.
    const double from = shownOffset_;
    if (settle_) {
        settle_->stop();
        delete settle_.data();
    }
    // True only while the callback runs.
    settling = true;
    dragOffset_ = 0;
    if (onGeometryChange) {
        onGeometryChange(true);
    }
    settling = false;
    // With reduced motion, or when the tab is already in place, it is put at 0 without an
    // animation.
    if (SystemAccessibility::shared().reduceMotion() || from == 0) {
        setShownOffset(0);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(from);
    animation->setEndValue(0.0);
    animation->setDuration(250);
    animation->setEasingCurve(settleCurve());
    QPointer<NativeTabButton> self(this);
    connect(animation, &QVariantAnimation::valueChanged, this, [self](const QVariant& value) {
        if (self) {
            self->setShownOffset(value.toDouble());
        }
    });
    connect(animation, &QVariantAnimation::finished, this, [self] {
        if (self) {
            self->setShownOffset(0);
        }
    });
    settle_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool NativeTabButton::isSettleAnimating() const {
    return settle_ && settle_->state() == QAbstractAnimation::Running;
}

void NativeTabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(shownOffset_, 0);
    const QSizeF size = this->size();
    const bool hovered = isHovered();
    // At most one background is painted. An active tab that joins the page paints none, since the
    // surface beneath fills tab and page as one shape. A tab that is neither active nor hovered
    // gets a short separator at its right edge, left out just before the active tab.
    if (isActive && !joinsPage) {
        painter.fillPath(activeTabShape(size), NativePalette::toolbarFill().resolve());
    } else if (!isActive && hovered) {
        painter.fillPath(continuousCornerPath(QRectF(QPointF(0, 0), size).adjusted(1, 3, -1, -3), 10),
                         NativePalette::sidebarHoverFill().resolve());
    } else if (!isActive && !precedesActive) {
        painter.fillRect(QRectF(size.width() - 1, (size.height() - 14) / 2, 1, 14),
                         NativePalette::hairline().resolve());
    }
    const QColor titleColour =
        isActive ? NativePalette::textPrimary().resolve() : NativePalette::textSecondary().resolve();
    if (icon && !icon->isNull()) {
        const QRectF target(TabStripMetrics::kIconX, (size.height() - 14) / 2, 14, 14);
        drawIcon(painter, target, drawTintedImage(*icon, titleColour));
    }
    QFont font = systemFont(13, isActive ? QFont::Medium : QFont::Normal);
    painter.setFont(font);
    painter.setPen(titleColour);
    const auto [x0, x1] = tabTitleSpan(size.width(), closeGlyphShown());
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(title, Qt::ElideRight, x1 - x0);
    const double textHeight = metrics.height();
    painter.drawText(QRectF(x0, (size.height() - textHeight) / 2, x1 - x0, textHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (closeGlyphShown()) {
        // Painted 3 inside the box on each side, so the box that takes the press is larger than
        // the cross.
        const QRectF glyph = tabCloseBox(size).adjusted(3, 3, -3, -3);
        drawIcon(
            painter, glyph,
            drawTintedImage(symbolImage(QStringLiteral("xmark")), NativePalette::textSecondary().resolve()));
    }
}

void NativeTabButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF point = event->position();
    // Tested before anything else, so that closing a tab does not also select it or begin a drag.
    // The press itself closes, and only on a tab that is active or hovered. Nothing after onClose
    // touches the button, as the callback may lead to the strip replacing its buttons.
    if (closable && (isActive || isHovered()) && tabCloseHitArea(size()).contains(point)) {
        if (onClose) {
            onClose();
        }
        return;
    }
    // With onPress set, the strip decides later between click and drag; onSelect is the direct way
    // for a button without it. The point is given in the parent's coordinates, which stay
    // comparable from one button to the next.
    if (onPress) {
        pressTracking_ = true;
        onPress(mapToParent(point));
    } else if (onSelect) {
        onSelect();
    }
}

void NativeTabButton::mouseMoveEvent(QMouseEvent* event) {
    if (pressTracking_ && (event->buttons() & Qt::LeftButton) && onDrag) {
        onDrag(mapToParent(event->position()));
    }
}

void NativeTabButton::mouseReleaseEvent(QMouseEvent* event) {
    if (pressTracking_ && event->button() == Qt::LeftButton) {
        pressTracking_ = false;
        if (onRelease) {
            onRelease();
        }
    }
}

// ---- Strip -----------------------------------------------------------------------------------------

namespace {

NativeButton* stripButton(const QString& symbol, const QString& label, const QString& identifier,
                          NativeButton::Handler handler, QWidget* parent) {
    auto* button = new NativeButton(QString(), symbol, std::move(handler), parent);
    button->setTreatment(ButtonTreatment::utility);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setObjectName(identifier);
    button->setFixedSize(28, 28);
    return button;
}

} // namespace

NativeTabStrip::NativeTabStrip(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("workspaceTabStrip"));
    setAccessibleName(QStringLiteral("Open tabs"));
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("workspaceTabViewport"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // arrange() gives the document its size; a resizable widget would be fitted to the viewport
    // instead and could not scroll.
    scroll_->setWidgetResizable(false);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Made without a parent because setWidget() below hands it to the scroll area, which owns it
    // from then on.
    document_ = new QWidget();
    document_->setObjectName(QStringLiteral("workspaceTabDocument"));
    scroll_->setWidget(document_);
    // The scroll area turns filling on for the widget it is given; the strip shows the surface beneath.
    document_->setAutoFillBackground(false);
    QPointer<NativeTabStrip> self(this);
    // The scroll bar is hidden but still holds the position, so scrolling by wheel and by code
    // both arrive here.
    connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [self] {
        if (self) {
            self->scrolled();
        }
    });
    newTab_ = stripButton(
        QStringLiteral("plus"), QStringLiteral("New tab"), QStringLiteral("newWorkspaceTab"),
        [self] {
            if (self && self->onNew) {
                self->onNew();
            }
        },
        this);
    allTabs_ = stripButton(
        QStringLiteral("chevron.down"), QStringLiteral("Show all open tabs"),
        QStringLiteral("allWorkspaceTabs"),
        [self] {
            if (self) {
                self->showAllTabs();
            }
        },
        this);
    // Shown by arrange() once the tabs overflow.
    allTabs_->hide();
}

NativeTabStrip::~NativeTabStrip() = default;

double NativeTabStrip::scrollOffset() const {
    return scroll_->horizontalScrollBar()->value();
}

void NativeTabStrip::update(const std::vector<Item>& items, std::optional<int> selectedIndex) {
    const std::optional<int> previous = selectedIndex_;
    // The selected tab is scrolled into view when there was no selection before, when it changes
    // or when the number of tabs does; a new title alone leaves the scroll position as it is. This
    // must come before makeButtons(), while buttons_ still has the old count. The wish is kept
    // until arrange() has met it.
    revealSelection_ =
        revealSelection_ || !previous || previous != selectedIndex || items.size() != buttons_.size();
    selectedIndex_ = selectedIndex;
    items_ = items;
    // While this is set, the scrolling and resizing that arrange() causes do not touch the
    // outline; it is updated once, at the end.
    updating_ = true;
    // With an unchanged count the buttons stay and only take on other items. A drag depends on
    // this: after a move the pressed button still receives the pointer, although it now shows
    // another tab.
    if (buttons_.size() != items_.size()) {
        makeButtons(items_.size());
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        NativeTabButton& button = *buttons_[i];
        const int index = static_cast<int>(i);
        button.joinsPage = connectedSurface_ != nullptr;
        button.title = items_[i].title;
        button.icon = items_[i].icon;
        button.isActive = selectedIndex_ && *selectedIndex_ == index;
        // The last remaining tab cannot be closed.
        button.closable = items_.size() >= 2;
        // With tab 3 selected this is true for tab 2, which then paints no separator against it.
        button.precedesActive = selectedIndex_ && *selectedIndex_ - 1 == index;
        button.setToolTip(button.title);
        button.setAccessibleName(button.title);
        button.update();
    }
    arrange();
    updating_ = false;
    if (connectedSurface_) {
        // Glides only from one selected tab to another. The first selection appears at once, and
        // during a drag the outline follows the pointer.
        updateSurface(previous && previous != selectedIndex_ && !dragging_);
    }
}

void NativeTabStrip::makeButtons(std::size_t count) {
    for (NativeTabButton* button : buttons_) {
        // Deleted later because this can run inside a callback of one of these buttons, for
        // instance when closing a tab leads to update(). Hiding takes them off the screen until
        // then.
        button->hide();
        button->deleteLater();
    }
    buttons_.clear();
    QPointer<NativeTabStrip> self(this);
    for (std::size_t i = 0; i < count; ++i) {
        // A button knows its position and not its item, so its callbacks stay right when update()
        // gives it another item.
        const int index = static_cast<int>(i);
        auto* button = new NativeTabButton(document_);
        button->setObjectName(QStringLiteral("workspaceTab%1").arg(index));
        button->onSelect = [self, index] {
            if (self) {
                self->revealSelection_ = true;
                if (self->onSelect) {
                    self->onSelect(index);
                }
            }
        };
        button->onClose = [self, index] {
            if (self && self->onClose) {
                self->onClose(index);
            }
        };
        button->onPress = [self, index](QPointF point) {
            if (self) {
                self->trackPress(index, point.x());
            }
        };
        // Moves and the release arrive at the pressed button (it holds the pointer), whatever tab it now is.
        button->onDrag = [self](QPointF point) {
            if (self) {
                self->trackDrag(point.x());
            }
        };
        button->onRelease = [self] {
            if (self) {
                self->trackRelease();
            }
        };
        button->onGeometryChange = [self](bool settling) {
            if (self) {
                self->updateSurface(settling);
            }
        };
        button->onShift = [self, index](int offset) {
            if (self) {
                self->shift(index, offset);
            }
        };
        button->show();
        buttons_.push_back(button);
    }
}

void NativeTabStrip::arrange() {
    // Setting geometry and scroll range can lead back here or to scrolled(); the flag ends such a
    // nested call and holds back the outline.
    if (arranging_) {
        return;
    }
    arranging_ = true;
    const double lead = windowButtonsInset();
    const TabStripGeometry g = tabStripGeometry(width(), height(), lead, static_cast<int>(buttons_.size()));
    isOverflowing_ = g.overflowing;
    // After a change of the strip's size or of the viewport the selected tab is brought into view
    // again, as it may have been pushed out.
    const bool changed =
        size() != lastSize_ || scroll_->width() != qRound(g.viewport.width()) || scroll_->x() != qRound(lead);
    lastSize_ = size();
    scroll_->setGeometry(g.viewport.toRect());
    document_->setGeometry(QRect(0, 0, qRound(g.contentWidth), height()));
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setGeometry(g.tabs[i].toAlignedRect().adjusted(0, 0, 0, 0));
        // Both edges are rounded and the width is their difference, so rounding errors do not add
        // up along the row: a tab from 100.4 to 200.8 starts at 100 and is 101 wide.
        buttons_[i]->setGeometry(QRect(qRound(g.tabs[i].left()), 0,
                                       qRound(g.tabs[i].right()) - qRound(g.tabs[i].left()), height()));
    }
    newTab_->setGeometry(g.newTab.toRect());
    allTabs_->setVisible(g.overflowing);
    if (g.allTabs) {
        allTabs_->setGeometry(g.allTabs->toRect());
    }
    std::optional<QRectF> selected;
    // During a drag the pointer decides what is in view, so the selection is not revealed. The
    // index is checked because update() takes it as given.
    if (!dragging_ && (changed || revealSelection_) && selectedIndex_ && *selectedIndex_ >= 0 &&
        *selectedIndex_ < static_cast<int>(g.tabs.size())) {
        selected = g.tabs[static_cast<std::size_t>(*selectedIndex_)];
    }
    const double offset = tabRevealOffset(scrollOffset(), g.contentWidth, g.viewport.width(), selected);
    revealSelection_ = false;
    // The range must be set before the value, since a scroll bar holds its value within its
    // present range.
    scroll_->horizontalScrollBar()->setRange(0, std::max(0, qRound(g.contentWidth - g.viewport.width())));
    scroll_->horizontalScrollBar()->setValue(qRound(offset));
    arranging_ = false;
}

void NativeTabStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
    if (!updating_) {
        updateSurface(false);
    }
}

void NativeTabStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    arrange();
    updateSurface(false);
}

void NativeTabStrip::scrolled() {
    if (!arranging_ && !updating_) {
        updateSurface(false);
    }
}

void NativeTabStrip::updateSurface(bool animated) {
    if (connectedSurface_) {
        connectedSurface_->updateOutline(animated);
    }
}

// Lists the tabs in their order with the active one checked; the caller owns the menu. Its indices
// are those of the moment it is made.
std::unique_ptr<QMenu> NativeTabStrip::allTabsMenu() {
    auto menu = std::make_unique<QMenu>(QStringLiteral("Open tabs"));
    QPointer<NativeTabStrip> self(this);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const int index = static_cast<int>(i);
        QAction* action = menu->addAction(titleForName(items_[i].title));
        if (items_[i].icon) {
            action->setIcon(QIcon(QPixmap::fromImage(*items_[i].icon)));
        }
        action->setCheckable(true);
        action->setChecked(selectedIndex_ && *selectedIndex_ == index);
        action->setData(index);
        connect(action, &QAction::triggered, this, [self, index] {
            if (self) {
                self->chooseTab(index);
            }
        });
    }
    return menu;
}

void NativeTabStrip::showAllTabs() {
    // The menu lives until the next one opens.
    static std::unique_ptr<QMenu> shown;
    shown = allTabsMenu();
    const QMouseEvent* mouse = nullptr;
    (void)mouse;
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    // Counts as opened from the keyboard only when no mouse button is down and the button has the
    // focus.
    presentActionsMenu(*shown, *allTabs_, QPoint(), true,
                       buttons == Qt::NoButton && QApplication::focusWidget() == allTabs_
                           ? NativeInputOrigin::keyboard
                           : NativeInputOrigin::pointer);
}

void NativeTabStrip::chooseTab(int index) {
    // An open menu can hold an index that has since gone, so it is checked again.
    if (index < 0 || index >= static_cast<int>(buttons_.size())) {
        return;
    }
    revealSelection_ = true;
    if (onSelect) {
        onSelect(index);
    }
}

void NativeTabStrip::shift(int index, int offset) {
    // A step beyond either end is ignored: tab 0 shifted by -1 has the target -1, and nothing is
    // reported.
    const int target = index + offset;
    if (index < 0 || index >= static_cast<int>(buttons_.size()) || target < 0 ||
        target >= static_cast<int>(buttons_.size())) {
        return;
    }
    if (onMove) {
        onMove(index, target);
    }
}

void NativeTabStrip::trackPress(int index, double documentX) {
    if (index < 0 || index >= static_cast<int>(buttons_.size())) {
        if (onSelect && index >= 0) {
            onSelect(index);
        }
        return;
    }
    // Only remembers the press; whether it is a click or a drag shows later. The last number but
    // one is the pointer's distance from the tab's centre: a tab from 100 to 200 pressed at 170
    // gives 20, and with the pointer at 230 its centre belongs at 210.
    const QRect frame = buttons_[static_cast<std::size_t>(index)]->geometry();
    press_ = Press{index, documentX, documentX - (frame.left() + frame.width() / 2.0), false};
}

void NativeTabStrip::trackDrag(double documentX) {
    if (!press_) {
        return;
    }
    if (!press_->started) {
        // A small slip of the pointer is still a click. Past the threshold the drag has started
        // and stays so, even if the pointer comes back.
        if (std::abs(documentX - press_->start) < TabStripMetrics::kDragThreshold) {
            return;
        }
        press_->started = true;
        dragging_ = true;
        // A drag selects its tab once, as it starts; a click does so at the release.
        if (onSelect) {
            onSelect(press_->index);
        }
    }
    // Near an edge of the viewport this scrolls on with the pointer. The button frames are in
    // document coordinates, so scrolling does not shift them.
    scroll_->ensureVisible(qRound(documentX), height() / 2, 8, 0);
    const double centre = documentX - press_->grab;
    std::vector<QRectF> frames;
    for (NativeTabButton* button : buttons_) {
        frames.emplace_back(button->geometry());
    }
    const int target = tabDragTarget(frames, centre);
    // A reference into press_: assigning to it makes the rest of the drag go on with the tab's new
    // position.
    int& current = press_->index;
    if (target >= 0 && target != current) {
        // The button at the old position falls back into the row, the press is moved on, and only
        // then is the move reported, so that code called by onMove finds the new index in place.
        // When tab 1 is dragged over tab 2, button 1 gets offset 0, onMove(1, 2) runs, and button
        // 2 carries the drag from then on.
        buttons_[static_cast<std::size_t>(current)]->applyDragOffset(0);
        const int from = current;
        current = target;
        if (onMove) {
            onMove(from, target);
        }
    }
    if (current >= 0 && current < static_cast<int>(buttons_.size())) {
        NativeTabButton& button = *buttons_[static_cast<std::size_t>(current)];
        const QRect frame = button.geometry();
        // The offset runs from the tab's place in the row to where the pointer wants its centre: a
        // place centred at 150 and a wanted centre of 170 give 20.
        button.applyDragOffset(centre - (frame.left() + frame.width() / 2.0));
    } else {
        // The callbacks above may have changed the number of tabs; when the dragged one no longer
        // has a button, the drag ends.
        dragging_ = false;
        press_.reset();
    }
}

void NativeTabStrip::trackRelease() {
    if (!press_) {
        return;
    }
    // Copied and cleared before the callbacks run, so they find no press under way.
    const Press press = *press_;
    press_.reset();
    if (!press.started) {
        dragging_ = false;
        // Also for the tab already selected: clicking one that is partly out of view brings it in
        // at the next arrange().
        revealSelection_ = true;
        if (onSelect) {
            onSelect(press.index);
        }
        return;
    }
    dragging_ = false;
    if (press.index >= 0 && press.index < static_cast<int>(buttons_.size())) {
        // A dragged tab was selected when the drag began, so it only has to glide into its place.
        buttons_[static_cast<std::size_t>(press.index)]->settle();
    }
}

// ---- Surface ---------------------------------------------------------------------------------------

namespace {

// The thin line at the surface's left edge, a widget of its own so that it can be kept above the
// surface's other contents. Presses on it go through to what lies beneath.
class SurfaceDivider final : public QWidget {
public:
    explicit SurfaceDivider(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("workspaceTabDivider"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), NativePalette::tabDivider().resolve());
    }
};

} // namespace

NativeTabSurface::NativeTabSurface(QWidget* parent)
    : NativeSurface(PaletteRole::fixed, NativePalette::clear(), 0, false, false, parent) {
    setObjectName(QStringLiteral("workspaceTabSurface"));
    divider_ = new SurfaceDivider(this);
    divider_->raise();
}

NativeTabSurface::~NativeTabSurface() = default;

bool NativeTabSurface::isMorphing() const {
    return morph_ && morph_->state() == QAbstractAnimation::Running;
}

bool NativeTabSurface::dividerShown() const {
    // Asks whether it was hidden on purpose, which also holds before the window is shown;
    // isVisible() would be false then.
    return !divider_->isHidden();
}

void NativeTabSurface::placeDivider() {
    divider_->setGeometry(0, 0, 1, height());
    bool hidden = false;
    // At the window's left edge there is nothing to divide from, so the line is hidden there. A
    // surface that is itself the window keeps it.
    if (QWidget* top = window(); top && top != this) {
        hidden = mapTo(top, QPoint(0, 0)).x() < 1;
    }
    divider_->setHidden(hidden);
    divider_->raise();
}

void NativeTabSurface::resizeEvent(QResizeEvent* event) {
    NativeSurface::resizeEvent(event);
    placeDivider();
    updateOutline(false);
}

void NativeTabSurface::moveEvent(QMoveEvent* event) {
    NativeSurface::moveEvent(event);
    // A move can bring the surface to the window's left edge, or away from it, without a resize.
    // The outline is in the surface's own coordinates and is left alone.
    placeDivider();
}

void NativeTabSurface::updateOutline(bool animated) {
    // Until strip and page are both set and have a size, there is nothing to outline.
    if (!strip_ || !page_ || width() <= 0 || page_->height() <= 0) {
        return;
    }
    placeDivider();
    // Half a pixel inside, so that the one pixel wide line fills whole pixels: centred on 0.5 it
    // covers 0 to 1.
    const QRectF page =
        QRectF(page_->mapTo(this, QPoint(0, 0)), QSizeF(page_->size())).adjusted(0.5, 0.5, -0.5, -0.5);
    std::optional<QRectF> active;
    for (NativeTabButton* button : strip_->buttons()) {
        if (button->isActive) {
            // Takes the drag offset and not the painted one. When a tab settles, this is already
            // its resting place, and the morph covers the way there.
            active = QRectF(button->geometry()).translated(button->dragOffset(), 0);
            break;
        }
    }
    const QRectF viewportInStrip = QRectF(strip_->viewport().geometry());
    std::optional<QRectF> tabInSurface;
    // A tab at 300 in the document, scrolled by 250 in a viewport that starts at 80, is at 130 in
    // the strip. It is then cut to the viewport, so a tab half scrolled out is outlined only as
    // far as it is seen.
    if (active) {
        // Document → strip (through the scroll offset) → surface.
        const QRectF inStrip = active->translated(viewportInStrip.left() - strip_->scrollOffset(), 0);
        const QRectF cut = inStrip.intersected(viewportInStrip);
        if (!cut.isEmpty()) {
            tabInSurface = cut.translated(QPointF(strip_->mapTo(this, QPoint(0, 0))));
        }
    }
    const QRectF viewportInSurface = viewportInStrip.translated(QPointF(strip_->mapTo(this, QPoint(0, 0))));
    const QRectF tab = tabSurfaceTabRect(tabInSurface, viewportInSurface, page);
    // The same rectangles need no new outline. Returning here also lets a morph already on its way
    // to them run on.
    if (geometry_ && geometry_->first == page && geometry_->second == tab) {
        return;
    }
    geometry_ = std::pair{page, tab};
    ++builds_;
    const bool morphs = animated && allowsFullMotion(this);
    const TabSurfaceSegments target = tabSurfaceSegments(page, tab);
    // What is on the screen now, perhaps the middle of a morph, so a new one starts from there
    // without a jump.
    const TabSurfaceSegments start = shown_;
    const bool hadOutline = hasOutline_;
    if (morph_) {
        morph_->stop();
        delete morph_.data();
    }
    shown_ = target;
    hasOutline_ = true;
    // The first outline has nothing to start from and appears at once.
    if (morphs && hadOutline) {
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(static_cast<int>(kMorphDuration * 1000));
        animation->setEasingCurve(motionCurve(false));
        QPointer<NativeTabSurface> self(this);
        connect(animation, &QVariantAnimation::valueChanged, this,
                [self, start, target](const QVariant& value) {
                    if (self) {
                        self->shown_ = interpolateTabSurface(start, target, value.toDouble());
                        self->update();
                    }
                });
        connect(animation, &QVariantAnimation::finished, this, [self, target] {
            if (self) {
                self->shown_ = target;
                self->update();
            }
        });
        morph_ = animation;
        // Back to the old outline, as the target was set above for the case without a morph;
        // otherwise the end would flash up before the first step.
        shown_ = start;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    update();
}

void NativeTabSurface::paintEvent(QPaintEvent* event) {
    NativeSurface::paintEvent(event);
    if (!hasOutline_) {
        return;
    }
    // Reduced motion switched on during a morph ends it at the next painting, with the final
    // outline built anew from geometry_, which is set whenever hasOutline_ is.
    if (SystemAccessibility::shared().reduceMotion() && isMorphing()) {
        morph_->stop();
        shown_ = tabSurfaceSegments(geometry_->first, geometry_->second);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    const QPainterPath path = tabSurfacePath(shown_);
    // The fill comes first, so that the line around it is not covered.
    painter.fillPath(path, NativePalette::toolbarFill().resolve());
    QPen pen(NativePalette::hairline().resolve(), 1);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(path, pen);
}

} // namespace zav
