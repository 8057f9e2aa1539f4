/*
 * Places the lanes by their position in `lanes_` and moves their widgets between the board and its
 * hidden park. Inserting, replacing and removing lanes each end in `layoutLanes`, which turns the
 * order into frames. Setting the viewport height does not, so a new height shows only at the next
 * `layoutLanes`.
 */
#include "pages/organize/NativePoolBoardView.h"

#include "pages/organize/OrganizeBoardGeometry.h"

#include <algorithm>
#include <cmath>

namespace zav {

NativePoolBoardView::NativePoolBoardView(QWidget* parent)
    : QWidget(parent)
    , park_(new QWidget(this)) {
    setObjectName(QStringLiteral("organizeBoard"));
    setAttribute(Qt::WA_NoSystemBackground);
    park_->setObjectName(QStringLiteral("organizeLanePark"));
    park_->setGeometry(0, 0, 0, 0);
    park_->hide();
}

void NativePoolBoardView::adopt(QWidget& view) {
    if (view.parentWidget() == nullptr) {
        // A view without a parent would be a window of its own, so it goes into the park. A view
        // that has a parent stays where it is.
        view.setParent(park_);
    }
}

void NativePoolBoardView::parkLane(QWidget& view) {
    if (view.parentWidget() != park_) {
        // Changing the parent moves a widget to (0, 0), so the frame is put back afterwards.
        const QRect frame = view.geometry();
        view.hide();
        view.setParent(park_);
        view.setGeometry(frame);
    }
}

void NativePoolBoardView::presentLane(QWidget& view) {
    if (view.parentWidget() != this) {
        const QRect frame = view.geometry();
        view.setParent(this);
        view.setGeometry(frame);
    }
    // Qt hides a widget whose parent changes, hence the explicit show.
    view.show();
}

void NativePoolBoardView::insertLane(QWidget& view, std::size_t index) {
    std::erase_if(lanes_, [&view](const QPointer<QWidget>& lane) { return lane == &view || lane.isNull(); });
    // The index counts after the removal: A of [A, B, C] inserted at 2 gives [B, C, A].
    const std::size_t at = std::min(index, lanes_.size());
    lanes_.insert(lanes_.begin() + static_cast<std::ptrdiff_t>(at), QPointer<QWidget>(&view));
    adopt(view);
    layoutLanes();
}

void NativePoolBoardView::setLanes(const std::vector<QWidget*>& views) {
    lanes_.assign(views.begin(), views.end());
    for (QWidget* view : views) {
        adopt(*view);
    }
    layoutLanes();
}

void NativePoolBoardView::removeLane(QWidget& view) {
    std::erase_if(lanes_, [&view](const QPointer<QWidget>& lane) { return lane == &view || lane.isNull(); });
    if (view.parentWidget() == this || view.parentWidget() == park_) {
        view.hide();
        // The board no longer owns the view after this; the caller does.
        view.setParent(nullptr);
    }
    layoutLanes();
}

void NativePoolBoardView::layoutLanes() {
    const int height = static_cast<int>(std::lround(laneFrame(0, viewportHeight_).height));
    std::size_t index = 0;
    for (const QPointer<QWidget>& lane : lanes_) {
        if (lane.isNull()) {
            continue;
        }
        // A destroyed lane uses up no index, so the lanes after it close the gap.
        const LaneFrame frame = laneFrame(index++, viewportHeight_);
        const QRect wanted(static_cast<int>(frame.x), 0, static_cast<int>(frame.width), height);
        if (lane->geometry() != wanted) {
            lane->setGeometry(wanted);
            ++frameChanges_;
        }
    }
    const QSize size(static_cast<int>(boardWidth(index)), height);
    if (this->size() != size) {
        resize(size);
        ++frameChanges_;
    }
}

std::vector<QWidget*> NativePoolBoardView::presentedLanes() const {
    std::vector<QWidget*> shown;
    for (const QPointer<QWidget>& lane : lanes_) {
        if (lane && lane->parentWidget() == this) {
            shown.push_back(lane.data());
        }
    }
    return shown;
}

} // namespace zav
