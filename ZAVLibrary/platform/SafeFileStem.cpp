/*
 * Turns a title into a file-name stem, working on grapheme clusters rather than bytes.
 * `safeFileStem` repairs and trims the input, then hands it to `stemOf`, which splits it with ICU,
 * maps the clusters to pieces and joins those that remain. An empty string from `stemOf` means
 * there is no usable stem, and the caller then answers with the fallback as given.
 */
#include "platform/SafeFileStem.h"

#include "platform/Utf8.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

namespace zav {
namespace {

constexpr int kStemCharacterLimit = 80;

// Takes in the letter and number categories of every script, so "é", "字" and "½" all pass.
bool isLetterOrDigit(UChar32 scalar) {
    const auto mask = U_GET_GC_MASK(scalar);
    return (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// The stem of a non-empty, trimmed title, or empty when no letter or digit is left.
std::string stemOf(const std::string& text) {
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks) {
        return {};
    }
    // The iterator refers to `unicode` without owning it, and the pieces cut below may alias its
    // buffer, so the string must stay alive and unchanged until `joined` is built.
    breaks->setText(unicode);

    // Each user-perceived character is kept whole or becomes a single "-"; a "-" never follows a "-".
    std::vector<icu::UnicodeString> pieces;
    bool hasLetterOrDigit = false;
    for (int32_t start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE;
         start = end, end = breaks->next()) {
        const UChar32 first = unicode.char32At(start);
        // The first code point decides for the whole cluster. In "Q3: a" the colon gives "-" and
        // the space after it adds nothing, so the pieces are Q, 3, -, a.
        if (isLetterOrDigit(first)) {
            hasLetterOrDigit = true;
            pieces.push_back(unicode.tempSubStringBetween(start, end));
        } else if (first == u'_' && end - start == 1) {
            pieces.emplace_back(u"_");
        } else if (pieces.empty() || pieces.back() != icu::UnicodeString(u"-")) {
            pieces.emplace_back(u"-");
        }
    }
    if (!hasLetterOrDigit) {
        return {};
    }
    std::size_t begin = 0;
    std::size_t end = pieces.size();
    while (begin < end && pieces[begin] == icu::UnicodeString(u"-")) {
        ++begin;
    }
    while (end > begin && pieces[end - 1] == icu::UnicodeString(u"-")) {
        --end;
    }
    if (end - begin > kStemCharacterLimit) {
        end = begin + kStemCharacterLimit;
    }
    icu::UnicodeString joined;
    for (std::size_t index = begin; index < end; ++index) {
        joined += pieces[index];
    }
    std::string result;
    joined.toUTF8String(result);
    return result;
}

} // namespace

std::string safeFileStem(std::string_view title, std::string_view fallback) {
    std::string trimmed = trimmedWhitespaceAndNewlines(wellFormedUtf8(title));
    if (trimmed.empty()) {
        trimmed = trimmedWhitespaceAndNewlines(wellFormedUtf8(fallback));
    }
    std::string stem = stemOf(trimmed);
    return stem.empty() ? std::string(fallback) : stem;
}

} // namespace zav
