/*
 * Turns a job into script text on the way out and a script's JSON result into values on the way
 * back. Outbound, fillSpotTemplate puts a job's parts into a template, with escapeForScript and
 * scriptNumber deciding how text and numbers are written. Inbound, parseSpotResult and
 * parseSpotComp read fields through small typed getters, so a field that is missing or has another
 * type reads as absent. Nothing is kept between calls, so they need no order.
 */
#include "delivery/SpotScript.h"

#include "composition/model/StudioTimeUnits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

namespace zav {
namespace {

using Json = nlohmann::json;

// The typed getters below build on this. The pointer refers into `object` and is valid while that
// stays alive and unchanged. A key holding JSON null still gives a pointer, which is why the
// callers check the type as well.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

bool flag(const Json& object, const char* key) {
    const Json* value = member(object, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

std::optional<double> number(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    return value->get<double>();
}

std::optional<std::string> text(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

// An array of numbers; none when the key is missing, is no array or holds anything but numbers.
std::optional<std::vector<double>> numbers(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_array()) {
        return std::nullopt;
    }
    std::vector<double> list;
    list.reserve(value->size());
    for (const Json& element : *value) {
        if (!element.is_number()) {
            return std::nullopt;
        }
        list.push_back(element.get<double>());
    }
    return list;
}

// A JSON number as a whole number, the fraction dropped; none when it does not fit.
std::optional<std::int64_t> integer(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    // Unsigned values are tested first because is_number_integer is true for them as well, and one
    // above 2^63 - 1 read as signed would turn negative.
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    // Fractions drop toward zero: 2.9 gives 2 and -2.9 gives -2. The range test must come before
    // the cast, since casting a double that does not fit is undefined.
    const double real = std::trunc(value->get<double>());
    // 2^63 is exactly representable; anything from there on does not fit.
    if (!std::isfinite(real) || real >= 9223372036854775808.0 || real < -9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(real);
}

// The largest double has 309 digits before the point; with sign, point and two decimals that makes
// 313 characters, so 400 are enough and the error code needs no test.
std::string twoDecimals(double value) {
    std::array<char, 400> buffer{};
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
    return std::string(buffer.data(), written.ptr);
}

} // namespace

std::string escapeForScript(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\t':
            escaped += "\\t";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '"':
            escaped += "\\\"";
            break;
        case '\\':
            escaped += "\\\\";
            break;
        default:
            // U+2028 and U+2029 end a line in script source, even inside a string.
            if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
                (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
                escaped += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
                // Skips the other two bytes of the three-byte sequence; the loop's own step passes
                // the first.
                i += 2;
            } else {
                escaped += c;
            }
        }
    }
    return escaped;
}

// Writes the scientific form first to learn the decimal exponent, then picks the form to return.
// 12.5 gives "1.25e+01", exponent 1, so "12.5" is returned; 0.00001 has exponent -5 and stays
// "1e-05".
std::string scriptNumber(double value) {
    std::array<char, 64> buffer{};
    auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    const std::string scientific(buffer.data(), written.ptr);
    const auto e = scientific.find('e');
    const int exponent = e == std::string::npos ? 0 : std::atoi(scientific.c_str() + e + 1);
    // These limits also keep the plain form short, at most 16 digits before the point, so it fits
    // the buffer. Zero takes the plain way and becomes "0.0".
    if (value != 0 && std::isfinite(value) && (exponent < -4 || exponent >= 16)) {
        return scientific;
    }
    written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    std::string plain(buffer.data(), written.ptr);
    if (std::isfinite(value) && plain.find('.') == std::string::npos) {
        plain += ".0";
    }
    return plain;
}

// Builds script source, not strict JSON: the keys are unquoted. A time or lead that is not finite
// becomes 0.0, as "nan" or "inf" would not read back as a number. Comp "Main", no id, time 1.5,
// lead 0.25 and offset 0 give {comp: "Main", compId: null, time: 1.5, lead: 0.25}.
std::string SpotAnchor::scriptLiteral() const {
    const auto finiteOrZero = [](double value) { return std::isfinite(value) ? value : 0.0; };
    std::string literal = "{comp: ";
    literal += comp ? "\"" + escapeForScript(*comp) + "\"" : std::string("null");
    literal += ", compId: ";
    literal += compID ? std::to_string(*compID) : std::string("null");
    literal += ", time: " + scriptNumber(finiteOrZero(time));
    literal += ", lead: " + scriptNumber(finiteOrZero(lead));
    // Unlike time and lead, a zero or non-finite offset leaves its key out altogether.
    if (std::isfinite(offset) && offset != 0) {
        literal += ", offset: " + scriptNumber(offset);
    }
    literal += "}";
    return literal;
}

std::string fillSpotTemplate(std::string_view templateText, const SpotJob& job, bool update,
                             const std::filesystem::path& resultFile) {
    struct Placeholder {
        std::string_view marker;
        std::string value;
        std::size_t next = 0;
    };
    // Markers that end in false or null replace that word too. The keep-as name brings its own
    // quotes, while ###OUT### and ###PATH### become bare escaped text, so the template has to put
    // them inside double quotes. The edit's JSON goes in unescaped, as script source.
    std::array<Placeholder, 6> placeholders{{
        {"/*###UPDATE###*/false", update ? "true" : "false"},
        {"/*###KEEP###*/false", job.keepAs ? "\"" + escapeForScript(*job.keepAs) + "\"" : "false"},
        {"/*###EDIT###*/null", job.edit ? job.edit->editJSON() : "null"},
        {"###OUT###", escapeForScript(resultFile.string())},
        {"/*###AT###*/null", job.anchor ? job.anchor->scriptLiteral() : "null"},
        {"###PATH###", escapeForScript(job.fileURL.string())},
    }};
    for (Placeholder& placeholder : placeholders) {
        placeholder.next = templateText.find(placeholder.marker);
    }
    std::string filled;
    filled.reserve(templateText.size() + 512);
    std::size_t position = 0;
    for (;;) {
        // The earliest marker from here; at the same place the earlier of the order wins.
        Placeholder* earliest = nullptr;
        for (Placeholder& placeholder : placeholders) {
            // Searches again just for a marker whose last found place now lies behind `position`.
            // One that was not found stays at npos, because the template does not change.
            if (placeholder.next != std::string_view::npos && placeholder.next < position) {
                placeholder.next = templateText.find(placeholder.marker, position);
            }
            if (placeholder.next != std::string_view::npos &&
                (earliest == nullptr || placeholder.next < earliest->next)) {
                earliest = &placeholder;
            }
        }
        if (earliest == nullptr) {
            break;
        }
        // `position` counts characters of the template, not of the output, so a keep-as name of
        // "###PATH###" is copied and not filled.
        filled.append(templateText.substr(position, earliest->next - position));
        filled += earliest->value;
        position = earliest->next + earliest->marker.size();
    }
    filled.append(templateText.substr(position));
    return filled;
}

// Builds the success sentence first, whatever the outcome, then chooses between the script's
// error, that sentence and a plain failure. With comp "Main", updated true and no hitAt the
// sentence is "updated in “Main” where it was".
SpotResult parseSpotResult(const nlohmann::json& output, const SpotTarget& target) {
    const bool ok = flag(output, "ok");
    const bool updated = flag(output, "updated");
    const std::optional<double> hitAt = number(output, "hitAt");
    const std::optional<std::string> comp = text(output, "comp");
    const std::optional<std::string> error = text(output, "error");
    const std::optional<double> late = number(output, "late");

    std::string place;
    if (hitAt) {
        const std::optional<double> fps = number(output, "fps");
        const std::optional<double> rate = fps ? snapFrameRate(*fps) : std::nullopt;
        place = "with its hit on " + StudioTimeUnits::formatTime(true, rate, *hitAt);
    } else {
        place = updated ? "where it was" : "at the playhead";
    }
    std::string success;
    if (comp && updated) {
        success = "updated in \u201C" + *comp + "\u201D " + place;
    } else if (comp) {
        success = "placed in \u201C" + *comp + "\u201D " + place;
        if (flag(output, "matched")) {
            success += ", where it was matched";
        }
    } else {
        success = (updated ? "updated " : "placed ") + place;
    }

    SpotResult result;
    result.ok = ok;
    // An empty "error" says nothing; the sentence for the user is never empty.
    if (error && !error->empty()) {
        result.message = *error;
    } else if (ok) {
        result.message = success;
    } else {
        result.message = target.label + " failed";
    }
    // Up to half a millisecond is ignored, and an early hit, being negative, adds nothing. A value
    // of 0.256 is shown as 0.26 s. The text follows whichever message was chosen above.
    if (ok && late && *late > 0.0005) {
        result.message += ", its hit " + twoDecimals(*late) + " s late (the sequence starts too soon)";
    }
    result.unsupported = flag(output, "unsupported");
    return result;
}

SpotComp parseSpotComp(const nlohmann::json& output) {
    SpotComp comp;
    comp.name = text(output, "comp").value_or("");
    comp.fps = number(output, "fps").value_or(0);
    comp.duration = number(output, "duration").value_or(0);
    comp.time = number(output, "time").value_or(0);
    comp.workStart = number(output, "workStart").value_or(0);
    // Needs comp.duration to be set already: without a work area length the whole duration is
    // used.
    comp.workDuration = number(output, "workDuration").value_or(comp.duration);
    comp.id = integer(output, "compId");
    comp.markers = numbers(output, "markers").value_or(std::vector<double>{});
    std::vector<double> keyframes = numbers(output, "keyframes").value_or(std::vector<double>{});
    // Sorted so that front() below is the earliest keyframe and otherKeyframes come out in time
    // order.
    std::sort(keyframes.begin(), keyframes.end());
    comp.keyframe = number(output, "keyframe");
    if (!comp.keyframe && !keyframes.empty()) {
        comp.keyframe = keyframes.front();
    }
    if (comp.keyframe) {
        const double selected = *comp.keyframe;
        for (const double keyframe : keyframes) {
            // Leaves out the chosen keyframe and its near duplicates. With keyframes 2.0, 1.0 and
            // 1.0003 and none named by the script, 1.0 is chosen and 2.0 is the one left among the
            // others.
            if (!(std::fabs(keyframe - selected) <= 0.0005)) {
                comp.otherKeyframes.push_back(keyframe);
            }
        }
    }
    comp.layerFile = text(output, "layerFile");
    return comp;
}

} // namespace zav
