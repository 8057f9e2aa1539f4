/*
 * Turns plain values into what tiles show: bar positions, loudness samples, texts and part
 * rectangles. The functions keep no state between calls, so they need no order. Fractions and
 * peaks go through one clamp, and numbers become text through one to_chars helper.
 * tileLoudnessSamples makes a list of floats, the form that studioPeakBars and hitFraction take.
 * fitTitle asks the caller's measure function for widths, so fonts stay out of this code.
 */
#include "studio/viewcore/StudioTileRules.h"

#include "composition/model/StudioKey.h"
#include "composition/model/StudioSound.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zav {
namespace {

// Infinity gives 0 here, not 1, because the finite check comes before the clamp.
double tileRuleUnit(double value) {
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

// to_chars ignores the locale, so the decimal sign is a point everywhere. A number too long for
// the 64 bytes gives an empty string, not a cut one.
std::string tileRuleNumber(double value, std::chars_format format, int precision) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

// "%.2f s" below 10 s, else "%.1f s".
std::string tileRuleHitSeconds(double seconds) {
    if (!std::isfinite(seconds)) {
        return "\u2013";
    }
    return tileRuleNumber(seconds, std::chars_format::fixed, seconds < 10 ? 2 : 1) + " s";
}

// A fixed ASCII list: the result does not depend on the locale, and a byte of a multi-byte
// character does not match.
bool tileRuleBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string tileRuleTrimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && tileRuleBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && tileRuleBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Pops bytes from the end up to and including a first byte. For "é" (C3 A9), A9 is a continuation
// byte, so the loop goes on and removes C3 too.
void tileRulePopCharacter(std::string& text) {
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((byte & 0xC0) != 0x80) { // not a continuation byte: the character's first byte
            return;
        }
    }
}

} // namespace

StudioPeakBarLayout studioPeakBars(std::span<const float> peaks, bool compact, const StudioRect& rect) {
    StudioPeakBarLayout layout;
    const std::size_t k = peaks.size();
    // The negated comparisons also turn away a width or height that is not a number.
    if (k <= 1 || !(rect.width > 2) || !(rect.height > 2)) {
        return layout;
    }
    const double perBar = compact ? 2.6 : 1.8;
    const double whole = std::floor(rect.width / perBar);
    // The comparison comes before the cast, so a huge or infinite quotient is not converted to an
    // integer. A compact width of 27 with 100 peaks gives floor(10.38) = 10 bars in slots of 2.7.
    const std::size_t b = whole >= double(k) ? k : std::max<std::size_t>(1, static_cast<std::size_t>(whole));
    const double slot = rect.width / double(b);
    layout.lineWidth = std::min(std::max(slot * 0.62, 0.8), compact ? 1.6 : 1.3);
    layout.bars.reserve(b);
    for (std::size_t j = 0; j < b; ++j) {
        // A bucket ends where the next begins, so no peak is skipped: 5 peaks in 2 bars give 0…1
        // and 2…4. As b is at most k, a bucket holds at least one peak.
        const std::size_t lo = std::min(k * j / b, k - 1);
        const std::size_t hi = std::min(std::max(k * (j + 1) / b, lo + 1), k);
        double value = 0;
        for (std::size_t i = lo; i < hi; ++i) {
            value = std::max(value, tileRuleUnit(peaks[i]));
        }
        // The floor of 0.5 keeps a silent bucket visible as a bar one point high.
        layout.bars.push_back({rect.x + slot * (double(j) + 0.5), std::max(value * rect.height * 0.5, 0.5)});
    }
    return layout;
}

double studioPlayedEdge(double playedFraction, const StudioRect& rect) {
    return rect.x + tileRuleUnit(playedFraction) * rect.width;
}

