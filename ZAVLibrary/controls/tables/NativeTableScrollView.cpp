/*
 * Wraps a table in a rounded list frame that shows a caption, artwork and button when there are no
 * rows, and keeps a model's shown row count in step with its data. Resizes, layout requests and
 * loading changes lead to layoutContent, which sizes the table first and then places the overlays.
 * emptyStateVisibility decides what is shown from the row count, loading state and height, and
 * emptyStateLayout turns that into rectangles. The fill under the rows and the routing of wheel
 * events come in through eventFilter. syncTableRowsAndReloadVisible changes the rows and then
 * refreshes the enclosing frame.
 */
#include "controls/tables/NativeTableScrollView.h"

#include "controls/buttons/NativeActionIcon.h"
#include "controls/buttons/NativeButton.h"
#include "controls/layout/NativeBoardScrollViews.h"
#include "controls/layout/NativeStackView.h"
#include "controls/tables/KeptHairline.h"
#include "controls/text/NativeLabel.h"
#include "design/KeptOutline.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QTableView>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zav {

// ---- Empty state --------------------------------------------------------------------------------------

EmptyStateVisibility emptyStateVisibility(const EmptyStateInput& input) {
    // A loading marked quiet leaves the caption in place; any other hides it, and artwork and
    // button with it. Example: no rows, nothing loading and a viewport 150 high give caption and
    // action but no artwork, as 150 is over 130 and under 220.
    EmptyStateVisibility visibility;
    visibility.caption = input.rowCount <= 0 && !(input.loading.isLoading() && !input.loading.quiet);
    if (!visibility.caption || input.captionEmpty) {
        return visibility;
    }
    visibility.art = input.viewportHeight >= 220;
    visibility.action = input.allowsAction && input.viewportHeight >= 130;
    return visibility;
}

// Stacks the parts as one block centred in the viewport; a part that is not visible takes no
// height. Example: a 400 × 300 viewport with a 200 × 16 caption and both extras has a block of 88
// + 16 + 44 = 148, so the artwork starts at 76, the caption at 164 and the button at 192.
EmptyStateLayout emptyStateLayout(const QRectF& viewport, const QSizeF& captionFitting, double actionWidth,
                                  const EmptyStateVisibility& visibility) {
    // The limit stays at least 1, so a viewport narrower than the two 16 margins cannot produce a
    // negative width.
    const double captionWidth = std::min(captionFitting.width(), std::max(viewport.width() - 32, 1.0));
    const double captionHeight = captionFitting.height();
    const double artBlock = visibility.art ? 88 : 0;
    const double buttonBlock = visibility.action ? 44 : 0;
    const double top = viewport.top() + (viewport.height() - (buttonBlock + captionHeight + artBlock)) / 2;
    const double middle = viewport.center().x();
    EmptyStateLayout layout;
    if (visibility.art) {
        layout.art = QRectF(middle - 56, top, 112, 72);
    }
    layout.caption = QRectF(middle - captionWidth / 2, top + artBlock, captionWidth, captionHeight);
    if (visibility.action) {
        layout.action =
            QRectF(middle - actionWidth / 2, top + artBlock + captionHeight + 12, actionWidth, 32);
    }
    return layout;
}

// Everything but the note is drawn with y upward. The icon would come out mirrored under that
// flip, so it is painted after the outer restore, with its position converted by hand.
void drawEmptySoundArt(QPainter& painter) {
    const Appearance appearance = NativePalette::currentAppearance();
    const QColor cardFill = NativePalette::controlFill().resolve(appearance);
    const QPen border(NativePalette::hairline().resolve(appearance), 1);
    const QColor ink = NativePalette::textSecondary().resolve(appearance);
    constexpr double kHeight = 72;
    const QRectF card(12, 12, 88, 46);
    const QRectF badge(card.left() + 11, card.center().y() - 12, 24, 24);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing is laid out with y upward: flip once, here.
    painter.translate(0, kHeight);
    painter.scale(1, -1);
    // The farther card goes first so that the nearer one covers it. Each step back insets the
    // sides by 3, moves the card 3 up and fades its fill: depth 2 gives 76 × 46 at (18, 18) with
    // 0.56, depth 1 gives 82 × 46 at (15, 15) with 0.78.
    for (const auto& [depth, angle] : {std::pair{2, 7.0}, std::pair{1, -4.0}}) {
        painter.save();
        painter.translate(card.center());
        painter.rotate(angle);
        painter.translate(-card.center());
        const QRectF back = card.adjusted(3 * depth, 0, -3 * depth, 0).translated(0, 3 * depth);
        const QPainterPath path = continuousCornerPath(back, 10);
        painter.fillPath(path, withAlpha(cardFill, 1 - 0.22 * depth));
        painter.strokePath(path, border);
        painter.restore();
    }
    const QPainterPath front = continuousCornerPath(card, 10);
    painter.fillPath(front, cardFill);
    painter.strokePath(front, border);
    QPainterPath disc;
    disc.addEllipse(badge);
    painter.fillPath(disc, withAlpha(ink, 0.16));
    painter.fillPath(continuousCornerPath(QRectF(badge.right() + 10, card.center().y() + 2, 36, 5), 2.5),
                     withAlpha(ink, 0.55));
    painter.fillPath(continuousCornerPath(QRectF(badge.right() + 10, card.center().y() - 7, 24, 5), 2.5),
                     withAlpha(ink, 0.3));
    painter.restore();

    // The note, upright, centred on the badge on half points (its y-up origin converted once).
    constexpr double kNote = 12;
    const double x = std::round((badge.center().x() - kNote / 2) * 2) / 2;
    const double yUp = std::round((badge.center().y() - kNote / 2) * 2) / 2;
    drawIcon(painter, QRectF(x, kHeight - yUp - kNote, kNote, kNote),
             drawTintedImage(symbolImage(QStringLiteral("music.note")), ink));
}

