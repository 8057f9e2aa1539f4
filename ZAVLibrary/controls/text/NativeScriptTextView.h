#pragma once

#include <QFont>
#include <QPlainTextEdit>
#include <QPointF>
#include <QSizeF>
#include <QString>

// The editor in which the user writes the words of a voice line. While it is empty it shows a
// placeholder where the first character would go, in `textSecondary`; the placeholder goes with the
// first character typed and comes back when the text is deleted. The text starts 5 in from the text
// container inset (the line's padding), as the placeholder does. Main thread only.
namespace zav {

class NativeScriptTextView final : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr qreal kLinePadding = 5;

    explicit NativeScriptTextView(QWidget* parent = nullptr);
    NativeScriptTextView(const QString& text, QWidget* parent = nullptr);

    const QString& placeholder() const { return placeholder_; }
    // Takes effect at the next drawing.
    void setPlaceholder(const QString& placeholder);

    QSizeF textContainerInset() const { return inset_; }
    void setTextContainerInset(const QSizeF& inset);

    // Where the placeholder is drawn, in the view's coordinates: (inset width + 5, inset height).
    QPointF placeholderOrigin() const;
    // The view's own font when one was set on it, else the 13-pixel system font.
    QFont placeholderFont() const;
    // Whether the placeholder shows now (the text is empty).
    bool showsPlaceholder() const { return document()->isEmpty(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyInset();

    QString placeholder_;
    QSizeF inset_{0, 0};
};

} // namespace zav
