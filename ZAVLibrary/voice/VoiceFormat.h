#pragma once

#include <string>

namespace zav {

// `value` through a printf-style format holding one floating-point conversion ("%.2f×").
std::string formatDouble(const char* format, double value);

// The count rounded to whole seconds (halves away from zero), then minutes and two-digit seconds under
// an hour ("1:05"), else hours too ("1:00:05"); a negative or non-finite count counts as 0.
std::string formatElapsed(double seconds);

} // namespace zav
