/*
 * Provides a table, its horizontal header and a styling function for list tables. The table leaves
 * selection, hover and row backgrounds to rows_: selection changes, viewport events and scrolling
 * feed it, and paintEvent has it draw the exposed rows before Qt draws the cells. The header does
 * all its own painting, with positions from headerTitleLayout and text from capitalisedTitle.
 * styleNativeTable works best on a table that already has its model: it reads widths and sort
 * state from the old header, replaces it, and then widens columns to fit their titles.
 */
#include "controls/tables/NativeTableView.h"

#include <QResizeEvent>

#include "controls/menus/NativeCommandMenu.h"
#include "controls/tables/NativeTableScrollView.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zav {

// Shift and the keypad flag do not count against the key: Shift+Delete qualifies, Ctrl+Backspace
// does not.
bool isDeleteSelectionKey(int key, Qt::KeyboardModifiers modifiers) {
    return (key == Qt::Key_Backspace || key == Qt::Key_Delete) &&
           (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

namespace {

// No highlight of Qt's own: the row painters draw selection.
void clearHighlight(QAbstractItemView& view) {
    // A transparent highlight alone would leave selected cells in the highlighted-text colour, so
    // that colour is set to the normal text colour as well.
    QPalette palette = view.palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, Qt::transparent);
        palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
    view.setPalette(palette);
}

} // namespace

NativeTableView::NativeTableView(QWidget* parent)
    : QTableView(parent)
    , rows_(new NativeRowStates(*this)) {
    setItemDelegate(new NativeRowDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    verticalHeader()->hide();
    // Tracking delivers mouse moves without a pressed button, which hover needs. WA_Hover is off
    // because it makes Qt repaint the viewport whenever the pointer enters or leaves.
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover, false);
    clearHighlight(*this);
}

NativeTableView::~NativeTableView() = default;

// The base call installs a new selection model, so the connections are renewed after it. The reset
// handler looks up the enclosing list each time it runs, because a table can get its model before
// it is put into a list.
void NativeTableView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    QObject::disconnect(resetConnection_);
    if (model != nullptr) {
        // A full reload refreshes the empty state of the list around the table.
        resetConnection_ = connect(model, &QAbstractItemModel::modelReset, this, [this] {
            if (auto* scrollView = NativeTableScrollView::enclosing(*this)) {
                scrollView->updateEmptyState();
            }
        });
    }
    setSelectionModel(selectionModel());
}

// Also called with the model already in place, to renew just the connection. Disconnecting first
// keeps one change from refreshing twice, and the refresh at the end picks up a selection the new
// model already holds.
void NativeTableView::setSelectionModel(QItemSelectionModel* selectionModel) {
    if (selectionModel != this->selectionModel()) {
        QTableView::setSelectionModel(selectionModel);
    }
    QObject::disconnect(selectionConnection_);
    if (selectionModel != nullptr) {
        selectionConnection_ = connect(selectionModel, &QItemSelectionModel::selectionChanged, this,
                                       [this] { rows_->refreshSelection(); });
    }
    rows_->refreshSelection();
}

std::optional<int> NativeTableView::hoveredRow() const {
    const QModelIndex row = rows_->hoveredRow();
    return row.isValid() ? std::optional<int>(row.row()) : std::nullopt;
}

void NativeTableView::keyPressEvent(QKeyEvent* event) {
    if (isDeleteSelectionKey(event->key(), event->modifiers()) && onDeleteSelection_) {
        event->accept();
        callStored(onDeleteSelection_);
        return;
    }
    QTableView::keyPressEvent(event);
}

void NativeTableView::contextMenuEvent(QContextMenuEvent* event) {
    if (contextMenu_.isNull()) {
        QTableView::contextMenuEvent(event);
        return;
    }
    event->accept();
    // rowAt expects viewport coordinates, and a visible header shifts the viewport down from the
    // table's origin. A click below the last row stores -1, not an empty value.
    const QPoint inViewport = viewport()->mapFromGlobal(event->globalPos());
    contextRow_ = rowAt(inViewport.y());
    // contextRow_ stays set while the menu call runs. Something run from there may delete the
    // table, so the QPointer is checked before the member is touched again.
    const QPointer<NativeTableView> self(this);
    presentActionsMenu(*contextMenu_, *this, window()->mapFromGlobal(event->globalPos()), false,
                       NativeInputOrigin::pointer);
    if (self) {
        contextRow_.reset();
    }
}

bool NativeTableView::viewportEvent(QEvent* event) {
    // A current row that was in view stays wholly in view when the list grows shorter (the player dock
    // opening under it as the row starts to play).
    bool keepCurrent = false;
    if (event->type() == QEvent::Resize && currentIndex().isValid()) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // Measured before the base class handles the resize, while the scroll position is still
        // the old one. A row partly in view counts. When the height goes from 400 to 300, a row at
        // 280 to 319 qualifies and is scrolled fully in; one starting at 410 was out of view
        // before and is left alone.
        const QRect row = visualRect(currentIndex());
        keepCurrent = resize->size().height() < resize->oldSize().height() && row.isValid() &&
                      row.bottom() >= 0 && row.top() < resize->oldSize().height();
    }
    const bool result = QTableView::viewportEvent(event);
    if (keepCurrent) {
        scrollTo(currentIndex(), QAbstractItemView::EnsureVisible);
    }
    // Comes after Qt's own handling, so that rows_ works with the new layout.
    rows_->followViewportEvent(*this, *event, true);
    return result;
}

