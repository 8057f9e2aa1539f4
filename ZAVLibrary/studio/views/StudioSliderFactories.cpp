/*
 * Turns a text source into a Format closure and hands it to a NativeStudioSlider. The parameter,
 * state and macro variants differ in the closure they build, and all of them end in
 * makeFormatSlider, which constructs the slider. The closures own copies of what they capture, so
 * they can run after the factory's arguments are gone.
 */
#include "studio/views/StudioSliderFactories.h"

#include "composition/model/StudioEffect.h"
#include "studio/viewcore/StudioSliderText.h"

#include <string>
#include <utility>

namespace zav {
namespace {

// Captures the plain function pointer by value, so the returned format depends on no object's
// lifetime.
NativeStudioSlider::Format fromText(std::string (*text)(double)) {
    return [text](double value) { return QString::fromStdString(text(value)); };
}

} // namespace

NativeStudioSlider::Format studioSliderFormat(StudioSliderText text) {
    switch (text) {
    case StudioSliderText::percent:
        return fromText(percentSliderText);
    case StudioSliderText::seconds:
        return fromText(secondsSliderText);
    case StudioSliderText::levelReduction:
        return fromText(levelReductionSliderText);
    case StudioSliderText::balance:
        return fromText(balanceSliderText);
    case StudioSliderText::tempo:
        return fromText(tempoSliderText);
    case StudioSliderText::bars:
        return fromText(barsSliderText);
    case StudioSliderText::semitones:
        return fromText(semitonesSliderText);
    }
    // The switch has no default, which lets a compiler warn about an enumerator without a case.
    // Only a value outside the enumerators gets here, and it is written as a percentage.
    return fromText(percentSliderText);
}

std::unique_ptr<NativeStudioSlider> makeParameterSlider(MainQueue& queue, const QString& title,
                                                        const StudioEffectParameter& parameter, double position) {
    // The parameter is copied into the closure because the caller's reference may end before the
    // slider does.
    return makeFormatSlider(queue, title,
                            [parameter](double value) {
                                return QString::fromStdString(parameterSliderText(parameter, value));
                            },
                            position);
}

std::unique_ptr<NativeStudioSlider> makeFormatSlider(MainQueue& queue, const QString& title,
                                                     NativeStudioSlider::Format format, double value) {
    return std::make_unique<NativeStudioSlider>(title, value, std::move(format), queue);
}

std::unique_ptr<NativeStudioSlider> makeStateSlider(MainQueue& queue, const QString& title, QPointer<QObject> page,
                                                    NativeStudioSlider::Format format,
                                                    std::function<QString()> accessibilityText, double value) {
    // The QPointer turns null when the page is destroyed, so it is tested on each call rather than
    // once. An empty format also gives an empty text, since calling an empty std::function would
    // throw.
    auto slider = makeFormatSlider(queue, title,
                                   [page, format = std::move(format)](double v) {
                                       return page && format ? format(v) : QString();
                                   },
                                   value);
    // Called once, during creation; this function does not refresh the description when the value
    // changes later.
    if (accessibilityText) {
        slider->setAccessibleDescription(accessibilityText());
    }
    return slider;
}

std::unique_ptr<NativeStudioSlider> makeMacroSlider(MainQueue& queue, const QString& title, const QString& low,
                                                    const QString& high, double value, StudioMacroCaption caption) {
    // An empty caption gives an empty text instead of a throwing call.
    return makeFormatSlider(queue, title,
                            [low, high, caption = std::move(caption)](double v) {
                                return caption ? caption(low, high, v) : QString();
                            },
                            value);
}

} // namespace zav
