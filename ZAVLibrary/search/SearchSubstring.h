#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zav {

// Whether `part` occurs in `text`, byte for byte (an empty part occurs everywhere).
//
// The texts of a sound are short and are searched for many short words, so the cost per call matters
// more than the speed over long texts: the positions where the part's first two bytes stand are found
// sixteen at a time (or byte by byte for a short rest), and only those are compared in full. No table
// is built and no library call is made before the first candidate position.
inline bool searchTextContains(std::string_view text, std::string_view part) noexcept {
    const std::size_t length = part.size();
    if (length == 0) {
        return true;
    }
    if (length > text.size()) {
        return false;
    }
    const char* const bytes = text.data();
    const char first = part[0];
    const std::size_t lastStart = text.size() - length; // the last place the part may begin
    if (length == 1) {
        for (std::size_t at = 0; at <= lastStart; ++at) {
            if (bytes[at] == first) {
                return true;
            }
        }
        return false;
    }
    const char second = part[1];
    const char* const rest = part.data() + 2;
    const std::size_t restLength = length - 2;
    auto restMatches = [&](std::size_t at) {
        return restLength == 0 || std::memcmp(bytes + at + 2, rest, restLength) == 0;
    };
    std::size_t at = 0;
#if defined(__SSE2__)
    // Each step reads bytes [at, at + 17); a place found there may still lie past the last start.
    const __m128i firsts = _mm_set1_epi8(first);
    const __m128i seconds = _mm_set1_epi8(second);
    for (; at <= lastStart && at + 17 <= text.size(); at += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 1));
        auto places = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, firsts), _mm_cmpeq_epi8(next, seconds))));
        while (places != 0) {
            const std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(places));
            if (place > lastStart) {
                return false;
            }
            if (restMatches(place)) {
                return true;
            }
            places &= places - 1;
        }
    }
#endif
    for (; at <= lastStart; ++at) {
        if (bytes[at] == first && bytes[at + 1] == second && restMatches(at)) {
            return true;
        }
    }
    return false;
}

} // namespace zav
