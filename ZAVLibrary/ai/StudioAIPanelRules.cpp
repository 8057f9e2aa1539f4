/*
 * Computes the texts and choices the AI panel shows from plain values, with no state kept between
 * calls. Stored style texts are parsed once by aiPanelStyle, and both the placement and the menu's
 * check mark build on that result. Names are split at blanks, decoded one code point at a time and
 * written back as UTF-8, so letters outside ASCII are capitalised too. Progress texts pass through
 * the clamping function first, and step labels through the spoken status.
 */
#include "ai/StudioAIPanelRules.h"

#include "platform/Utf8.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

// Expects a valid code point and writes one to four bytes. U+00E9 takes the second branch: 0xC0 |
// 3 gives 0xC3 and 0x80 | 0x29 gives 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The words of `text` split at blanks, without empty pieces.
std::vector<std::string_view> blankSeparatedWords(std::string_view text) {
    // The pieces are views into the text, so they must not outlive it. Only the blank splits; a
    // tab stays inside its word.
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a further blank, find returns npos and the minimum turns it into the end of the
        // text.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) {
            words.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

// The first code point of `word` (none for ill-formed bytes) and its length in bytes.
std::optional<std::pair<char32_t, std::size_t>> firstCodePoint(std::string_view word) {
    char32_t value = 0;
    const std::size_t length = utf8SequenceAt(word, 0, value);
    if (length == 0) {
        return std::nullopt;
    }
    return std::pair{value, length};
}

} // namespace

// The match is exact and case-sensitive. Other text gives none, which leaves the fallback to the
// caller.
std::optional<AIPanelStyle> aiPanelStyle(std::string_view stored) {
    if (stored == "docked") {
        return AIPanelStyle::docked;
    }
    if (stored == "standard") {
        return AIPanelStyle::standard;
    }
    if (stored == "floating") {
        return AIPanelStyle::floating;
    }
    return std::nullopt;
}

// The inverse of aiPanelStyle: a text changed here must change there too, or a saved style no
// longer reads back.
std::string_view aiPanelStyleText(AIPanelStyle style) {
    switch (style) {
    case AIPanelStyle::docked:
        return "docked";
    case AIPanelStyle::standard:
        return "standard";
    case AIPanelStyle::floating:
        return "floating";
    }
    return "docked";
}

std::string_view aiPanelStyleTitle(AIPanelStyle style) {
    switch (style) {
    case AIPanelStyle::docked:
        return "Docked in Studio";
    case AIPanelStyle::standard:
        return "Corner Button";
    case AIPanelStyle::floating:
        return "Floating Window";
    }
    return "Docked in Studio";
}

AIPanelPlacement aiPanelPlacement(const std::optional<std::string>& stored, bool hasDockHost) {
    const std::optional<AIPanelStyle> style = stored ? aiPanelStyle(*stored) : std::nullopt;
    // A stored "docked" without a dock host passes this test by and ends as floating, not in the
    // corner.
    if ((!style || *style == AIPanelStyle::docked) && hasDockHost) {
        return AIPanelPlacement::docked;
    }
    if (style == AIPanelStyle::standard) {
        return AIPanelPlacement::corner;
    }
    return AIPanelPlacement::floating;
}

// Takes no account of a dock host, so the check mark can stand at docked while the panel floats.
AIPanelStyle aiPanelCurrentStyle(const std::optional<std::string>& stored) {
    const std::optional<AIPanelStyle> style = stored ? aiPanelStyle(*stored) : std::nullopt;
    return style.value_or(AIPanelStyle::docked);
}

