#pragma once

#include "design/NativeSurface.h"

#include <QFont>
#include <QRectF>
#include <QString>

// A short caption (a count, a status, a hint) as a small pill next to a heading or in a toolbar, on a
// faint tinted background or bare. Its width follows its text and its margins are optical: the side
// margin equals the space above and below the font's capitals, and the text is centred on its capitals
// (on a half point), not on its line box. It is never squeezed or stretched sideways by a layout; given
// less room by force, the text is cut at the tail on one line. Assistive technology reads it once, as
// static text. Main thread only.
namespace zav {

class NativeBadgeText;

// The badge's measures for a text `textWidth` wide in `font`: the side inset (H − cap height) / 2 with
// H 24 when compact, else 28, and the intrinsic size (text width rounded up plus both insets, by H).
qreal badgeHorizontalInset(const QFont& font, bool compact);
QSizeF badgeIntrinsicSize(qreal textWidth, const QFont& font, bool compact);
// Where a text line of `font` goes in a badge `height` high: the line box's top, so that the capitals
// sit in the vertical middle, rounded to the nearest half point.
qreal badgeTextTop(const QFont& font, qreal height);

class NativeInformationBadge final : public NativeSurface {
    Q_OBJECT

public:
    NativeInformationBadge(const QString& text, bool tinted, QWidget* parent = nullptr);
    ~NativeInformationBadge() override;

    QString text() const;
    void setText(const QString& text);
    bool tinted() const { return tinted_; }
    bool compact() const { return compact_; }
    void setCompact(bool on);
    const QFont& textFont() const;

    // The text's width in the badge's font, rounded up.
    qreal measuredTextWidth() const;
    qreal horizontalInset() const { return badgeHorizontalInset(textFont(), compact_); }
    QSizeF intrinsicSize() const { return badgeIntrinsicSize(measuredTextWidth(), textFont(), compact_); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The label's frame in the badge (fractional: the text is drawn there exactly).
    QRectF labelFrame() const;
    // The text as the label draws it now (cut at the tail when the badge is narrower than its text).
    QString displayedText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutLabel();

    NativeBadgeText* label_; // a child widget
    bool tinted_;
    bool compact_ = false;
};

} // namespace zav
