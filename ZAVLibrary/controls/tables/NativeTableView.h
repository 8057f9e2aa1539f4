#pragma once

#include "controls/events/NativeHoverTracker.h"
#include "controls/tables/NativeRowStates.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <optional>
#include <unordered_map>

class QMenu;

namespace zav {

// Whether a key removes the selection of a list: Backspace or Delete with none of Ctrl, Alt and Meta
// (Shift and the keypad may be held).
bool isDeleteSelectionKey(int key, Qt::KeyboardModifiers modifiers);

// Every list of the application: a table whose rows are `NativeSoundRow` painters. The Delete key
// removes the selection through one closure; a right click shows the application's command menu for
// the row under the pointer; the first click into an inactive window acts at once (Qt delivers it).
// Hover of the rows and of the views inside them (index widgets with hover trackers) is decided by the
// table: on every pointer move, enter and leave, and once per turn of the event loop after scrolling,
// so it never lags behind the content. A window that is not active shows no hover. Main thread only.
class NativeTableView : public QTableView, public NativeHoverRouter {
    Q_OBJECT

public:
    explicit NativeTableView(QWidget* parent = nullptr);
    ~NativeTableView() override;

    void setOnDeleteSelection(std::function<void()> handler) { onDeleteSelection_ = std::move(handler); }

    // The table's own context menu (a data model for the command menu); none shows Qt's handling.
    void setContextMenu(QMenu* menu) { contextMenu_ = menu; }
    QMenu* contextMenu() const { return contextMenu_.data(); }
    // The row a context menu is being prepared for (-1 below the last row); set only while the menu's
    // `aboutToShow` runs.
    std::optional<int> contextRow() const { return contextRow_; }

    NativeRowStates& rows() { return *rows_; }
    const NativeRowStates& rows() const { return *rows_; }
    // The row under the pointer, if any.
    std::optional<int> hoveredRow() const;

    // Re-reads which row and which views lie under the pointer; `leaving` ends all hover.
    void refreshHover(bool leaving = false);
    // Queues one `refreshHover` for the next turn of the event loop (more requests in the same turn
    // make no more refreshes).
    void scheduleHoverRefresh();
    bool hoverRefreshScheduled() const { return rows_->hoverRefreshScheduled(); }
    int hoverRefreshCount() const { return rows_->hoverRefreshCount(); }

    void setModel(QAbstractItemModel* model) override;
    void setSelectionModel(QItemSelectionModel* selectionModel) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    std::function<void()> onDeleteSelection_;
    QPointer<QMenu> contextMenu_;
    std::optional<int> contextRow_;
    NativeRowStates* rows_; // a child
    QMetaObject::Connection selectionConnection_;
    QMetaObject::Connection resetConnection_;
};

// Where a header title and its sort chevron go within a column's header rectangle.
struct HeaderTitleLayout {
    QRectF title;
    std::optional<QRectF> chevron; // the sort column's 10 × 10 chevron
};

// The title is `titleSize` as measured; it gets at most the rectangle less the leading inset and 12
// (and 14 more in the sort column), and sits by `alignment`: centred, right-aligned (12, or 26 in the
// sort column, from the right edge) or at the leading inset.
HeaderTitleLayout headerTitleLayout(const QRectF& section, const QSizeF& titleSize, double leadingInset,
                                    Qt::Alignment alignment, bool sortColumn);

// Each word of `title` starting with a capital, the rest in lower case.
QString capitalisedTitle(const QString& title);

// The flat header of the application's tables: 32 high, the popup fill, capitalised titles in 11-pixel
// semibold secondary text, a chevron in the sort column (up for ascending order) and a hairline below.
class NativeTableHeaderView final : public QHeaderView {
public:
    // The header data role that names a column for `leadingInsets` (else its number).
    static constexpr int kIdentifierRole = Qt::UserRole + 0x5a1;

    explicit NativeTableHeaderView(QWidget* parent = nullptr);

    // Leading text insets by column identifier; 12 for a column without one.
    std::unordered_map<QString, double>& leadingInsets() { return leadingInsets_; }
    QString columnIdentifier(int section) const;

    // The smallest width a column may take (from `styleNativeTable`).
    void setColumnMinimumWidth(int section, int width);
    int columnMinimumWidth(int section) const;

    HeaderTitleLayout titleLayout(int section) const;
    QFont titleFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unordered_map<QString, double> leadingInsets_;
    std::unordered_map<int, int> minimumWidths_;
};

// Gives a table the application's look: the row height, no grid, no spacing, no alternating rows, a
// clear background; each titled column at least its upper-case title's width (11 medium, kerning 0.7)
// plus 32; a table with a visible header gets a `NativeTableHeaderView` 32 high.
void styleNativeTable(QTableView& table, int rowHeight);

} // namespace zav
