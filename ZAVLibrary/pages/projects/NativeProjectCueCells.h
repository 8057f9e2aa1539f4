#pragma once

#include "controls/buttons/NativeButton.h"
#include "controls/tables/NativeTableView.h"

#include <QFont>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMimeData;
class QTextLayout;

// The cells of a project's cue table that are views of their own, and the table that hands its drags
// and drops to the page. The page places one wave and one preview cell over each visible row and reuses
// them as rows scroll; text columns are drawn by the table itself. Main thread only.
namespace zav {

class MainQueue;
class NativeWaveformView;

// The preview button: a symbol without a title, always 32 × 32.
class NativeProjectIconButton final : public NativeButton {
public:
    using NativeButton::NativeButton;
    QSize sizeHint() const override { return {32, 32}; }
    QSize minimumSizeHint() const override { return {32, 32}; }
};

// A compact waveform without region selection, 12 in from both sides, 30 high, centred.
class NativeProjectWaveCell final : public QWidget {
public:
    explicit NativeProjectWaveCell(MainQueue& queue, QWidget* parent = nullptr);
    NativeWaveformView& waveform() const { return *waveform_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    NativeWaveformView* waveform_;
};

// The preview button, centred; it does nothing until the page gives it a handler.
class NativeProjectPreviewCell final : public QWidget {
public:
    explicit NativeProjectPreviewCell(QWidget* parent = nullptr);
    NativeProjectIconButton& button() const { return *button_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    NativeProjectIconButton* button_;
};

// The text cells: the title in the row's font and colour, 12 in from the leading side and 6 from the
// trailing one, centred on the row's height and truncated at its tail. Drawn anew each time a row shows;
// what a text draws is kept per font and width: the truncated text, and that text shaped and laid out
// on its line (truncating and laying out shape the text over again, for every visible cell of every
// frame). The kept line is drawn where the painter's own text drawing puts it, to the same pixels.
class NativeProjectCueTextDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    ~NativeProjectCueTextDelegate() override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // How many texts were truncated anew rather than found kept (tests look at it).
    int elisions() const { return elisions_; }

private:
    struct Shown {
        QString text;
        // The text laid out on one line, left to right; none where the painter's drawing is kept to.
        std::shared_ptr<QTextLayout> layout;
        qreal width = 0;
        qreal height = 0;
    };
    struct ShownTexts {
        QFont font;
        int dpi = 0;
        QHash<QPair<QString, int>, Shown> byTextAndWidth;
    };
    const Shown& shown(QPainter& painter, const QString& text, int width) const;

    mutable std::vector<ShownTexts> shown_;
    mutable int elisions_ = 0;
};

// The cue table: drags start at the page (`onStartDrag` with the pressed row), drops anywhere on the
// table go to the page as a whole (`validateDrop`, `acceptDrop`); rows are never reordered.
class NativeProjectCuesTable final : public NativeTableView {
public:
    using NativeTableView::NativeTableView;

    std::function<void(int row)> onStartDrag;
    std::function<bool(const QMimeData& data)> validateDrop;
    std::function<bool(const QMimeData& data)> acceptDrop;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace zav
