#pragma once

#include <QScrollArea>

#include <memory>

namespace zav {

// The kit's scroll view: no frame and no background of its own, so it shows what lies behind it. With
// `fitsDocumentWidth` the document always has the viewport's width and its own height (its height for
// that width when it has one), pinned to the top-left: shorter than the viewport it stays at the top,
// taller it scrolls. Main thread only.
class NativeContentScrollView : public QScrollArea {
public:
    explicit NativeContentScrollView(QWidget* parent = nullptr);

    void setFitsDocumentWidth(bool on);
    bool fitsDocumentWidth() const { return fitsDocumentWidth_; }

    // Sizes the document as above; runs by itself when the viewport or the document's layout changes.
    void fitDocument();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool fitsDocumentWidth_ = false;
    bool fitting_ = false;
};

// A vertical scroll view around `document` (which becomes its child): a vertical scroll bar when
// needed, no horizontal one, no background, and the document fitted to the viewport's width.
std::unique_ptr<NativeContentScrollView> makeVerticalScrollView(QWidget& document);

} // namespace zav
