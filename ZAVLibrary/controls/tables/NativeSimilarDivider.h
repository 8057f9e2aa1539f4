#pragma once

#include <QRectF>
#include <QWidget>

#include <optional>

// The header of a group of results: a short accent text centred between two hairlines. The Explorer
// shows it on its group rows; Quick Search uses it for its own groups. Main thread only.
namespace zav {

class NativeLabel;

struct SimilarDividerGeometry {
    QRectF label;
    std::optional<QRectF> leftLine;  // from 8 to 32 before the label
    std::optional<QRectF> rightLine; // from 32 after the label to 8 before the end
};

// The label centred in `bounds` (at least 32 from the leading edge), 1-high lines vertically centred on
// it; a line that would have no length is left out.
SimilarDividerGeometry similarDividerGeometry(const QRectF& bounds, const QSizeF& labelSize);

class NativeSimilarDivider final : public QWidget {
public:
    explicit NativeSimilarDivider(QWidget* parent = nullptr);

    // Sets the label's text and its accessible name.
    void setText(const QString& text);
    QString text() const;
    NativeLabel& label() const { return *label_; }
    SimilarDividerGeometry geometryNow() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    NativeLabel* label_;
};

} // namespace zav
