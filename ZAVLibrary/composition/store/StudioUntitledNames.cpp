/*
 * Picks free "Untitled n" names for new sounds and replaces names that sounds took over from a
 * template. Both tasks parse the numbers already in use into an ordered set and take the first gap
 * from 1 up. The renaming pass keeps that set up to date as it goes, so two sounds never receive
 * the same number in one run.
 */
#include "composition/store/StudioUntitledNames.h"

#include "composition/model/StudioKind.h"

#include <charconv>
#include <limits>

namespace zav {

std::optional<std::int64_t> decimalInteger(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    // The sign is taken off first so that the digits can be checked alone: "+-5" fails there, and
    // so does a lone "-".
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    // Read with the sign, so that the most negative 64-bit value fits.
    std::string signedDigits = negative ? "-" : "";
    // `from_chars` accepts a leading minus but no plus, so only the minus is put back.
    signedDigits.append(digits);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> untitledNumber(std::string_view name) {
    if (!name.starts_with(kUntitledPrefix)) {
        return std::nullopt;
    }
    return decimalInteger(name.substr(kUntitledPrefix.size()));
}

std::int64_t smallestFreeNumber(const std::set<std::int64_t>& used) {
    std::int64_t n = 1;
    // Starting at 1 skips zero and negative numbers. With {-1, 1, 2, 4} the walk matches 1 and 2,
    // stops at 4 because n is 3, and returns 3.
    for (auto it = used.lower_bound(1); it != used.end() && *it == n; ++it) {
        ++n;
    }
    return n;
}

std::string nextUntitledName(const std::vector<std::string>& names) {
    std::set<std::int64_t> used;
    for (const std::string& name : names) {
        if (const auto number = untitledNumber(name)) {
            used.insert(*number);
        }
    }
    return std::string(kUntitledPrefix) + std::to_string(smallestFreeNumber(used));
}

const std::set<std::string, std::less<>>& studioTemplateNames() {
    // Built once, on the first call; later calls return the same set.
    static const std::set<std::string, std::less<>> names = [] {
        std::set<std::string, std::less<>> all{"Recording", "Untitled sound"};
        for (const StudioKind& kind : StudioKind::all()) {
            all.insert(kind.name);
        }
        return all;
    }();
    return names;
}

namespace {

bool carriesTemplateName(std::string_view name, const std::set<std::string, std::less<>>& templateNames) {
    if (templateNames.contains(name)) {
        return true;
    }
    // The last space is the one that counts, so "Untitled sound 3" splits into "Untitled sound"
    // and 3.
    const std::size_t space = name.rfind(' ');
    if (space == std::string_view::npos) {
        return false;
    }
    const std::string_view number = name.substr(space + 1);
    return !number.empty() && decimalInteger(number) && templateNames.contains(name.substr(0, space));
}

} // namespace

bool renameTemplateNamedMixes(std::vector<StudioMix>& newestFirst,
                              const std::set<std::string, std::less<>>& templateNames) {
    // Numbers of all sounds are gathered before the first rename, saved ones included, so a new
    // name cannot clash with a sound further along.
    std::set<std::int64_t> used;
    for (const StudioMix& mix : newestFirst) {
        if (const auto number = untitledNumber(mix.name)) {
            used.insert(*number);
        }
    }
    bool renamed = false;
    // With "Recording" as a template name, {"Recording", "Untitled 1", "Recording 2"} becomes
    // {"Untitled 3", "Untitled 1", "Untitled 2"}: the older sound gets the lower number.
    for (auto mix = newestFirst.rbegin(); mix != newestFirst.rend(); ++mix) {
        if (mix->savedPath || !carriesTemplateName(mix->name, templateNames)) {
            continue;
        }
        const std::int64_t n = smallestFreeNumber(used);
        used.insert(n);
        mix->name = std::string(kUntitledPrefix) + std::to_string(n);
        renamed = true;
    }
    return renamed;
}

} // namespace zav
