#pragma once

#include <string>

// The texts Studio's sliders show for their value, a fraction 0…1 (a value that is not finite reads as
// 0). Pure, any thread; numbers always use a point, whatever the locale.
namespace zav {

struct StudioEffectParameter;

// round(v × 100) and "%": "35%".
std::string percentSliderText(double value);

// t = round(2 v² × 100) / 100 seconds, v clamped to 0…1: "Off" below 0.005, else "0.50 s".
std::string secondsSliderText(double value);

// "Off" below 0.005, else "−" (U+2212), round(v × 24) and " dB".
std::string levelReductionSliderText(double value);

// d = 2v − 1: "Centre" when |d| < 0.02, else "L " or "R " and round(|d| × 100).
std::string balanceSliderText(double value);

// round(v × 120 + 60) and " BPM".
std::string tempoSliderText(double value);

// k = round(v × 3): "1 bar", else k + 1 and " bars".
std::string barsSliderText(double value);

// s = round((v − 0.5) × 24): "0 st", else signed: "+5 st", "-3 st".
std::string semitonesSliderText(double value);

// The parameter's value at slider position p (clamped to 0…1): lower × (upper / lower)^p for a
// logarithmic parameter with a positive range, else lower + p × (upper − lower).
double parameterSliderValue(const StudioEffectParameter& parameter, double position);

// The parameter's own text of that value (the value written shortest when it has no format).
std::string parameterSliderText(const StudioEffectParameter& parameter, double position);

} // namespace zav
