/*
 * Shows a short explanation in a popup beneath a small icon button. A click runs the button's
 * handler, which calls `toggle`; that closes a visible tip or builds a new window, sizes it, fits
 * it to the screen and shows it. When the window hides, for whatever non-system reason, it reports
 * to `closed`, which notes the time, and `toggle` reads that time to ignore a click coming right
 * after. The popover is shared by the button and its handler, while the popover alone owns the
 * window.
 */
#include "controls/buttons/NativeInfoButton.h"

#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/menus/NativeMenuSupport.h"
#include "design/InfoBulb.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QScreen>

#include <cmath>

namespace zav {
namespace {

constexpr int kContentInset = 16;
constexpr int kScreenMargin = 8;

// The tip's window: transient (closed by a click outside it or Escape), reporting when it hides.
class TipWindow final : public QWidget {
public:
    explicit TipWindow(std::function<void()> onHide)
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
        , onHide_(std::move(onHide)) {
        setAttribute(Qt::WA_TranslucentBackground);
        setObjectName("nativeInfoPopover");
    }

protected:
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        // A spontaneous hide comes from the window system rather than from closing the tip, so it
        // is not reported.
        if (!event->spontaneous())
            callStored(onHide_);
    }

private:
    std::function<void()> onHide_;
};

QImage bulbImage() {
    return infoBulbImage(2);
}

} // namespace

// The label is returned without a parent and belongs to the caller. Only its horizontal size
// policy is replaced; the vertical one is read back and kept.
std::unique_ptr<NativeOpticalLabel> sectionTitleLabel(const QString& title) {
    auto label = std::make_unique<NativeOpticalLabel>(title);
    label->setTextColour(NativePalette::textPrimary());
    label->setFont(systemFont(13, QFont::DemiBold));
    label->setSizePolicy(QSizePolicy::Preferred, label->sizePolicy().verticalPolicy());
    makeSingleLine(*label);
    return label;
}

NativeInfoPopover::NativeInfoPopover(QString text)
    : text_(std::move(text))
    , alive_(std::make_shared<bool>(true)) {}

// The flag turns false before the window is destroyed, so a hide report arriving from here on does
// not call `closed` on a dying object.
NativeInfoPopover::~NativeInfoPopover() {
    *alive_ = false;
    popover_.reset();
}

void NativeInfoPopover::setText(QString text) {
    if (text == text_) {
        return;
    }
    text_ = std::move(text);
    // The text is laid out only in `toggle`, so an open tip is closed rather than left showing the
    // old words. Setting the same text leaves it open.
    if (isShown()) {
        popover_->close();
    }
}

// Closing only hides the window, which stays in `popover_` until the next opening; a non-null
// pointer therefore does not mean a visible tip.
bool NativeInfoPopover::isShown() const {
    return popover_ != nullptr && popover_->isVisible();
}

int NativeInfoPopover::textWidth(const QString& text, const QFont& font) {
    const qreal measured = QFontMetricsF(font).horizontalAdvance(text);
    return std::min(int(std::ceil(measured)) + 2 * NativeLabel::kTextInset, kMaximumTextWidth);
}

void NativeInfoPopover::close() {
    if (isShown())
        popover_->close();
}

void NativeInfoPopover::closed() {
    closedAt_ = menuQueue().now();
}