NativeEmptySoundArt::NativeEmptySoundArt(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(112, 72);
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

void NativeEmptySoundArt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawEmptySoundArt(painter);
}

// ---- The list's frame ----------------------------------------------------------------------------------

namespace {

constexpr double kCornerRadius = 16;

// The hairline around a list, above its content.
class TableBorder final : public QWidget {
public:
    explicit TableBorder(QWidget& parent)
        : QWidget(&parent) {
        // The border covers the whole list, so without this it would take the mouse events meant
        // for the table.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // The rounded fill under the table's rows, painted into the scroll view's viewport. A tall table's
    // outline costs the rasteriser every row of its height: its edges are kept as pictures once the
    // table's size holds.
    void paintViewportFill(QWidget& viewport) {
        QPainter painter(&viewport);
        const KeptOutline::Look look{
            continuousCornerPath(QRectF(viewport.rect()), kCornerRadius),
            NativePalette::tableBackground().resolve(NativePalette::currentAppearance()),
            QColor(Qt::transparent),
            0,
            true,
            kCornerRadius};
        if (!keptFill_.paint(painter, look)) {
            KeptOutline::paintDirectly(painter, look);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const KeptHairline::Look look{size(), kCornerRadius,
                                      NativePalette::separator().resolve(NativePalette::currentAppearance())};
        // A tall list's edges are kept; its corners are stroked.
        if (!keptBorder_.paint(painter, look)) {
            KeptHairline::paintDirectly(painter, look);
        }
    }

private:
    KeptOutline keptFill_;
    KeptHairline keptBorder_;
};

} // namespace

// The table becomes the scroll view's widget. The label, loading view and border are children of
// this view, not of its viewport, so they can lie above the table.
NativeTableScrollView::NativeTableScrollView(QTableView& table, const QString& emptyText, MainQueue& queue,
                                             QWidget* parent)
    : NativeContentScrollView(parent)
    , table_(&table) {
    emptyLabel_ = makeWrappingLabel(emptyText, TextStyle::caption1, true).release();
    emptyLabel_->setParent(this);
    emptyLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    loadingView_ = new NativeLoadingView(NativeLoadingView::Style::rows, queue, this);
    loadingView_->setObjectName(QStringLiteral("nativeTableLoading"));
    // Has to exist before the event filter goes onto the viewport, because eventFilter paints
    // through border_.
    border_ = new TableBorder(*this);

    setWidgetResizable(false);
    setWidget(&table);
    // QScrollArea::setWidget switches autoFillBackground on, so it can only be turned off after
    // that call. Left on, the table would paint over the rounded fill of the viewport.
    table.setAutoFillBackground(false);
    table.viewport()->setAutoFillBackground(false);
    table.viewport()->installEventFilter(this);
    viewport()->installEventFilter(this);
    new NativeEdgeFade(table); // owned by the table: the list's own scrolling fades at its edges

    // The loading view holds this callback, so it checks a QPointer instead of relying on this
    // object still being there.
    loadingView_->setStateDidChange(
        [self = QPointer<NativeTableScrollView>(this)](const NativeLoadingView::State&) {
            if (self) {
                self->updateEmptyState();
                self->layoutContent();
            }
        });
    // Only a model the table already has is covered here; NativeTableView::setModel refreshes the
    // empty state itself for a model set later.
    if (QAbstractItemModel* model = table.model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &NativeTableScrollView::updateEmptyState);
    }
    applyTransparency();
    border_->raise();
    updateEmptyState();
}

NativeTableScrollView::~NativeTableScrollView() = default;

// The scroll view keeps its widget under the viewport, so the list is two parents up. A table that
// lies elsewhere gives null.
NativeTableScrollView* NativeTableScrollView::enclosing(const QWidget& table) {
    QWidget* viewport = table.parentWidget();
    return viewport != nullptr ? qobject_cast<NativeTableScrollView*>(viewport->parentWidget()) : nullptr;
}

void NativeTableScrollView::setEmptyText(const QString& text) {
    emptyLabel_->setText(text);
    updateEmptyState();
    layoutContent();
}

void NativeTableScrollView::setHorizontalScrollTarget(NativeHorizontalScrollView* target) {
    horizontalScrollTarget_ = target;
}

NativeHorizontalScrollView* NativeTableScrollView::horizontalScrollTarget() const {
    return horizontalScrollTarget_.data();
}

// In this view's coordinates, the ones its overlays are placed in. The table is a child of the
// viewport and takes viewport()->rect() instead.
QRectF NativeTableScrollView::contentRect() const {
    return viewport()->geometry();
}

EmptyStateVisibility NativeTableScrollView::currentVisibility() const {
    EmptyStateInput input;
    QAbstractItemModel* model = table_ ? table_->model() : nullptr;
    input.rowCount = model != nullptr ? model->rowCount(table_->rootIndex()) : 0;
    input.loading = loadingView_->state();
    input.captionEmpty = emptyLabel_->text().isEmpty();
    input.allowsAction = allowsEmptyAction_;
    input.viewportHeight = contentRect().height();
    return emptyStateVisibility(input);
}

// Only switches visibility, so it is cheap enough to run on every model reset. Positions, and the
// artwork itself, come from layoutContent.
void NativeTableScrollView::updateEmptyState() {
    const EmptyStateVisibility visibility = currentVisibility();
    emptyLabel_->setVisible(visibility.caption);
    if (emptyArt_) {
        emptyArt_->setVisible(visibility.art);
    }
    if (emptyAction_) {
        emptyAction_->setVisible(visibility.action);
    }
}

void NativeTableScrollView::setEmptyAction(const QString& title, std::function<void()> handler) {
    if (!emptyAction_) {
        emptyAction_ = new NativeButton(title, std::nullopt, {}, this);
    }
    emptyAction_->setTitle(title);
    emptyAction_->setHandler(std::move(handler));
    emptyAction_->actionIcon().stopAnimation();
    border_->raise();
    layoutContent();
}

void NativeTableScrollView::setAllowsEmptyAction(bool allowed) {
    if (allowsEmptyAction_ == allowed) {
        return;
    }
    allowsEmptyAction_ = allowed;
    if (emptyAction_) {
        emptyAction_->setVisible(allowed && !emptyLabel_->isHidden());
    }
    layoutContent();
}

void NativeTableScrollView::setTransparent(bool transparent) {
    transparent_ = transparent;
    applyTransparency();
}

// Runs on every layout, so the mask is rebuilt only when the table's size differs from maskedSize_
// or the mask has gone. Turning transparent resets maskedSize_, so turning opaque again builds a
// new mask.
void NativeTableScrollView::applyTransparency() {
    border_->setVisible(!transparent_);
    if (table_) {
        if (transparent_ || width() <= 0 || height() <= 0) {
            table_->clearMask();
            maskedSize_ = QSize();
        } else if (table_->size() != maskedSize_ || table_->mask().isEmpty()) {
            // Rounded corners clip the list's content.
            const QPainterPath corners = continuousCornerPath(QRectF(table_->rect()), kCornerRadius);
            table_->setMask(QRegion(corners.toFillPolygon().toPolygon()));
            maskedSize_ = table_->size();
        }
    }
    viewport()->update();
    border_->update();
}

// The order matters: the table gets its size before applyTransparency cuts the mask to it, and the
// caption's visibility is settled before emptyContent reads it. Setting geometry or visibility can
// lead back here, so layingOut_ turns nested calls away.
void NativeTableScrollView::layoutContent() {
    if (layingOut_) {
        return;
    }
    layingOut_ = true;
    const QRectF content = contentRect();
    if (table_) {
        table_->setGeometry(viewport()->rect());
    }
    border_->setGeometry(rect());
    applyTransparency();
    updateEmptyState();
    loadingView_->setGeometry(content.toRect());
    if (table_) {
        loadingView_->setRowHeight(table_->verticalHeader()->defaultSectionSize());
    }

    // Example: a content width of 300 leaves 268, so a caption whose hint is 500 wide gets its
    // wrapped height measured at 268.
    const double available = std::max(content.width() - 32, 1.0);
    const QSize hint = emptyLabel_->sizeHint();
    const double captionWidth = std::min<double>(hint.width(), available);
    const QSizeF fitting(captionWidth, emptyLabel_->heightForWidth(int(std::ceil(captionWidth))));
    // isHidden reads the flag that updateEmptyState set. isVisible would be false while an
    // ancestor is not shown yet, and artwork and button would stay off.
    const bool emptyContent = !emptyLabel_->isHidden() && !emptyLabel_->text().isEmpty();
    // The artwork is made the first time it is needed and then kept. The 220 has to match
    // emptyStateVisibility: with a lower threshold there, room would be laid out for artwork that
    // does not exist.
    if (emptyContent && content.height() >= 220 && !emptyArt_) {
        emptyArt_ = new NativeEmptySoundArt(this);
        emptyArt_->show();
    }
    EmptyStateVisibility visibility = currentVisibility();
    if (!emptyContent) {
        visibility.art = false;
        visibility.action = false;
    }
    if (emptyArt_) {
        emptyArt_->setVisible(visibility.art);
    }
    // Without this a missing button would still take 44 of the block and push the caption 22 up.
    visibility.action = visibility.action && emptyAction_;
    if (emptyAction_) {
        emptyAction_->setVisible(visibility.action);
    }
    const double actionWidth = emptyAction_ ? emptyAction_->sizeHint().width() : 0;
    const EmptyStateLayout layout = emptyStateLayout(content, fitting, actionWidth, visibility);
    emptyLabel_->setGeometry(layout.caption.toAlignedRect());
    if (emptyArt_ && layout.art) {
        emptyArt_->setGeometry(layout.art->toRect());
    }
    if (emptyAction_ && layout.action) {
        emptyAction_->setGeometry(layout.action->toRect());
    }
    // New children start on top, so the stacking is set again: loading view over the empty state,
    // border over both.
    loadingView_->raise();
    border_->raise();
    layingOut_ = false;
    // Runs last, with layingOut_ cleared, so the callback sees the final geometry and can ask for
    // another layout.
    callStored(viewportDidLayout_);
}

bool NativeTableScrollView::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        layoutContent();
    } else if (event->type() == NativePalette::appearanceChangeEvent()) {
        applyTransparency();
    }
    return NativeContentScrollView::event(event);
}

