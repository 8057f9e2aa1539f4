/*
 * Arranges tiles in a grid by passing the flow's settings, a width and the count of unhidden tiles
 * to the studioFlow functions, then applying the frames they return. The surrounding layout first
 * asks NativeStudioFlowLayout for a height, which it caches per width; setGeometry then calls back
 * into place(), which positions the tiles and reports overflow. Height and placement use the same
 * inputs, so they agree on columns and rows. The setters go through limitsChanged(), which drops
 * the cached height and lets the next pass run even at an unchanged rectangle.
 */
#include "studio/views/NativeStudioFlow.h"

#include "platform/StoredCallback.h"
#include "studio/viewcore/StudioFrameGeometry.h"
#include "studio/views/NativeStudioSuggestionCard.h"

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

StudioFlowSettings flowSettingsOf(const NativeStudioFlow& flow) {
    return {flow.tileWidth(), flow.tileHeight(), flow.maxColumns(), flow.balanced(), flow.maxRows()};
}

} // namespace

NativeStudioFlowLayout::NativeStudioFlowLayout(NativeStudioFlow& flow)
    : StudioWidgetListLayout(flow)
    , flow_(flow) {}

// Until the flow has a width, the height is worked out for a single tile's width: a tile width of
// 119.5 gives 120.
QSize NativeStudioFlowLayout::sizeHint() const {
    const int width = flow_.width() > 0 ? flow_.width() : int(std::ceil(flow_.tileWidth()));
    return {int(std::ceil(flow_.tileWidth())), heightForWidth(width)};
}

// Holds one answer, for the last width asked. Only invalidate() clears it, so a change that alters
// the height without reaching invalidate() would leave the old value in use.
int NativeStudioFlowLayout::heightForWidth(int width) const {
    if (heightCache_ && heightCache_->first == width) {
        return heightCache_->second;
    }
    const int height = flow_.heightForWidth(width);
    heightCache_ = std::pair(width, height);
    return height;
}

void NativeStudioFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    if (!dirty_ && rect == placed_) {
        return;
    }
    // Cleared before placing, so that an invalidation raised during the pass, such as a setter
    // called from onOverflow, stays pending for the next one.
    dirty_ = false;
    placed_ = rect;
    ++placingPasses_;
    flow_.place(rect);
}

void NativeStudioFlowLayout::invalidate() {
    dirty_ = true;
    heightCache_.reset();
    QLayout::invalidate();
}

NativeStudioFlow::NativeStudioFlow(std::vector<QWidget*> tiles, double tileWidth, double tileHeight, QWidget* parent)
    : QWidget(parent)
    , tileWidth_(tileWidth)
    , tileHeight_(tileHeight)
    , layout_(new NativeStudioFlowLayout(*this)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (QWidget* tile : tiles) {
        // Null entries are dropped here; a tile destroyed later turns its QPointer null and is
        // skipped by visibleTiles().
        if (tile == nullptr) {
            continue;
        }
        tiles_.emplace_back(tile);
        layout_->addWidget(tile);
    }
}

// Zero and negative caps become 1, and nullopt removes the cap. Setting a cap also switches on the
// card measuring in tallestCard().
void NativeStudioFlow::setMaxColumns(std::optional<int> columns) {
    maxColumns_ = columns ? std::optional(std::max(*columns, 1)) : std::nullopt;
    limitsChanged();
}

void NativeStudioFlow::setBalanced(bool balanced) {
    balanced_ = balanced;
    limitsChanged();
}

void NativeStudioFlow::setMaxRows(std::optional<int> rows) {
    maxRows_ = rows ? std::optional(std::max(*rows, 0)) : std::nullopt;
    limitsChanged();
}

// Both calls are needed: the first resets this widget's own layout, the second tells the parent's
// layout that the size hints may have changed.
void NativeStudioFlow::limitsChanged() {
    layout_->invalidate();
    updateGeometry();
}

