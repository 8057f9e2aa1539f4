#pragma once

#include "studio/views/NativeStudioKeyControl.h"

#include <QString>

// A clickable suggestion of the Studio start page: an icon in a tinted square, a one-line title and a
// detail wrapped to at most three lines. Narrower than 260 points the icon sits above the text; from
// 260 on it sits beside it, the text block centred. A release inside the card (or a press from the
// keyboard or assistive technology) runs the suggestion. Main thread only; made in code only.
namespace zav {

class NativeStudioSuggestionCard final : public NativeStudioKeyControl {
    Q_OBJECT

public:
    NativeStudioSuggestionCard(const QString& icon, const QString& title, const QString& detail, Callback run,
                               QWidget* parent = nullptr);

    const QString& icon() const { return icon_; }
    const QString& title() const { return title_; }
    const QString& detail() const { return detail_; }

    void performPress() override;

    // Three lines of the detail font, ⌈(ascent + descent + leading) × 3⌉ + 1.
    static double threeLinesHeight();
    // The height of `detail` wrapped in a box `width` wide and 100 high.
    static double detailTextHeight(const QString& detail, double width);
    // The height this card needs at `cardWidth`, measured as it draws.
    double measuredHeight(double cardWidth) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString icon_;
    QString title_;
    QString detail_;
    Callback run_;
};

} // namespace zav