bool NativeTableScrollView::eventFilter(QObject* watched, QEvent* event) {
    // Wheel events go to the table's viewport, hence the filter. Once the target claims the
    // gesture the table must not see it: scrollSideways handles the sample or, if it returns
    // false, the raw event goes to the target's viewport. An unclaimed gesture falls through and
    // scrolls the table.
    if (table_ && watched == table_->viewport() && event->type() == QEvent::Wheel &&
        horizontalScrollTarget_) {
        const WheelSample sample = wheelSample(*static_cast<QWheelEvent*>(event));
        if (horizontalScrollTarget_->lockGestureAxis(sample)) {
            if (!horizontalScrollTarget_->scrollSideways(sample)) {
                QCoreApplication::sendEvent(horizontalScrollTarget_->viewport(), event);
            }
            return true;
        }
    }
    // Paints ahead of the viewport's own handling and lets the event continue, so the fill ends up
    // underneath. The cast holds because the constructor makes border_ a TableBorder and nothing
    // reassigns it.
    if (watched == viewport() && event->type() == QEvent::Paint && !transparent_) {
        static_cast<TableBorder*>(border_)->paintViewportFill(*viewport());
    }
    return NativeContentScrollView::eventFilter(watched, event);
}

void NativeTableScrollView::resizeEvent(QResizeEvent* event) {
    NativeContentScrollView::resizeEvent(event);
    layoutContent();
}

