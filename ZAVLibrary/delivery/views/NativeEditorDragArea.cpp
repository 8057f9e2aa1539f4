/*
 * Builds the drag card and turns a mouse drag on it into a drag of files. The constructor fixes
 * the file list, lays out headline and count, and makes the content transparent to the mouse so
 * that presses reach the card. A left press stores a position, a move far enough from it clears it
 * and calls startDrag, and that packs dragData and dragImage into a QDrag or hands them to the
 * replaceable starter.
 */
#include "delivery/views/NativeEditorDragArea.h"

#include "controls/layout/NativeStackView.h"
#include "controls/layout/SectionCard.h"
#include "controls/text/NativeLabel.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace zav {
namespace {

constexpr int kFanLength = 5;
constexpr qreal kDragImageRatio = 2;
const QSize kDragImageSize(80, 56);

// The labels and the card never take the pointer: a press anywhere on the card is the card's.
void passPointerThrough(QWidget& widget) {
    widget.setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget* child : widget.findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

} // namespace

QString editorDragHeadline(bool madeFromFiles) {
    return madeFromFiles ? QStringLiteral("Drag onto your timeline")
                         : QStringLiteral("Drag audio into your editor");
}

QString editorDragCountText(std::size_t count) {
    return formatCount(static_cast<long long>(count), QStringLiteral("file"));
}

int editorDragAreaHeight(bool madeFromFiles) {
    return madeFromFiles ? 76 : 94;
}

std::vector<QRectF> editorDragItemFrames(std::size_t count) {
    std::vector<QRectF> frames;
    frames.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        // Index 4 gives x = 36 and index 5 gives 12 again. The rightmost place ends at 36 + 32 =
        // 68, inside the 80 wide drag image.
        frames.emplace_back(12.0 + 6.0 * static_cast<double>(index % kFanLength), 12.0, 32.0, 32.0);
    }
    return frames;
}

Qt::DropActions editorDragOperations(bool insideApplication) {
    return insideApplication ? Qt::DropActions(Qt::CopyAction) : (Qt::CopyAction | Qt::LinkAction);
}

NativeEditorDragArea::NativeEditorDragArea(std::vector<NativeEditorAsset> assets, bool finalCut,
                                           std::optional<std::vector<std::filesystem::path>> urls,
                                           std::unique_ptr<NativeDropFileAccess> access, QWidget* parent)
    : QWidget(parent)
    , assets_(std::move(assets))
    , access_(std::move(access)) {
    // A list that is present but empty still makes the compact form.
    const bool madeFromFiles = urls.has_value();
    if (urls) {
        urls_ = std::move(*urls);
    } else {
        finalCut_ = finalCut;
        for (const NativeEditorAsset& asset : assets_) {
            urls_.push_back(asset.url);
        }
    }

    auto headline = makeWrappingLabel(editorDragHeadline(madeFromFiles), TextStyle::headline, false);
    auto count = makeWrappingLabel(editorDragCountText(urls_.size()), TextStyle::body, true);
    // The raw pointers are taken here because release() empties the unique_ptrs below.
    headline_ = headline.get();
    count_ = count.get();
    auto stack = std::make_unique<NativeStackView>(Qt::Vertical);
    stack->setStackAlignment(StackAlignment::leading);
    stack->setSpacing(8);
    stack->addArrangedView(*headline.release());
    stack->addArrangedView(*count.release());
    stack->setMatchesStackWidth(*headline_, true);
    stack->setMatchesStackWidth(*count_, true);

    std::unique_ptr<NativeSurface> card = makeCard(std::move(stack), std::nullopt, 24);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(card.release());
    passPointerThrough(*layout->itemAt(0)->widget());

    // The form's height, unless the two lines and the padding need more in this font: a card never clips
    // its count.
    setFixedHeight(
        std::max(editorDragAreaHeight(madeFromFiles), layout->itemAt(0)->widget()->sizeHint().height()));
    setAccessibleName(QString::fromUtf8(kEditorDragAreaAccessibleName));
    setToolTip(QString::fromUtf8(kEditorDragAreaToolTip));
    setCursor(Qt::OpenHandCursor);
}

NativeEditorDragArea::~NativeEditorDragArea() = default;

QWidget* NativeEditorDragArea::hitTest(QPoint pointInParent) {
    // The point is mapped first, as rect() starts at 0, 0 in the card's own coordinates.
    // isHidden() differs from !isVisible(), which would also be true while only an ancestor is
    // hidden.
    if (isHidden() || !rect().contains(mapFromParent(pointInParent))) {
        return nullptr;
    }
    return this;
}

std::unique_ptr<QMimeData> NativeEditorDragArea::dragData() const {
    QList<QUrl> list;
    list.reserve(static_cast<qsizetype>(urls_.size()));
    for (const std::filesystem::path& url : urls_) {
        list.push_back(QUrl::fromLocalFile(QString::fromStdString(url.string())));
    }
    auto data = std::make_unique<QMimeData>();
    data->setUrls(list);
    return data;
}

QPixmap NativeEditorDragArea::dragImage() const {
    // 80 × 56 points at ratio 2 make 160 × 112 pixels. Once the ratio is set, the painter works in
    // points, so the frames need no scaling.
    QPixmap image(kDragImageSize * kDragImageRatio);
    image.setDevicePixelRatio(kDragImageRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = NativePalette::currentAppearance();
    const QImage symbol = drawTintedImage(symbolImage(QStringLiteral("waveform")),
                                          NativePalette::textPrimary().resolve(appearance));
    // Five places are enough: the sixth item lies where the first did.
    const std::vector<QRectF> frames = editorDragItemFrames(std::min<std::size_t>(urls_.size(), kFanLength));
    for (const QRectF& frame : frames) {
        drawIcon(painter, frame, symbol);
    }
    return image;
}

void NativeEditorDragArea::mousePressEvent(QMouseEvent* event) {
    // A press of another button clears the stored position, so only a left press can lead to a
    // drag.
    pressedAt_ =
        event->button() == Qt::LeftButton ? std::optional<QPoint>(event->position().toPoint()) : std::nullopt;
    event->accept();
}

void NativeEditorDragArea::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    // manhattanLength adds both axes: 6 across and 5 down count as 11, which is enough where the
    // start distance is 10.
    if ((event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
        return;
    }
    // Cleared before the drag starts, because the release that ends it may never reach
    // mouseReleaseEvent; a position left behind could let a later move start a second drag from
    // the same press.
    pressedAt_.reset();
    startDrag();
}

void NativeEditorDragArea::mouseReleaseEvent(QMouseEvent* event) {
    pressedAt_.reset();
    event->accept();
}

void NativeEditorDragArea::startDrag() {
    if (urls_.empty()) {
        return;
    }
    // Copy and link are offered and copy is the default given to exec; move is not among them.
    const Qt::DropActions operations = editorDragOperations(false);
    if (starter_) {
        starter_(dragData(), dragImage(), operations);
        return;
    }
    // Allocated on the heap because Qt disposes of the QDrag once the drag is over; setMimeData
    // takes ownership of the released payload.
    auto* drag = new QDrag(this);
    drag->setMimeData(dragData().release());
    drag->setPixmap(dragImage());
    drag->setHotSpot(QPoint(kDragImageSize.width() / 2, kDragImageSize.height() / 2));
    // exec returns only when the drag has ended, and events are still handled meanwhile, so no
    // member is used after it.
    drag->exec(operations, Qt::CopyAction);
}

} // namespace zav
