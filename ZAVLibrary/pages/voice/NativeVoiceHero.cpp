/*
 * Builds a one-line heading, a small dot beside a title, and gives it a status that sets the dot's
 * colour. The constructor lays out both parts and registers an accessibility factory; from then on
 * setStatus changes the title, colour and accessible name together. Screen readers meet the
 * heading as a single static text, so its spoken name comes from the widget itself and not from
 * the label inside.
 */
#include "pages/voice/NativeVoiceHero.h"

#include "controls/text/NativeLabel.h"
#include "design/ColourHelpers.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>

namespace zav {
namespace {

// The heading as one static text for assistive technology.
class VoiceHeroAccessible final : public QAccessibleWidget {
public:
    explicit VoiceHeroAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::StaticText) {}
    // Reporting no children keeps the dot and the label from being exposed as separate elements;
    // child() has to agree with this count.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

QAccessibleInterface* voiceHeroAccessibleFactory(const QString& className, QObject* object) {
    // The match is on the namespace-qualified meta-object name, so renaming or moving the class
    // means changing this string too. For other objects the null result lets Qt go on to other
    // factories.
    if (className == QLatin1String("zav::NativeVoiceHero") && object && object->isWidgetType()) {
        return new VoiceHeroAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

NativeVoiceHero::NativeVoiceHero(QWidget* parent)
    : QWidget(parent) {
    // The function-local static registers the factory once per process, when the first heading is
    // constructed; later ones skip it.
    static const bool installed = [] {
        QAccessible::installFactory(voiceHeroAccessibleFactory);
        return true;
    }();
    (void)installed;

    title_ = new NativeLabel();
    title_->setFont(fontForTextStyle(TextStyle::caption1));
    title_->setTextColour(NativePalette::textSecondary());
    makeSingleLine(*title_);
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    dot_ = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::textSecondary(), 4, false, false);
    dot_->setFixedSize(8, 8);

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("voiceHeroContent"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    row->addWidget(title_, 1, Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

NativeVoiceHero::~NativeVoiceHero() = default;

DynamicColour NativeVoiceHero::dotColour(Status status) {
    switch (status) {
    case Status::preparing:
        return adaptiveHexColour("#B25000", "#FF9F0A");
    case Status::ready:
        return adaptiveHexColour("#1E7A35", "#32C25A");
    case Status::busy:
        return tintColoursForHex("#4F5BFF").text;
    case Status::unavailable:
        // Unavailable shares the neutral fallback below, which is also the dot's colour before the
        // first setStatus call.
        break;
    }
    return NativePalette::textSecondary();
}

void NativeVoiceHero::setStatus(const QString& title, Status status) {
    if (title_->text() != title) {
        title_->setText(title);
    }
    status_ = status;
    dot_->setFillColour(dotColour(status));
    dot_->update();
    // Needed besides the label's text, because the label is hidden from assistive technology.
    setAccessibleName(title);
}

} // namespace zav