std::optional<std::string> cleanAIClientName(const std::optional<std::string>& name) {
    if (!name) {
        return std::nullopt;
    }
    std::string trimmed = trimmedWhitespaceAndNewlines(*name);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    // Runs after the trim, so a name of "--" gets past the first empty test, turns into blanks,
    // yields no words and is caught by the last test. "my-ai_client" becomes "My Ai Client".
    std::replace(trimmed.begin(), trimmed.end(), '-', ' ');
    std::replace(trimmed.begin(), trimmed.end(), '_', ' ');
    std::string joined;
    for (const std::string_view word : blankSeparatedWords(trimmed)) {
        if (!joined.empty()) {
            joined += ' ';
        }
        if (const auto first = firstCodePoint(word)) {
            // Only the first code point changes; the rest of the word is kept as given, so "myAPP"
            // becomes "MyAPP".
            appendUtf8(joined, static_cast<char32_t>(u_toupper(static_cast<UChar32>(first->first))));
            joined.append(word.substr(first->second));
        } else {
            joined.append(word);
        }
    }
    std::string kept = firstCharacters(joined, 40);
    if (kept.empty()) {
        return std::nullopt;
    }
    return kept;
}

std::string aiInitials(const std::optional<std::string>& displayName) {
    if (!displayName) {
        return "AI";
    }
    std::string initials;
    std::size_t taken = 0;
    for (const std::string_view word : blankSeparatedWords(*displayName)) {
        if (taken == 2) {
            break;
        }
        const auto first = firstCodePoint(word);
        // A skipped word does not count towards the two: "3 blue cats" gives "BC".
        if (!first || !u_isalpha(static_cast<UChar32>(first->first))) {
            continue;
        }
        appendUtf8(initials, static_cast<char32_t>(u_toupper(static_cast<UChar32>(first->first))));
        ++taken;
    }
    return initials.empty() ? std::string("AI") : initials;
}

AIPlanCount aiPlanCount(const std::vector<AIPlanStep>& plan) {
    AIPlanCount count;
    count.total = plan.size();
    count.finished = static_cast<std::size_t>(std::count_if(plan.begin(), plan.end(), [](const AIPlanStep& step) {
        return step.status == "done" || step.status == "skipped";
    }));
    // The empty plan is handled apart because 0 / 0 would give NaN.
    count.fraction = plan.empty() ? 0.0 : static_cast<double>(count.finished) / static_cast<double>(plan.size());
    return count;
}

std::string aiPlanCountText(const AIPlanCount& count) {
    return std::to_string(count.finished) + " of " + std::to_string(count.total);
}

double aiProgressFraction(double fraction) {
    // std::clamp would hand NaN straight through, and rounding it to an integer has no defined
    // result.
    if (std::isnan(fraction)) {
        return 0;
    }
    return std::clamp(fraction, 0.0, 1.0);
}

// Rounds to the nearest percent, so 0.996 already reads "100%".
std::string aiProgressText(double fraction) {
    return std::to_string(static_cast<int>(std::lround(aiProgressFraction(fraction) * 100.0))) + "%";
}

std::string aiStepSpoken(std::string_view status) {
    return status == "waiting" ? std::string("to do") : std::string(status);
}

std::string aiStepLabel(std::size_t number, std::string_view status, std::string_view title) {
    return "Step " + std::to_string(number) + ", " + aiStepSpoken(status) + ": " + std::string(title);
}

std::string aiGroupHeader(std::string_view title, std::size_t count) {
    // Cutting at the separator lets a title that already carries a count be passed in again: "Mix
    // · 3 steps" with a count of 1 becomes "Mix · 1 step".
    std::string header(title.substr(0, std::min(title.find(" · "), title.size())));
    if (count > 0) {
        header += " · " + std::to_string(count) + " step";
        if (count != 1) {
            header += 's';
        }
    }
    return header;
}

std::string aiActivityText(std::string_view text) {
    return std::string(text.substr(0, std::min(text.find(" Layer id:"), text.size())));
}

std::optional<std::string> aiMessageText(std::string_view typed) {
    // Trimming comes before the cut, so leading blanks do not use up the character limit.
    const std::string trimmed = trimmedWhitespaceAndNewlines(typed);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return firstCharacters(trimmed, kAIMessageCharacters);
}

} // namespace zav
