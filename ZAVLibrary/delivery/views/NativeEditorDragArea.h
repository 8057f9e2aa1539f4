#pragma once

#include "delivery/views/NativeDropFileAccess.h"
#include "model/NativeEditorDestination.h"

#include <QMimeData>
#include <QPixmap>
#include <QPoint>
#include <QRectF>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

// The handoff window's drag card: one large card that stands for all of the window's files. Dragging it
// anywhere carries every file as a plain file URL ("text/uri-list"), which editors and file managers take.
// The card holds the source folder's access (`NativeDropFileAccess`) for as long as it exists. Main
// thread only.
namespace zav {

inline constexpr char kEditorDragAreaAccessibleName[] = "Drag prepared audio into your editor";
inline constexpr char kEditorDragAreaToolTip[] = "Drag this card into the editor’s media area or timeline";

// The headline: "Drag onto your timeline" for a card made from files (the compact window), else "Drag
// audio into your editor".
QString editorDragHeadline(bool madeFromFiles);

// The count line: the number in the locale's decimal style with grouping, a blank, "file" or "files".
QString editorDragCountText(std::size_t count);

// The height of the card: 76 for a card made from files, 94 for one made from prepared assets; a card
// whose two lines and padding need more in the font it is drawn in is as high as they need.
int editorDragAreaHeight(bool madeFromFiles);

// Where the drag image shows each of `count` items: x = 12 + 6 × (i mod 5), y = 12, 32 × 32, a small fan
// that repeats every five items.
std::vector<QRectF> editorDragItemFrames(std::size_t count);

// The operations a drag of the card offers: copy and link to other applications; copy only to this
// application's own drop sites.
Qt::DropActions editorDragOperations(bool insideApplication);

class NativeEditorDragArea final : public QWidget {
public:
    // What starting a drag does with the payload, its image and the offered operations; by default a
    // QDrag run to its end. Tests replace it to see what a drag would carry.
    using DragStarter = std::function<void(std::unique_ptr<QMimeData>, const QPixmap&, Qt::DropActions)>;

    // A card for `assets` (the prepared form) or, when `urls` is given, for those files (the compact form);
    // `finalCut` is kept only for a card without files. `access` is held for the card's life.
    NativeEditorDragArea(std::vector<NativeEditorAsset> assets, bool finalCut,
                         std::optional<std::vector<std::filesystem::path>> urls,
                         std::unique_ptr<NativeDropFileAccess> access, QWidget* parent = nullptr);
    ~NativeEditorDragArea() override;

    const std::vector<NativeEditorAsset>& assets() const { return assets_; }
    bool finalCut() const { return finalCut_; }
    const std::vector<std::filesystem::path>& urls() const { return urls_; }
    const NativeDropFileAccess* access() const { return access_.get(); }

    QLabel& headlineLabel() const { return *headline_; }
    QLabel& countLabel() const { return *count_; }

    // The widget a press at `point` (in the parent's coordinates) belongs to: the card itself when it is
    // shown and the point lies inside it, nothing otherwise. Its labels never take the pointer.
    QWidget* hitTest(QPoint pointInParent);

    // The payload of a drag: the files as URLs, in order.
    std::unique_ptr<QMimeData> dragData() const;
    // The drag image: the waveform symbol in each item's place of the fan (`editorDragItemFrames`).
    QPixmap dragImage() const;

    void setDragStarter(DragStarter starter) { starter_ = std::move(starter); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void startDrag();

    std::vector<NativeEditorAsset> assets_;
    bool finalCut_ = false;
    std::vector<std::filesystem::path> urls_;
    std::unique_ptr<NativeDropFileAccess> access_;
    QLabel* headline_ = nullptr;
    QLabel* count_ = nullptr;
    DragStarter starter_;
    std::optional<QPoint> pressedAt_;
};

} // namespace zav