// ---- Row synchronisation ------------------------------------------------------------------------------

Qt::ItemFlags NativeRowSyncModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid()) {
        flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    }
    return flags;
}

// A model reset makes views drop their selection and current row, so syncTableRowsAndReloadVisible
// uses it only when rows cannot be matched in place. No wanted count, or a negative one, empties
// the table.
void NativeRowSyncModel::reloadAll() {
    beginResetModel();
    shown_ = std::max(wantedRowCount().value_or(0), 0);
    endResetModel();
}

// Rows come and go at the end only, wherever the data changed, so rows that stay may need
// reloadRows. From 10 to 7 removes rows 7 to 9; from 7 to 10 inserts them. shown_ changes between
// the begin and end calls, as Qt expects of a row count.
void NativeRowSyncModel::setShownRowCount(int wanted) {
    wanted = std::max(wanted, 0);
    if (wanted < shown_) {
        beginRemoveRows({}, wanted, shown_ - 1);
        shown_ = wanted;
        endRemoveRows();
    } else if (wanted > shown_) {
        beginInsertRows({}, shown_, wanted - 1);
        shown_ = wanted;
        endInsertRows();
    }
}

// The range is clamped to the shown rows, so callers may pass one that is too long: with 5 rows, 3
// to 9 reloads 3 and 4. An empty range emits nothing.
void NativeRowSyncModel::reloadRows(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, shown_ - 1);
    const int columns = columnCount();
    if (first > last || columns <= 0) {
        return;
    }
    emit dataChanged(index(first, 0), index(last, columns - 1));
}