// Scrolling moves rows under a pointer that stays still and sends no mouse move, so hover has to
// be worked out again.
void NativeTableView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    scheduleHoverRefresh();
}

void NativeTableView::scheduleHoverRefresh() {
    rows_->scheduleHoverRefresh(*this);
}

void NativeTableView::refreshHover(bool leaving) {
    rows_->refreshHover(*this, leaving);
}

void NativeTableView::paintEvent(QPaintEvent* event) {
    if (model() != nullptr && model()->columnCount(rootIndex()) > 0) {
        // This painter has to end before QTableView::paintEvent opens its own on the same
        // viewport; the enclosing block sees to that.
        QPainter painter(viewport());
        // rowAt returns -1 where no row lies: the top then falls back to row 0 and the bottom to
        // the last row. With no rows last is -1 and the loop does not run.
        const int first = std::max(rowAt(event->rect().top()), 0);
        int last = rowAt(event->rect().bottom());
        if (last < 0) {
            last = model()->rowCount(rootIndex()) - 1;
        }
        for (int row = first; row <= last; ++row) {
            if (!isRowHidden(row)) {
                rows_->paintRow(painter, model()->index(row, 0, rootIndex()));
            }
        }
    }
    QTableView::paintEvent(event);
}

// ---- Header ------------------------------------------------------------------------------------------

HeaderTitleLayout headerTitleLayout(const QRectF& section, const QSizeF& titleSize, double leadingInset,
                                    Qt::Alignment alignment, bool sortColumn) {
    // Example with a sort column: a section from 0 to 100, inset 12 and a title 60.3 wide give
    // min(100 - 12 - 12 - 14, 61) = 61. Left-aligned it starts at 12, right-aligned at 100 - 12 -
    // 14 - 61 = 13. The chevron takes 81 to 91, while such a title ends at 74 at the latest. A
    // section narrower than its margins gives width 0.
    const double sortReserve = sortColumn ? 14 : 0;
    const double width = std::min(std::max(section.width() - leadingInset - 12 - sortReserve, 0.0),
                                  std::ceil(titleSize.width()));
    double x = section.left() + leadingInset;
    if (alignment & Qt::AlignHCenter) {
        x = section.center().x() - width / 2;
    } else if (alignment & Qt::AlignRight) {
        x = section.right() - 12 - sortReserve - width;
    }
    HeaderTitleLayout layout;
    layout.title = QRectF(x, section.center().y() - titleSize.height() / 2, width, titleSize.height());
    if (sortColumn) {
        layout.chevron = QRectF(section.right() - 19, section.center().y() - 5, 10, 10);
    }
    return layout;
}

