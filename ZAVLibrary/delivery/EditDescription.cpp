/*
 * Puts an edit into words for people and into JSON for a script, and reads the choice of how edits
 * are sent. Both texts get their numbers from cNumber, so a decimal comma in the user's locale
 * cannot slip in. The description collects phrases for settings that differ from neutral and joins
 * them at the end, so a neutral edit without a region gives an empty string.
 */
#include "delivery/EditDescription.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace zav {
namespace {

// printf's %.<precision>f or %.<precision>g in the "C" locale; to_chars never looks at the locale, which
// the interface sets from the user's environment.
std::string cNumber(double value, std::chars_format format, int precision) {
    // Large enough for the longest fixed form asked for here: the greatest double has 309 digits
    // before the point, plus a sign, the point and six decimals.
    char buffer[512];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (error != std::errc()) {
        return {};
    }
    return std::string(buffer, end);
}

std::string fixed(double value, int decimals) {
    return cNumber(value, std::chars_format::fixed, decimals);
}

std::string shortest(double value) {
    return cNumber(value, std::chars_format::general, 6);
}

std::string signedFixed(double value, int decimals) {
    std::string text = fixed(value, decimals);
    // The sign is judged on the finished text, so negative values keep the minus to_chars wrote.
    // NaN gets no plus, and an empty text from a failed conversion is left alone before front() is
    // called.
    if (!text.empty() && text.front() != '-' && !std::isnan(value)) {
        text.insert(text.begin(), '+');
    }
    return text;
}

} // namespace

std::string describeEdit(const NativeFXSettings& settings, const std::optional<SoundRegion>& region) {
    std::vector<std::string> phrases;
    if (region) {
        phrases.push_back(fixed(region->lower, 2) + "\u2013" + fixed(region->upper, 2) + " s");
    }
    if (settings.pitch != 0) {
        // The sign is written by hand to get a typographic minus, so the number goes in as its
        // absolute value: -2 reads "−2 st" and 3.5 reads "+3.5 st".
        phrases.push_back((settings.pitch > 0 ? "+" : "\u2212") + shortest(std::abs(settings.pitch)) + " st");
    }
    if (settings.reverse) {
        phrases.emplace_back("reversed");
    }
    if (settings.channels == "mono") {
        phrases.emplace_back("mono");
    }
    if (settings.channels == "swap") {
        phrases.emplace_back("channels swapped");
    }
    if (settings.fade) {
        phrases.emplace_back("fades");
    }
    if (settings.normalize) {
        phrases.push_back("normalized " + shortest(settings.peakDb) + " dB");
    }
    if (settings.gainDb != 0) {
        phrases.push_back(signedFixed(settings.gainDb, 1) + " dB");
    }
    if (settings.speed != 1) {
        phrases.push_back(shortest(settings.speed) + "\u00D7 speed");
    }
    if (settings.lowCut > 0) {
        phrases.push_back("low cut " + fixed(settings.lowCut, 0) + " Hz");
    }
    if (settings.highCut > 0) {
        // 12500 reads "high cut 12.5 kHz", 800 reads "high cut 800 Hz".
        phrases.push_back(settings.highCut >= 1000 ? "high cut " + fixed(settings.highCut / 1000, 1) + " kHz"
                                                   : "high cut " + fixed(settings.highCut, 0) + " Hz");
    }
    if (settings.room != "none") {
        phrases.push_back(settings.room + " room");
    }
    if (settings.echo) {
        phrases.push_back("echo " + fixed(settings.echoTime, 2) + " s");
    }
    std::string text;
    for (const std::string& phrase : phrases) {
        // An empty text marks the first phrase, so the dot lands between phrases and not at the
        // ends: "reversed · fades".
        if (!text.empty()) {
            text += " \u00B7 ";
        }
        text += phrase;
    }
    return text;
}

std::string NativeAdobeEdit::editJSON() const {
    // JSON has no NaN or infinity, and a script would not parse "nan": such a value means "no change".
    const auto finiteOr = [](double value, double neutral) { return std::isfinite(value) ? value : neutral; };
    // An absent end and a non-finite one both become null, while the other numbers fall back to
    // their neutral value.
    const bool hasEnd = end && std::isfinite(*end);
    return "{\"start\": " + fixed(finiteOr(start, 0), 6) +
           ", \"end\": " + (hasEnd ? fixed(*end, 6) : std::string("null")) +
           ", \"speed\": " + fixed(finiteOr(speed, 1), 6) + ", \"reverse\": " + (reverse ? "true" : "false") +
           ", \"gain\": " + fixed(finiteOr(gainDb, 0), 6) + ", \"fade\": " + fixed(finiteOr(fade, 0), 6) + "}";
}

std::string_view toString(NativeEditSending choice) {
    return choice == NativeEditSending::finished ? "finished" : "adjustable";
}

NativeEditSending editSendingFromState(const nlohmann::json& state) {
    if (!state.is_object()) {
        return NativeEditSending::adjustable;
    }
    const auto found = state.find(kEditSendingKey);
    // The type is checked before get_ref, which throws when the stored value is not a string.
    // Unknown words and other types end up as adjustable.
    if (found != state.end() && found->is_string() && found->get_ref<const std::string&>() == "finished") {
        return NativeEditSending::finished;
    }
    return NativeEditSending::adjustable;
}

bool isEditorReadyExtension(std::string_view extension) {
    std::string lower(extension);
    for (char& c : lower) {
        // Folds ASCII letters by hand, so the result does not depend on the locale and bytes
        // outside A to Z pass unchanged.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    for (const std::string_view ready : kEditorReadyExtensions) {
        if (lower == ready) {
            return true;
        }
    }
    return false;
}

} // namespace zav
