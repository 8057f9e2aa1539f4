#pragma once

#include "maintenance/DuplicateCandidate.h"

#include <string>
#include <string_view>
#include <vector>

namespace zav {

// Decides which library sounds hold the same audio, by what they sound like: lengths, peak envelopes,
// classifier labels, measurements, content digests and audio prints; a file name only nudges the order
// in which pairs join and decides the keeper among equals. Pure: reads only the candidates it is given,
// keeps no state and is safe from any thread. The two entry points are virtual so that tests of the
// library model can stand in a finder of their own.
class DuplicateFinder {
public:
    // Two admitted candidates (positions in the duration-ordered list, a < b) that hold the same audio.
    struct Pair {
        std::size_t a = 0;
        std::size_t b = 0;
        double score = 0;
    };

    static constexpr std::size_t envelopeLength = 48;

    virtual ~DuplicateFinder() = default;

    // The ids (sorted, distinct) of the candidates worth an audio print: those with a neighbour close in
    // length that the cheap tests do not already decide.
    virtual std::vector<std::string> printCandidates(const std::vector<DuplicateCandidate>& candidates) const;

    // The groups of candidates that hold the same audio, each of at least two, the sound to keep first;
    // the group that frees the most space first.
    virtual std::vector<std::vector<DuplicateCandidate>>
    groups(const std::vector<DuplicateCandidate>& candidates) const;

    // "pcm" for the uncompressed formats, else the format itself.
    static std::string_view formatFamily(std::string_view format);
    // 3 for lossless, 2 for m4a, 1 for mp3, 0 otherwise.
    static int formatRank(std::string_view format);
    // The 48-point envelope of a waveform, quiet ends cut, peaking at 1; empty for no peaks.
    static std::vector<double> envelope(const std::vector<std::int64_t>& peaks);
    static bool envelopesMatch(const std::vector<double>& lhs, const std::vector<double>& rhs,
                               int largestShift, double differenceLimit, double correlationLimit);
    static bool isDuplicate(const DuplicateCandidate& lhs, const DuplicateCandidate& rhs,
                            const std::vector<double>& lhsEnvelope, const std::vector<double>& rhsEnvelope);
    // A strict order: true when lhs is the better copy to keep.
    static bool prefersKeeper(const DuplicateCandidate& lhs, const DuplicateCandidate& rhs);
    // True when the lhs group belongs before the rhs group.
    static bool groupOrder(const std::vector<DuplicateCandidate>& lhs,
                           const std::vector<DuplicateCandidate>& rhs);
    // "copy" as a word, or a number in brackets or after a blank at the end.
    static bool hasCopyMarker(std::string_view baseName);
};

} // namespace zav