// Tests isHidden() rather than isVisible(), so tiles that are merely waiting for an ancestor to be
// shown still count.
std::vector<QWidget*> NativeStudioFlow::visibleTiles() const {
    std::vector<QWidget*> visible;
    visible.reserve(tiles_.size());
    for (const QPointer<QWidget>& tile : tiles_) {
        if (tile != nullptr && !tile->isHidden()) {
            visible.push_back(tile);
        }
    }
    return visible;
}

std::vector<QWidget*> NativeStudioFlow::shownTiles() const {
    std::vector<QWidget*> visible = visibleTiles();
    const int shown = studioFlowShownCount(flowSettingsOf(*this), columnCount(), int(visible.size()));
    // Keeps the leading tiles. The count has to lie between 0 and the number of visible tiles,
    // because resize() would pad a larger one with null pointers.
    visible.resize(std::size_t(shown));
    return visible;
}

int NativeStudioFlow::columnCountAt(double width) const {
    return studioFlowColumns(flowSettingsOf(*this), width, int(visibleTiles().size()));
}

// Measures the suggestion cards at the real column width, since their height depends on it. Other
// tiles are ignored: cards of 80 and 96 beside a plain tile give 96. Without a cap, at zero width
// or with no cards the result is nullopt.
std::optional<double> NativeStudioFlow::tallestCard(double width, const std::vector<QWidget*>& visible) const {
    if (!maxColumns_ || width == 0) {
        return std::nullopt;
    }
    const double c = studioFlowColumnWidth(width, studioFlowColumns(flowSettingsOf(*this), width, int(visible.size())));
    std::optional<double> tallest;
    for (QWidget* tile : visible) {
        if (const auto* card = qobject_cast<const NativeStudioSuggestionCard*>(tile)) {
            tallest = std::max(tallest.value_or(0), card->measuredHeight(c));
        }
    }
    return tallest;
}

double NativeStudioFlow::rowHeightAt(double width) const {
    const std::vector<QWidget*> visible = visibleTiles();
    const StudioFlowSettings settings = flowSettingsOf(*this);
    return studioFlowRowHeight(settings, width, studioFlowColumns(settings, width, int(visible.size())),
                               tallestCard(width, visible));
}

int NativeStudioFlow::heightForWidth(int width) const {
    const std::vector<QWidget*> visible = visibleTiles();
    // Rounded up so that a fractional height still fits: 212.3 becomes 213.
    return int(std::ceil(layoutStudioFlow(flowSettingsOf(*this), width, int(visible.size()), tallestCard(width, visible))
                             .height));
}

void NativeStudioFlow::place(const QRect& rect) {
    const std::vector<QWidget*> visible = visibleTiles();
    const double width = rect.width();
    const StudioFlowSettings settings = flowSettingsOf(*this);
    const std::optional<double> tallest = tallestCard(width, visible);
    const StudioFlowPass pass = layoutStudioFlow(settings, width, int(visible.size()), tallest);
    for (std::size_t i = 0; i < visible.size(); ++i) {
        if (i < pass.frames.size()) {
            // Frames start at the flow's own origin, so the rectangle's corner is added: a frame
            // at x 132 in a rectangle starting at 8 lands at 140.
            const StudioRect& f = pass.frames[i];
            visible[i]->setGeometry(QRect(rect.x() + int(f.x), rect.y() + int(std::round(f.y)), int(f.width),
                                          int(std::round(f.height))));
        } else {
            // Tiles past the row limit get an empty rectangle instead of being hidden. Hiding them
            // would take them out of visibleTiles() and so change the overflow count itself.
            visible[i]->setGeometry(QRect());
        }
    }
    // The stored value starts at -1, so the first pass reports even an overflow of 0. It is
    // updated before the callback, so a nested pass with the same overflow does not report again.
    if (pass.overflow != lastOverflow_) {
        lastOverflow_ = pass.overflow;
        callStored(onOverflow, pass.overflow);
    }
    // A new width can mean a new height, so the parent's layout is asked to measure again. The
    // comparison stops this from repeating on every pass.
    if (width != lastWidth_) {
        lastWidth_ = width;
        updateGeometry();
    }
}

} // namespace zav
