#pragma once

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

namespace zav {

// The whole text as a finite decimal number, with a point ("2", "+3", "-1.5", ".5", "1e2"); none for
// anything else (a word, "nan", "inf", a number too large to hold, text around the number). Pure.
inline std::optional<double> readStudioTypedNumber(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace zav