std::vector<float> tileLoudnessSamples(const StudioSound& sound, int count) {
    std::vector<float> samples;
    if (count <= 0) {
        return samples;
    }
    samples.reserve(static_cast<std::size_t>(count));
    const double rounded = std::round(sound.repeats * 11);
    // Repeats that are not finite count as 0, which plays the curve once; so does 0.04, since 0.44
    // rounds to 0.
    const double repeats = std::isfinite(rounded) ? std::clamp(rounded, 0.0, 1e6) : 0.0;
    for (int i = 0; i < count; ++i) {
        double u = count > 1 ? double(i) / double(count - 1) : 0.0;
        if (repeats >= 1) {
            // With repeats 1 and count 5, spread is 0, 0.5, 1, 1.5, 2 and its fractional part 0,
            // 0.5, 0, 0.5, 0, so the curve runs twice.
            const double spread = u * (repeats + 1);
            u = spread - std::floor(spread);
        }
        samples.push_back(static_cast<float>(evaluateKeyCurve(sound.loudKeys, u)));
    }
    return samples;
}

std::optional<double> hitFraction(std::span<const float> peaks) {
    if (peaks.size() < 2) {
        return std::nullopt;
    }
    std::optional<std::size_t> loudest;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        // The strict comparison keeps the first of equal peaks: 0.1, 0.9, 0.9 gives index 1 and
        // the fraction 0.5.
        if (!std::isnan(peaks[i]) && (!loudest || peaks[i] > peaks[*loudest])) {
            loudest = i;
        }
    }
    if (!loudest) {
        return std::nullopt;
    }
    return double(*loudest) / double(peaks.size() - 1);
}

std::string tileLengthText(double seconds) {
    if (!std::isfinite(seconds)) {
        return "\u2013";
    }
    if (seconds < 10) {
        // Rounding −0.001 gives negative zero, which would print as "-0", so zero is replaced by a
        // plain 0. The general format drops trailing zeros: 1.5 reads "1.5 s", and 9.996 becomes
        // "10 s".
        const double hundredths = std::round(seconds * 100) / 100;
        return tileRuleNumber(hundredths == 0 ? 0.0 : hundredths, std::chars_format::general, 6) + " s";
    }
    return tileRuleNumber(seconds, std::chars_format::fixed, 1) + " s";
}

std::string tileOpenToolTip(const std::string& title) {
    return "Open " + title;
}

std::string tileHitToolTip(const std::string& title, double fraction, double lengthSeconds) {
    return tileOpenToolTip(title) + " \u00B7 hit at " + tileRuleHitSeconds(fraction * lengthSeconds);
}

std::string fitTitle(const std::string& title, double width, const std::function<double(const std::string&)>& measure) {
    if (measure(title) <= width) {
        return title;
    }
    std::string cut = title;
    // Measures again after each removed character. The trimming works on a copy, so cut itself
    // keeps its blanks while it shrinks.
    while (!cut.empty()) {
        std::string candidate = tileRuleTrimmed(cut) + "\u2026";
        if (measure(candidate) <= width) {
            return candidate;
        }
        tileRulePopCharacter(cut);
    }
    return "\u2026";
}

StudioTileGeometry studioTileGeometry(double width, double height, bool compact, double ascender, double descender) {
    StudioTileGeometry geometry;
    geometry.showsPicture = width > 40 && height > 40;
    const double lineHeight = ascender + descender;
    // The well leaves 6 points above it and a text band below. Compact, 100 high, with a line
    // height of 13.5: the band is 14 + 8 = 22, so the well spans y 6 to 78. The line is centred in
    // the band at 82.25, which rounds to 82.5.
    geometry.art = {6, 6, width - 12, height - 6 - (std::ceil(lineHeight) + (compact ? 8 : 12))};
    geometry.inner = compact ? geometry.art.insetBy(8, 8) : geometry.art.insetBy(10, 12);
    const double artBottom = geometry.art.maxY();
    geometry.textTop = std::round(2 * (artBottom + (height - artBottom) / 2 - lineHeight / 2)) / 2;
    const double diameter = compact ? 20 : 24;
    const double inset = compact ? 9 : 12;
    geometry.previewBox = {width - inset - diameter, inset, diameter, diameter};
    geometry.previewTarget = geometry.previewBox.insetBy(-4, -4);
    return geometry;
}

StudioTileFeel studioTileFeel(bool hovering, bool pressed) {
    // A press wins over hovering: the tile drops its lift while it shrinks.
    return {hovering && !pressed ? -1.0 : 0.0, pressed ? 0.98 : 1.0, pressed ? 0.08 : 0.15};
}

} // namespace zav
