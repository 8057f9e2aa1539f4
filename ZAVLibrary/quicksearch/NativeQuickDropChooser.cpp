#include "quicksearch/NativeQuickDropChooser.h"

#include "design/NativePalette.h"
#include "platform/StoredCallback.h"
#include "quicksearch/QuickSearchSending.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zav {
namespace {

constexpr qreal kOutlineRadius = 9.5;

DynamicColour chooserFill() {
    return DynamicColour([](const Appearance& appearance) {
        return NativePalette::resolve(QColor(0x27, 0x27, 0x2A), QColor(Qt::white), appearance);
    });
}

} // namespace

NativeDropChoiceButton::NativeDropChoiceButton(NativeEditorDestination destination, Handler handler,
                                               QWidget* parent)
    : NativeButton(QString::fromUtf8(displayName(destination).data(),
                                     static_cast<qsizetype>(displayName(destination).size())),
                   std::nullopt, std::move(handler), parent)
    , destination_(destination) {
    setTreatment(ButtonTreatment::quiet);
    setFixedHeight(NativeQuickDropChooser::kButtonHeight);
    setHelp(QString::fromStdString(QuickSearchSending::choiceToolTip(destination)));
    setAccessibleName(title());
}

void NativeDropChoiceButton::paintEvent(QPaintEvent* event) {
    NativeButton::paintEvent(event);
    if (treatment() == ButtonTreatment::primary) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = NativePalette::currentAppearance().dark;
    painter.setPen(QPen(dark ? QColor(0x89, 0x89, 0x90) : QColor(0x77, 0x77, 0x7D), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kOutlineRadius, kOutlineRadius);
}

NativeQuickDropChooser::NativeQuickDropChooser(const std::vector<NativeEditorDestination>& destinations,
                                               std::function<void(NativeEditorDestination)> choose,
                                               QWidget* parent)
    : NativeSurface(PaletteRole::fixed, chooserFill(), 22, true, false, parent) {
    setObjectName(QStringLiteral("quickSearchDropChooser"));
    setAccessibleName(QStringLiteral("Direct Drop destination"));
    setBorderColour(NativePalette::cardBorder());
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(kInset, kInset, kInset, kInset);
    stack->setSpacing(kSpacing);
    for (const NativeEditorDestination destination : destinations) {
        auto* button = new NativeDropChoiceButton(
            destination,
            [choose, destination] {
                callStored(choose, destination);
            },
            this);
        stack->addWidget(button);
        buttons_.push_back(button);
    }
    setFixedSize(kWidth, heightFor(destinations.size()));
}

int NativeQuickDropChooser::heightFor(std::size_t count) {
    const int n = static_cast<int>(count);
    return 2 * kInset + n * kButtonHeight + std::max(0, n - 1) * kSpacing;
}

void NativeQuickDropChooser::setChosen(std::optional<std::size_t> index) {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const ButtonTreatment treatment =
            index && *index == i ? ButtonTreatment::primary : ButtonTreatment::quiet;
        if (buttons_[i]->treatment() != treatment) {
            buttons_[i]->setTreatment(treatment);
            buttons_[i]->update();
        }
    }
}

void NativeQuickDropChooser::placeAbove(const QWidget& anchor, const QWidget& trigger) {
    QWidget* host = parentWidget();
    if (host == nullptr) {
        return;
    }
    const QPoint triggerTopLeft = trigger.mapTo(host->window(), QPoint(0, 0));
    const QPoint anchorTopLeft = anchor.mapTo(host->window(), QPoint(0, 0));
    const QPoint hostTopLeft = host->mapTo(host->window(), QPoint(0, 0));
    const int centre = triggerTopLeft.x() - hostTopLeft.x() + trigger.width() / 2;
    const int bottom = anchorTopLeft.y() - hostTopLeft.y() - kGapAboveAnchor;
    setGeometry(centre - kWidth / 2, bottom - height(), kWidth, height());
    raise();
}

} // namespace zav
