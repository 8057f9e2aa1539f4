#pragma once

#include <QWidget>

// The heading row of the Background Activity page's cards: the title at the left, 16 from the top of
// its capitals, and a compact count badge at the top right whose corners follow the card's. Laid out
// by hand (`cardHeadingFrames`). Main thread only.
namespace zav {

class NativeInformationBadge;
class NativeLabel;

class NativeCardHeading final : public QWidget {
    Q_OBJECT

public:
    // Takes both views as children.
    NativeCardHeading(NativeLabel& title, NativeInformationBadge& badge, QWidget* parent = nullptr);

    NativeLabel& title() const { return title_; }
    NativeInformationBadge& badge() const { return badge_; }

    // Places the title and the badge for the present width and texts.
    void layoutViews();

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    NativeLabel& title_;
    NativeInformationBadge& badge_;
};

} // namespace zav
