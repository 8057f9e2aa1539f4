/*
 * Orders and searches text through ICU. Ordering uses one collator per thread for both direct
 * comparison and sort keys, which is why the two agree; when no collator can be made, both fall
 * back to the raw bytes. Containment takes a separate path: it composes and case-folds both
 * strings, looks for one inside the other, and depends on ICU's default locale, which ordering
 * does not.
 */
#include "platform/LocalizedCompare.h"

#include <cstdint>
#include <memory>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

namespace zav {
namespace {

// Collators are costly to open; each thread keeps its own, opened on first use.
icu::Collator* threadCollator() {
    // A failed opening is kept too: the thread then holds null for good, and its callers use their
    // fallback.
    thread_local std::unique_ptr<icu::Collator> collator = []() -> std::unique_ptr<icu::Collator> {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || made == nullptr) {
            return nullptr;
        }
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        // Secondary strength keeps accents and ignores case, which is a tertiary difference: "hit"
        // equals "Hit", but "e" and "é" differ.
        made->setAttribute(UCOL_STRENGTH, UCOL_SECONDARY, status);
        made->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
        // ICU calls do nothing once status holds a failure, so one check covers the three
        // settings.
        if (U_FAILURE(status)) {
            return nullptr;
        }
        return made;
    }();
    return collator.get();
}

} // namespace

int localizedStandardCompare(std::string_view a, std::string_view b) {
    icu::Collator* collator = threadCollator();
    if (collator != nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result =
            collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                  icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status)) {
            return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
        }
    }
    // Without a collator, plain byte order still gives a total order.
    return a < b ? -1 : a > b ? 1 : 0;
}

std::string localizedStandardSortKey(std::string_view text) {
    icu::Collator* collator = threadCollator();
    if (collator != nullptr) {
        const icu::UnicodeString unicode =
            icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
        // A first guess: 5 UTF-16 units give 5 * 4 + 16 = 36 bytes. getSortKey returns the length
        // it needs even when that is more, so a second call with that size completes the key.
        std::string key(unicode.length() * 4 + 16, '\0');
        int32_t length = collator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()),
                                              static_cast<int32_t>(key.size()));
        if (length > static_cast<int32_t>(key.size())) {
            key.resize(static_cast<std::size_t>(length));
            length = collator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()),
                                          static_cast<int32_t>(key.size()));
        }
        if (length > 0) {
            key.resize(static_cast<std::size_t>(length) - 1); // without the terminating zero byte
            return key;
        }
    }
    return std::string(text);
}

namespace {

// The folded, composed form that containment compares.
icu::UnicodeString foldedForContainment(std::string_view text, bool turkic) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* composition = icu::Normalizer2::getNFCInstance(status);
    // Composing first lets an "é" written as "e" plus a combining accent match the single
    // character. If composition fails, the text is folded as it stands.
    if (U_SUCCESS(status) && composition != nullptr) {
        icu::UnicodeString composed = composition->normalize(unicode, status);
        if (U_SUCCESS(status)) {
            unicode = composed;
        }
    }
    // By default "I" folds to "i"; with the Turkic option it folds to the dotless "ı", and "İ"
    // folds to "i".
    unicode.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    return unicode;
}

} // namespace

std::string foldedForContains(std::string_view text) {
    const std::string_view language = icu::Locale::getDefault().getLanguage();
    std::string folded;
    foldedForContainment(text, language == "tr" || language == "az").toUTF8String(folded);
    return folded;
}

bool localizedCaseInsensitiveContains(std::string_view text, std::string_view part) {
    const std::string_view language = icu::Locale::getDefault().getLanguage();
    const bool turkic = language == "tr" || language == "az";
    const icu::UnicodeString wanted = foldedForContainment(part, turkic);
    // ICU's indexOf gives -1 for an empty string, hence the separate test, which also spares
    // folding the text.
    return wanted.isEmpty() || foldedForContainment(text, turkic).indexOf(wanted) >= 0;
}

} // namespace zav
