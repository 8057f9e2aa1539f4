#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

// The cell of simple lists (projects, repositories, duplicates, voice samples): a title, an optional
// detail line under it, an optional 16 × 16 icon before them and an optional trailing view, all centred
// on the cell's height. The title truncates in the middle, the detail at its tail; the tool tip holds
// both in full. Main thread only.
namespace zav {

class NativeLabel;

// Where the parts of a cell go, in a cell of `size` whose title and detail lines are `titleHeight` and
// `detailHeight` high: the row runs from 12 in to 12 before the trailing edge, or to 10 before the
// trailing view, which sits 12 from the edge; the icon (16 × 16) leads the row, 12 before the texts;
// title and detail are 4 apart; everything is centred on the cell's height.
struct TextCellLayout {
    std::optional<QRectF> icon;
    QRectF title;
    std::optional<QRectF> detail;
    std::optional<QRectF> accessory;
};
TextCellLayout textCellLayout(const QSizeF& size, qreal titleHeight, std::optional<qreal> detailHeight,
                              bool hasIcon, std::optional<QSizeF> accessorySize);

// The tool tip of a cell: the title, and the detail on a second line when there is one.
QString textCellToolTip(const QString& title, const std::optional<QString>& detail);

class NativeTextCell final : public QWidget {
    Q_OBJECT

public:
    // `subdued` draws the title in regular weight and the secondary colour (else medium and primary).
    // The trailing view, when given, becomes the cell's child.
    NativeTextCell(const QString& title, bool subdued, const std::optional<QString>& detail,
                   const std::optional<QImage>& icon, QWidget* trailing, QWidget* parent = nullptr);

    NativeLabel& titleField() const { return *title_; }
    NativeLabel* detailField() const { return detail_; }
    QWidget* iconView() const { return icon_; }
    QWidget* trailingView() const { return trailing_.data(); }

    // Refreshes a reused cell, writing only what changed. A cell made without a detail line never gains
    // one; the detail then shows only in the tool tip.
    void update(const QString& title, const std::optional<QString>& detail);
    using QWidget::update;

    TextCellLayout cellLayout() const;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    NativeLabel* title_;            // a child
    NativeLabel* detail_ = nullptr; // a child when there is a detail line
    QWidget* icon_ = nullptr;       // a child when there is an icon
    QPointer<QWidget> trailing_;
};

} // namespace zav
