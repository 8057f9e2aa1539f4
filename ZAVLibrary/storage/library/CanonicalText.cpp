/*
 * Compares, prefix-tests and hashes text by reducing it to its NFC form with ICU, taking byte-wise
 * shortcuts where ASCII makes normalization pointless. `canonicallyEqual` and `CanonicalHash` both
 * rest on `canonicalForm`, which keeps them in agreement for the hash containers.
 */
#include "storage/library/CanonicalText.h"

#include <algorithm>
#include <functional>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

namespace zav {
namespace {

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

const icu::Normalizer2* nfc() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? normalizer : nullptr;
}

} // namespace

std::string canonicalForm(std::string_view text) {
    if (isASCII(text)) {
        return std::string(text);
    }
    const icu::Normalizer2* normalizer = nfc();
    if (normalizer == nullptr) {
        return std::string(text);
    }
    const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    // Text already in NFC is copied as it is, which spares the rewriting below.
    if (normalizer->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) {
        return std::string(text);
    }
    std::string result;
    icu::StringByteSink<std::string> sink(&result, static_cast<int32_t>(text.size()));
    status = U_ZERO_ERROR;
    normalizer->normalizeUTF8(0, piece, sink, nullptr, status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    return result;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    // Both sides must be ASCII to decide here, since a non-ASCII character can normalize to an
    // ASCII one: the Kelvin sign U+212A becomes "K".
    if (isASCII(a) && isASCII(b)) {
        return false;
    }
    return canonicalForm(a) == canonicalForm(b);
}

bool hasCanonicalPrefix(std::string_view text, std::string_view prefix) {
    // An ASCII prefix followed by ASCII (or nothing) cannot be changed by composition.
    if (isASCII(prefix) && text.starts_with(prefix) &&
        (text.size() == prefix.size() || static_cast<unsigned char>(text[prefix.size()]) < 0x80)) {
        return true;
    }
    if (isASCII(text) && isASCII(prefix)) {
        return false;
    }
    // "e" followed by U+0301 starts with the byte "e" but composes to "é", so the prefix "e" is
    // refused here.
    return canonicalForm(text).starts_with(canonicalForm(prefix));
}

// Equal texts must hash alike even across the two branches; the standard guarantees that
// `std::hash` agrees for a string and a view of the same characters.
std::size_t CanonicalHash::operator()(std::string_view text) const {
    if (isASCII(text)) {
        return std::hash<std::string_view>{}(text);
    }
    return std::hash<std::string>{}(canonicalForm(text));
}

} // namespace zav