// Each run of letters and digits is a word: "BPM/key" becomes "Bpm/Key". A leading digit uses up
// the word start, so "2ND" becomes "2nd".
QString capitalisedTitle(const QString& title) {
    QString result = title.toLower();
    bool wordStart = true;
    for (QChar& character : result) {
        if (character.isLetterOrNumber()) {
            if (wordStart) {
                character = character.toUpper();
            }
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return result;
}

NativeTableHeaderView::NativeTableHeaderView(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent) {
    setFixedHeight(32);
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // resizeSection emits sectionResized again, this time with the minimum itself, so the second
    // pass changes nothing and the recursion ends. With a minimum of 80, a drag to 50 goes back to
    // 80.
    connect(this, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Hiding a column first sizes it to 0: that is not a width to correct (the column would keep
        // taking its room while hidden).
        const int minimum = columnMinimumWidth(section);
        if (size > 0 && !isSectionHidden(section) && size < minimum) {
            resizeSection(section, minimum);
        }
    });
}

// Serves as the key into leadingInsets_. A column without an identifier falls back to its number,
// so section 2 is "2".
QString NativeTableHeaderView::columnIdentifier(int section) const {
    const QVariant identifier =
        model() != nullptr ? model()->headerData(section, Qt::Horizontal, kIdentifierRole) : QVariant();
    return identifier.isValid() ? identifier.toString() : QString::number(section);
}

// Takes effect at the next resize; a column that is already narrower is not widened here.
void NativeTableHeaderView::setColumnMinimumWidth(int section, int width) {
    minimumWidths_[section] = width;
}

int NativeTableHeaderView::columnMinimumWidth(int section) const {
    const auto found = minimumWidths_.find(section);
    return found == minimumWidths_.end() ? 0 : found->second;
}

QFont NativeTableHeaderView::titleFont() const {
    return systemFont(11, QFont::DemiBold);
}

// Has to measure the same font and capitalised text that paintEvent draws, or titles would be cut
// or misplaced. A column without an inset of its own uses 12.
HeaderTitleLayout NativeTableHeaderView::titleLayout(int section) const {
    const QString title = model() != nullptr
                              ? capitalisedTitle(model()->headerData(section, Qt::Horizontal).toString())
                              : QString();
    const QFontMetricsF metrics(titleFont());
    const QSizeF size(metrics.horizontalAdvance(title), metrics.height());
    const auto inset = leadingInsets_.find(columnIdentifier(section));
    const QVariant alignment =
        model() != nullptr ? model()->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole) : QVariant();
    const bool sortColumn = isSortIndicatorShown() && sortIndicatorSection() == section;
    const QRectF rect(sectionViewportPosition(section), 0, sectionSize(section), height());
    return headerTitleLayout(rect, size, inset == leadingInsets_.end() ? 12 : inset->second,
                             alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::AlignLeft,
                             sortColumn);
}

// The base class's painting is not called, so whatever a section should show has to be drawn here.
void NativeTableHeaderView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const Appearance appearance = NativePalette::currentAppearance();
    painter.fillRect(rect(), NativePalette::popupFill().resolve(appearance));
    const QColor ink = NativePalette::textSecondary().resolve(appearance);
    if (model() != nullptr) {
        painter.setFont(titleFont());
        painter.setPen(ink);
        const QFontMetricsF metrics(titleFont());
        for (int visual = 0; visual < count(); ++visual) {
            const int section = logicalIndex(visual);
            if (isSectionHidden(section)) {
                continue;
            }
            const QRect rect(sectionViewportPosition(section), 0, sectionSize(section), height());
            if (!rect.intersects(event->rect())) {
                continue;
            }
            const HeaderTitleLayout layout = titleLayout(section);
            const QString title = capitalisedTitle(model()->headerData(section, Qt::Horizontal).toString());
            // The rectangle already carries the column's alignment, so the text is drawn from its
            // left edge. The extra 0.5 keeps rounding from eliding a title that just fits.
            painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(title, Qt::ElideRight, layout.title.width() + 0.5));
            if (layout.chevron) {
                painter.save();
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                if (sortIndicatorOrder() == Qt::AscendingOrder) {
                    // Ascending points up: the square turned about its centre.
                    const QPointF centre = layout.chevron->center();
                    painter.translate(centre);
                    painter.rotate(180);
                    painter.translate(-centre);
                }
                drawIcon(painter, *layout.chevron, drawTintedImage(symbolImage("chevron.down"), ink));
                painter.restore();
            }
        }
    }
    painter.fillRect(QRectF(0, height() - 1, width(), 1), NativePalette::separator().resolve(appearance));
}

void styleNativeTable(QTableView& table, int rowHeight) {
    table.setShowGrid(false);
    table.setAlternatingRowColors(false);
    table.setFrameShape(QFrame::NoFrame);
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.verticalHeader()->setMinimumSectionSize(1);
    table.verticalHeader()->setDefaultSectionSize(rowHeight);
    table.setAutoFillBackground(false);
    table.viewport()->setAutoFillBackground(false);
    QPalette palette = table.palette();
    // With these transparent, the fill painted behind the table shows through between and below
    // the rows.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    table.setPalette(palette);

    QHeaderView* old = table.horizontalHeader();
    // isHidden and not isVisible, so that the header of a table not yet on screen still counts as
    // present.
    const bool hasHeader = old != nullptr && !old->isHidden();
    std::vector<int> widths;
    for (int column = 0; old != nullptr && column < old->count(); ++column) {
        widths.push_back(old->sectionSize(column));
    }
    NativeTableHeaderView* header = nullptr;
    if (hasHeader) {
        const bool sortShown = old->isSortIndicatorShown();
        const int sortSection = old->sortIndicatorSection();
        const Qt::SortOrder sortOrder = old->sortIndicatorOrder();
        const bool stretchLast = old->stretchLastSection();
        header = new NativeTableHeaderView(&table); // owned by the table, which deletes the old header
        // After this call old must not be used, which is why its widths and sort settings were
        // copied first.
        table.setHorizontalHeader(header);
        header->setSortIndicatorShown(sortShown);
        header->setSortIndicator(sortSection, sortOrder);
        header->setStretchLastSection(stretchLast);
    }
    QAbstractItemModel* model = table.model();
    if (model == nullptr) {
        return;
    }
    QFont font = systemFont(11, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    const QFontMetricsF metrics(font);
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        if (title.isEmpty()) {
            continue;
        }
        // Measured on the uppercase, letter-spaced title rather than on the text the header draws.
        // An advance of 41.3 gives 42 + 32 = 74, so a saved width of 60 grows to 74 and one of 120
        // stays.
        const int minimum = int(std::ceil(metrics.horizontalAdvance(title.toUpper()))) + 32;
        const int current =
            column < int(widths.size()) ? widths[std::size_t(column)] : table.columnWidth(column);
        // With a hidden header no minimum is registered, and only the width set below applies.
        if (header != nullptr) {
            header->setColumnMinimumWidth(column, std::max(header->columnMinimumWidth(column), minimum));
        }
        table.setColumnWidth(column, std::max(current, minimum));
    }
}

} // namespace zav
