/*
 * Lays out and draws one list cell: a title, with an optional second line, icon and trailing view
 * around it. All geometry comes from one pure function, which works on sizes alone; the cell feeds
 * it the current measures of its children and rounds the answer to whole pixels. Placement happens
 * at the end of construction and again on each resize, while a text refresh leaves the frames as
 * they are. The children belong to the cell through Qt's parent link.
 */
#include "controls/tables/NativeTextCell.h"

#include "controls/text/NativeLabel.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"

#include <QPainter>

#include <cmath>

namespace zav {
namespace {

constexpr qreal kEdgeInset = 12;
constexpr qreal kAccessoryGap = 10;
constexpr qreal kIconSide = 16;
constexpr qreal kIconGap = 12;
constexpr qreal kLineGap = 4;

// The icon: fitted into its square without ever being enlarged, centred, in `textSecondary`.
class TextCellIcon final : public QWidget {
public:
    explicit TextCellIcon(QImage image, QWidget* parent)
        : QWidget(parent)
        , image_(std::move(image)) {
        // The icon is decoration: clicks and hover go through it to the widget below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // A null image has no size, so leaving here also keeps the divisions below from dividing
        // by zero.
        if (image_.isNull())
            return;
        const QSizeF natural = image_.deviceIndependentSize();
        // The 1.0 caps the scale, so small images keep their size. A 32 × 16 image in the 16 × 16
        // square gets min(1, 0.5, 1) = 0.5 and is drawn 16 × 8, 4 from the top.
        const qreal scale = std::min({1.0, width() / natural.width(), height() / natural.height()});
        const QSizeF drawn = natural * scale;
        const QRectF target(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn);
        QPainter painter(this);
        // Tinted on each paint, so the icon takes the secondary colour as it resolves at that
        // moment.
        drawIcon(painter, target, drawTintedImage(image_, NativePalette::textSecondary().resolve()));
    }

private:
    QImage image_;
};

qreal lineHeight(const NativeLabel& label) {
    return label.sizeHint().height();
}

} // namespace

// Works inwards from both edges and gives the texts what is left. In a 200 × 40 cell with an icon,
// a 30 wide trailing view and lines of 16 and 14, the view starts at 158, the texts run from 40 to
// 148, the stack is 34 high from y 3, and the detail starts at 23.
TextCellLayout textCellLayout(const QSizeF& size, qreal titleHeight, std::optional<qreal> detailHeight,
                              bool hasIcon, std::optional<QSizeF> accessorySize) {
    TextCellLayout layout;
    const qreal centreY = size.height() / 2;
    qreal rowRight = size.width() - kEdgeInset;
    if (accessorySize) {
        const QRectF accessory(QPointF(size.width() - kEdgeInset - accessorySize->width(),
                                       centreY - accessorySize->height() / 2),
                               *accessorySize);
        layout.accessory = accessory;
        rowRight = accessory.left() - kAccessoryGap;
    }
    qreal textLeft = kEdgeInset;
    if (hasIcon) {
        layout.icon = QRectF(kEdgeInset, centreY - kIconSide / 2, kIconSide, kIconSide);
        textLeft += kIconSide + kIconGap;
    }
    // In a cell too narrow for its icon and trailing view the difference is negative; the texts
    // then get width 0, not a negative one.
    const qreal textWidth = std::max<qreal>(0, rowRight - textLeft);
    const qreal stackHeight = titleHeight + (detailHeight ? kLineGap + *detailHeight : 0);
    const qreal top = centreY - stackHeight / 2;
    layout.title = QRectF(textLeft, top, textWidth, titleHeight);
    if (detailHeight)
        layout.detail = QRectF(textLeft, top + titleHeight + kLineGap, textWidth, *detailHeight);
    return layout;
}

QString textCellToolTip(const QString& title, const std::optional<QString>& detail) {
    return detail ? title + '\n' + *detail : title;
}

NativeTextCell::NativeTextCell(const QString& title, bool subdued, const std::optional<QString>& detail,
                               const std::optional<QImage>& icon, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , title_(makeWrappingLabel(title, TextStyle::body, subdued).release())
    , trailing_(trailing) {
    // The label was released from its unique pointer above, so from here the parent link is what
    // deletes it.
    title_->setParent(this);
    title_->setFont(systemFont(13, subdued ? QFont::Normal : QFont::Medium));
    // The label arrives set to wrap without a line limit; the limit and the truncation mode
    // together turn it into one elided line.
    title_->setMaximumNumberOfLines(1);
    title_->setLineBreakMode(LineBreakMode::truncateMiddle);
    if (detail) {
        detail_ = makeWrappingLabel(*detail, TextStyle::caption1, true).release();
        detail_->setParent(this);
        detail_->setMaximumNumberOfLines(1);
        detail_->setLineBreakMode(LineBreakMode::truncateTail);
    }
    if (icon)
        icon_ = new TextCellIcon(*icon, this);
    if (trailing != nullptr)
        trailing->setParent(this);
    setToolTip(textCellToolTip(title, detail));
    place();
}

void NativeTextCell::update(const QString& title, const std::optional<QString>& detail) {
    if (title_->text() != title)
        title_->setText(title);
    if (detail_ != nullptr) {
        // A missing detail empties the line but keeps the label, which still measures one line
        // high, so the title does not move.
        const QString shown = detail.value_or(QString());
        if (detail_->text() != shown)
            detail_->setText(shown);
    }
    const QString tip = textCellToolTip(title, detail);
    if (toolTip() != tip)
        setToolTip(tip);
}

TextCellLayout NativeTextCell::cellLayout() const {
    std::optional<QSizeF> accessory;
    // A hidden trailing view counts as absent and its room goes to the texts at the next
    // placement. The minimum size covers widgets whose size hint is smaller or invalid.
    if (trailing_ != nullptr && !trailing_->isHidden())
        accessory = QSizeF(trailing_->sizeHint().expandedTo(trailing_->minimumSize()));
    return textCellLayout(size(), lineHeight(*title_),
                          detail_ != nullptr ? std::optional<qreal>(lineHeight(*detail_)) : std::nullopt,
                          icon_ != nullptr, accessory);
}

QSize NativeTextCell::sizeHint() const {
    const qreal text = lineHeight(*title_) + (detail_ != nullptr ? kLineGap + lineHeight(*detail_) : 0);
    // The taller of texts and icon, plus 8: lines of 16 and 14 give 34 + 8 = 42, a lone 16 high
    // title gives 24.
    return {200, int(std::ceil(std::max({text, kIconSide, 0.0}))) + 8};
}

void NativeTextCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void NativeTextCell::place() {
    const TextCellLayout layout = cellLayout();
    const auto frame = [](const QRectF& rect) {
        return QRect(QPoint(int(std::round(rect.left())), int(std::round(rect.top()))),
                     QSize(int(std::round(rect.width())), int(std::round(rect.height()))));
    };
    title_->setGeometry(frame(layout.title));
    if (detail_ != nullptr && layout.detail)
        detail_->setGeometry(frame(*layout.detail));
    if (icon_ != nullptr && layout.icon)
        icon_->setGeometry(frame(*layout.icon));
    if (trailing_ != nullptr && layout.accessory)
        trailing_->setGeometry(frame(*layout.accessory));
}

} // namespace zav
