/*
 * Shows a step number as a tinted disc with a centred label and presents the pair to assistive
 * technology as one text. The constructor picks both colours from the current colour intensity,
 * handing the disc's fill to the base surface and the number's colour to the label. The label also
 * decides the size: `sizeHint` measures its text, and `resizeEvent` centres it.
 */
#include "controls/buttons/NativeStepNumber.h"

#include "controls/text/NativeLabel.h"
#include "design/TypeScale.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>

#include <cmath>

namespace zav {
namespace {

// One static text, "Step N"; the number inside is not read on its own.
class StepNumberAccessible final : public QAccessibleWidget {
public:
    explicit StepNumberAccessible(NativeStepNumber& step)
        : QAccessibleWidget(&step, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return QString("Step %1").arg(static_cast<NativeStepNumber*>(widget())->number());
        return QAccessibleWidget::text(kind);
    }
    // The base class would list the label as a child widget. The three overrides have to agree
    // that there is none.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// Qt offers a class name and object to the installed factories; null leaves the object to another
// one.
QAccessibleInterface* stepNumberAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("zav::NativeStepNumber"))
        return nullptr;
    auto* step = qobject_cast<NativeStepNumber*>(object);
    return step != nullptr ? new StepNumberAccessible(*step) : nullptr;
}

DynamicColour discFill(const DynamicColour& colour) {
    // The colour is captured by value because the function runs later, at each resolve, when the
    // argument is long gone. Resolving late also lets the disc follow the appearance.
    return DynamicColour([colour](const Appearance& appearance) {
        return withAlpha(colour.resolve(appearance), NativeStepNumber::kDiscAlpha);
    });
}

} // namespace

StepNumberColours stepNumberColours(NativePalette::Colours colours) {
    return {NativePalette::applyColourIntensity(NativePalette::accent(), colours),
            colours == NativePalette::Colours::off ? NativePalette::textPrimary() : NativePalette::accent()};
}

NativeStepNumber::NativeStepNumber(int number, QWidget* parent)
    : NativeSurface(PaletteRole::fixed, discFill(stepNumberColours(NativePalette::colours()).disc), 10, false,
                    false, parent)
    , number_(number)
    , label_(new NativeLabel(QString::number(number), this)) {
    // The static initialiser runs once per process, so the factory is installed once however many
    // discs are made.
    static const bool accessibleFormInstalled = [] {
        QAccessible::installFactory(&stepNumberAccessibleFactory);
        return true;
    }();
    (void)accessibleFormInstalled;
    // The font has to be set before `setFixedSize` below, whose size comes from measuring the
    // label in it.
    label_->setFont(systemFont(12, QFont::DemiBold));
    label_->setTextColour(stepNumberColours(NativePalette::colours()).number);
    label_->setMaximumNumberOfLines(1);
    label_->setLineBreakMode(LineBreakMode::clip);
    setFixedSize(sizeHint());
    applyPaletteRole();
}

QSize NativeStepNumber::sizeHint() const {
    // The number's ink keeps a point clear of the disc's edge; only numbers wider than that widen it.
    const qreal text = QFontMetricsF(label_->font()).horizontalAdvance(label_->text());
    // A text 14.3 wide rounds up to 15, plus 2 is 17, so the disc stays 20. One of 23.2 gives 24
    // plus 2, a capsule 26 wide.
    return {std::max(kDiameter, int(std::ceil(text)) + 2), kDiameter};
}

QColor NativeStepNumber::discColour() const {
    return fillColour().resolve();
}

QColor NativeStepNumber::numberColour() const {
    return label_->textColour().resolve();
}

void NativeStepNumber::resizeEvent(QResizeEvent* event) {
    NativeSurface::resizeEvent(event);
    const QSize text = label_->sizeHint();
    label_->setGeometry((width() - text.width()) / 2, (height() - text.height()) / 2, text.width(),
                        text.height());
}

} // namespace zav
