#pragma once

#include "studio/views/StudioDrag.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

// A row of the Studio start page's list of the user's own sounds: its owner fills it, the row shows
// hover, opens its sound on a double click released inside it, and drags out as the sound's audio file
// (a URI list other applications accept, with the file's icon under the pointer). Main thread only.
namespace zav {

class NativeStudioSoundRow final : public QWidget {
    Q_OBJECT

public:
    using FileSupplier = std::function<std::optional<QUrl>()>;

    explicit NativeStudioSoundRow(QWidget* parent = nullptr);

    void setOnOpen(std::function<void()> onOpen) { onOpen_ = std::move(onOpen); }
    // Asked on each drag event of a press until it answers a file; one drag per press.
    void setDragFile(FileSupplier dragFile) { dragFile_ = std::move(dragFile); }
    void setDragStarter(StudioDragStarter starter) { dragStarter_ = std::move(starter); }

    bool hovering() const { return hovering_; }
    bool dragStarted() const { return dragStarted_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onOpen_;
    bool hovering_ = false;
    FileSupplier dragFile_;
    bool dragStarted_ = false;
    int clickCount_ = 0;
    StudioDragStarter dragStarter_;
};

} // namespace zav
