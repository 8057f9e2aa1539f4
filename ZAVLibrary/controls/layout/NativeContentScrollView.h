#pragma once

#include "controls/motion/EdgeFade.h"

#include <QScrollArea>
#include <QScrollBar>

#include <memory>
#include <optional>

namespace zav {

// A scroll bar that is never drawn and never takes a click: scrolling happens by wheel, keys or
// program only.
class NativeHiddenScroller final : public QScrollBar {
public:
    explicit NativeHiddenScroller(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The kit's scroll view, under every scrolling list, board and page: no frame and no background of its
// own, so it shows what lies behind it, and no visible scroll bars (both are `NativeHiddenScroller`s,
// always off, so they take no room). Content that continues beyond an edge fades out toward it
// (`NativeEdgeFade`, 32 pixels at most). With `fitsDocumentWidth` the document always has the
// viewport's width and its own height (its height for that width when it has one), pinned to the
// top-left: shorter than the viewport it stays at the top, taller it scrolls. Main thread only.
class NativeContentScrollView : public QScrollArea {
public:
    explicit NativeContentScrollView(QWidget* parent = nullptr);

    void setFitsDocumentWidth(bool on);
    bool fitsDocumentWidth() const { return fitsDocumentWidth_; }

    // Sizes the document as above; runs by itself when the viewport or the document's layout changes.
    void fitDocument();

    // A band at the top (or bottom) edge that the viewport leaves free, for what stands over it (a
    // menu's scroll arrow); none at creation. Gives how much the band grew (negative: shrank).
    int setEdgeBand(bool top, int height);

    // The longest fade band in pixels (32 at creation); 0 or less turns the fade off.
    double edgeFade() const { return fade_->edgeFade(); }
    void setEdgeFade(double length) { fade_->setEdgeFade(length); }

    // Sets or removes the fade now (it also follows every resize and scroll step by itself).
    void updateEdgeFade() { fade_->update(); }

    // The fade in place, if any.
    const std::optional<EdgeFadeMask>& edgeFadeMask() const { return fade_->mask(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool fitsDocumentWidth_ = false;
    bool fitting_ = false;
    NativeEdgeFade* fade_; // a child
};

// A vertical scroll view around `document` (which becomes its child): no background, and the document
// fitted to the viewport's width.
std::unique_ptr<NativeContentScrollView> makeVerticalScrollView(QWidget& document);

} // namespace zav