void NativeInfoPopover::toggle(QWidget& anchor) {
    if (isShown()) {
        popover_->close();
        return;
    }
    // A click on the button while the tip is open can first close the popup as an outside click
    // and then arrive here. Without the guard it would open the tip again at once.
    if (closedAt_ && menuQueue().now() - *closedAt_ < MainQueue::Seconds(kReopenGuardSeconds))
        return;

    // The text, as wide as it measures up to 300, wrapping below that.
    auto text = makeWrappingLabel(text_, TextStyle::body, false);
    // Width comes first because the wrapped height depends on it.
    const int width = textWidth(text_, text->font());
    text->setFixedWidth(width);
    text->setFixedHeight(text->heightForWidth(width));

    auto* bulb = new QLabel;
    bulb->setPixmap(QPixmap::fromImage(bulbImage()));
    bulb->setFixedSize(24, 24);
    auto tip = makeWrappingLabel("Tip", TextStyle::headline, false);
    auto heading = makeStack({bulb, tip.release(), new NativeFlexibleGap}, false, 8);

    // A tip taller than the screen scrolls.
    const QScreen* screen = anchor.screen() != nullptr ? anchor.screen() : QGuiApplication::primaryScreen();
    // Zero stands for no known screen: the tip then neither scrolls nor is moved to fit.
    const int available = screen != nullptr ? screen->availableGeometry().height() : 0;
    // Everything but the text: both insets, the heading and the stack's gap of 12. With a heading
    // 24 high that is 68, so on 900 available points text above 900 - 16 - 68 = 816 scrolls. The
    // floor of 40 below keeps a strip of text on very short screens.
    const int chrome = 2 * kContentInset + heading->sizeHint().height() + 12;
    QWidget* body = text.get();
    // Taken before the move empties `text`; the height test below reads it.
    textLabel_ = text.get();
    std::unique_ptr<QWidget> bodyOwner = std::move(text);
    if (available > 0 && textLabel_->height() + chrome > available - 2 * kScreenMargin) {
        auto scroll = makeVerticalScrollView(*bodyOwner.release());
        scroll->setFixedSize(width, std::max(40, available - 2 * kScreenMargin - chrome));
        body = scroll.get();
        bodyOwner = std::move(scroll);
    }
    auto stack = makeStack({heading.release(), bodyOwner.release()}, true, 12);
    (void)body;

    // Held weakly, so the window's callback does not extend the flag's life; expired and false
    // both mean that `closed` must not run.
    std::weak_ptr<bool> alive = alive_;
    auto window = std::make_unique<TipWindow>([this, alive] {
        if (auto living = alive.lock(); living && *living)
            closed();
    });
    auto* surface =
        new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::elevatedFill(), 12, true, false);
    surface->setBorderColour(NativePalette::cardBorder());
    pinToEdges(*stack.release(), *surface, kContentInset);
    pinToEdges(*surface, *window, 0);
    window->setAccessibleName("Tip");
    window->setAccessibleDescription(text_);
    // Must come before placement, which reads the window's width and height.
    window->resize(window->sizeHint());

    // Under the anchor, centred on it, kept on its screen.
    const QPoint below = anchor.mapToGlobal(QPoint(anchor.width() / 2, anchor.height()));
    QRect frame(QPoint(below.x() - window->width() / 2, below.y() + 4), window->size());
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry().adjusted(kScreenMargin, kScreenMargin, -kScreenMargin,
                                                                -kScreenMargin);
        // A 332 wide tip centred on x 100 would start at -66 and is moved to 8 on a screen
        // starting at 0. The inner maximum keeps the bounds in order when the tip is larger than
        // the area, as `std::clamp` requires; the left and top edges then win.
        frame.moveLeft(
            std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
        frame.moveTop(
            std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
    }
    window->move(frame.topLeft());

    popover_.reset();
    popover_ = std::move(window);
    popover_->show();
}

NativeInfoButton::NativeInfoButton(const QString& tipText, const QString& title, QWidget* parent)
    : NativeButton(QString(), bulbImage(), {}, parent)
    , popover_(std::make_shared<NativeInfoPopover>(tipText)) {
    setPreservesIconColours(true);
    QPointer<NativeInfoButton> weak(this);
    // The handler's own copy keeps the popover alive as long as the handler exists, while the
    // button is held weakly to avoid using it once destroyed.
    std::shared_ptr<NativeInfoPopover> popover = popover_;
    setHandler([weak, popover] {
        if (weak == nullptr)
            return;
        popover->toggle(*weak);
        weak->actionIcon().stopAnimation();
    });
    setTreatment(ButtonTreatment::utility);
    setObjectName("infoButton");
    setToolTip(tipText);
    setAccessibleName("About " + title);
    setAccessibleDescription(tipText);
    setIconInset(4);
    updateGeometry();
    setFixedSize(16, 16);
}

// The icon is a finished image, so it is fetched again when the appearance changes.
bool NativeInfoButton::event(QEvent* event) {
    if (event->type() == NativePalette::appearanceChangeEvent())
        setImage(bulbImage());
    return NativeButton::event(event);
}

std::unique_ptr<NativeInfoButton> makeInfoButton(const QString& tipText, const QString& title) {
    return std::make_unique<NativeInfoButton>(tipText, title);
}

// The text is held by the popover, the tooltip and the accessible description; all three must
// change together.
void NativeInfoButton::setTipText(const QString& tipText) {
    popover_->setText(tipText);
    setToolTip(tipText);
    setAccessibleDescription(tipText);
}

} // namespace zav