// rowAt gives -1 where no row lies. At the bottom that means the rows end above the viewport's
// edge, so the last row is taken: 3 rows of 40 in a viewport 300 high give {0, 3}.
std::pair<int, int> visibleTableRows(const QTableView& table) {
    QAbstractItemModel* model = table.model();
    const int rows = model != nullptr ? model->rowCount(table.rootIndex()) : 0;
    const int first = table.rowAt(0);
    if (rows <= 0 || first < 0) {
        return {0, 0};
    }
    int last = table.rowAt(table.viewport()->height() - 1);
    if (last < 0) {
        last = rows - 1;
    }
    return {first, last - first + 1};
}

// The range comes from this table alone, but the signal is the model's, so other views on the same
// model receive it too.
void reloadVisibleTableRows(QTableView& table) {
    QAbstractItemModel* model = table.model();
    const auto [first, count] = visibleTableRows(table);
    if (model == nullptr || count <= 0 || model->columnCount(table.rootIndex()) <= 0) {
        return;
    }
    emit model->dataChanged(
        model->index(first, 0, table.rootIndex()),
        model->index(first + count - 1, model->columnCount(table.rootIndex()) - 1, table.rootIndex()));
}

void syncTableRowsAndReloadVisible(QTableView& table) {
    // A dynamic_cast, because NativeRowSyncModel has no Q_OBJECT for qobject_cast to go by.
    if (auto* model = dynamic_cast<NativeRowSyncModel*>(table.model())) {
        const int shown = model->shownRowCount();
        const int wanted = std::max(model->wantedRowCount().value_or(0), 0);
        // A table that is itself the window counts as not being in one and takes the full reload.
        const bool inWindow = table.window() != &table && table.window()->isVisible();
        if (!inWindow || model->columnCount() <= 0) {
            model->reloadAll();
        } else {
            model->setShownRowCount(wanted);
            // Read after the row count changed, while shown is the count from before. Growing from
            // 10 to 12 with every row in view gives min(12, 10, 12) - 1 = 9, so rows 0 to 9 are
            // reloaded; shrinking from 12 to 10 also ends at 9.
            const auto [first, count] = visibleTableRows(table);
            // Inserted rows are fresh and removed ones gone: only rows that stayed are reloaded.
            model->reloadRows(first, std::min({first + count, shown, wanted}) - 1);
        }
    } else {
        reloadVisibleTableRows(table);
    }
    // Inserting or removing rows sends no modelReset, so the empty state has to be refreshed here.
    if (NativeTableScrollView* scrollView = NativeTableScrollView::enclosing(table)) {
        scrollView->updateEmptyState();
    }
}

std::unique_ptr<NativeStackView> makePageHeader(const QString& title, const QString& subtitle,
                                                const std::optional<DynamicColour>& titleColour) {
    auto stack = std::make_unique<NativeStackView>(Qt::Vertical);
    stack->setStackAlignment(StackAlignment::leading);
    stack->setSpacing(4);
    std::unique_ptr<NativeLabel> titleLabel = makeWrappingLabel(title, TextStyle::title2, false);
    // Without a titleColour the title keeps the colour makeWrappingLabel gave it.
    if (titleColour) {
        titleLabel->setTextColour(*titleColour);
    }
    titleLabel->setObjectName(QStringLiteral("pageTitle"));
    std::unique_ptr<NativeLabel> subtitleLabel = makeWrappingLabel(subtitle, TextStyle::caption1, true);
    subtitleLabel->setObjectName(QStringLiteral("pageSubtitle"));
    stack->addArrangedView(*titleLabel.release());
    stack->addArrangedView(*subtitleLabel.release());
    return stack;
}

} // namespace zav
