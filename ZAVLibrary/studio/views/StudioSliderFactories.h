#pragma once

#include "studio/views/NativeStudioSlider.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// The Studio sliders with their texts. Each is a `NativeStudioSlider` named `title`, typed-in values
// off (no parse), the default ticks and the accent tint; the owner sets parse, reset and onChange.
// Main thread only.
namespace zav {

struct StudioEffectParameter;

// The fixed texts of the editor's sliders (studio/viewcore/StudioSliderText.h).
enum class StudioSliderText { percent, seconds, levelReduction, balance, tempo, bars, semitones };
NativeStudioSlider::Format studioSliderFormat(StudioSliderText text);

// One effect parameter: the position mapped onto its range (logarithmic where it says so), written
// with its own format.
std::unique_ptr<NativeStudioSlider> makeParameterSlider(MainQueue& queue, const QString& title,
                                                        const StudioEffectParameter& parameter, double position);

// Any text.
std::unique_ptr<NativeStudioSlider> makeFormatSlider(MainQueue& queue, const QString& title,
                                                     NativeStudioSlider::Format format, double value);

// A slider whose text reads the page: `format` runs only while `page` exists (the text is empty once
// it is gone). `accessibilityText` gives the page's own wording of the value for assistive technology.
std::unique_ptr<NativeStudioSlider> makeStateSlider(MainQueue& queue, const QString& title, QPointer<QObject> page,
                                                    NativeStudioSlider::Format format,
                                                    std::function<QString()> accessibilityText, double value);

// A macro slider ("Smaller ↔ Bigger"): `caption` writes the value between its low and high words.
using StudioMacroCaption = std::function<QString(const QString& low, const QString& high, double value)>;
std::unique_ptr<NativeStudioSlider> makeMacroSlider(MainQueue& queue, const QString& title, const QString& low,
                                                    const QString& high, double value, StudioMacroCaption caption);

} // namespace zav
