/*
 * Sorts candidates by length, tests each one against neighbours of nearly the same length, and
 * builds groups out of the pairs that match. Both entry points share the admission filter and the
 * neighbour walk: printCandidates names the sounds whose pairs the digests and class similarity
 * leave open, and groups then settles each pair through isDuplicate, using audio prints where both
 * sounds carry one and envelopes otherwise. A caller that wants prints to count therefore asks for
 * the ids first and passes candidates with prints to groups. Pairs and groups refer to sounds by
 * position in the sorted list, so that list must stay unchanged during a run.
 */
#include "maintenance/DuplicateFinder.h"

#include "search/SearchText.h"

// Must stand before the include: pcre2.h uses it to map the generic names, such as pcre2_compile,
// to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>

namespace zav {
namespace {

constexpr double minimumDuration = 0.02;
// Compared with a strict greater-than, so a sound needs at least four peaks to be admitted.
constexpr std::size_t minimumPeaks = 3;
constexpr double sameLength = 0.005;

// Holds pointers into the caller's vector, which must outlive this object and must not be resized
// meanwhile.
struct Admitted {
    std::vector<const DuplicateCandidate*> candidates; // by duration, then id
};

Admitted admit(const std::vector<DuplicateCandidate>& candidates) {
    Admitted admitted;
    for (const DuplicateCandidate& candidate : candidates) {
        // A NaN duration fails this test too, which matters because NaN values would break the
        // ordering that the sort below relies on.
        if (candidate.duration > minimumDuration && candidate.peaks.size() > minimumPeaks) {
            admitted.candidates.push_back(&candidate);
        }
    }
    std::sort(admitted.candidates.begin(), admitted.candidates.end(), [](const auto* lhs, const auto* rhs) {
        return lhs->duration != rhs->duration ? lhs->duration < rhs->duration : lhs->id < rhs->id;
    });
    return admitted;
}

// Calls `visit(i, j)` for every position i and each of its duration neighbours j > i.
template <typename Visit>
void forEachNeighbour(const std::vector<const DuplicateCandidate*>& sorted, Visit&& visit) {
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // The window grows with the shorter sound of the pair: at duration 2 it is 0.08, since
        // 0.06 is less, while at 10 it is 0.3, so neighbours up to 10.3 are visited.
        const double window = std::max(0.08, 0.03 * sorted[i]->duration);
        for (std::size_t j = i + 1; j < sorted.size(); ++j) {
            // Durations ascend, so the first one outside the window ends the search for i. The
            // negated form also stops on a NaN difference, as two infinite durations would give.
            if (!(sorted[j]->duration - sorted[i]->duration <= window)) {
                break;
            }
            visit(i, j);
        }
    }
}

// True means that comparing the digests is final, not that they are equal. Both printCandidates
// and isDuplicate rely on this one test, so they agree on which pairs need no further evidence.
bool decidedByHashes(const DuplicateCandidate& lhs, const DuplicateCandidate& rhs) {
    return DuplicateFinder::formatFamily(lhs.format) == DuplicateFinder::formatFamily(rhs.format) &&
           lhs.sizeKb == rhs.sizeKb && std::abs(lhs.duration - rhs.duration) < sameLength &&
           lhs.contentHash && rhs.contentHash;
}

// Empty when either fingerprint is missing; callers then skip the similarity test instead of
// rejecting the pair.
std::optional<double> classSimilarity(const DuplicateCandidate& lhs, const DuplicateCandidate& rhs) {
    if (lhs.fingerprint && rhs.fingerprint) {
        return SoundClasses::similarity(*lhs.fingerprint, *rhs.fingerprint);
    }
    return std::nullopt;
}

enum class Verdict { duplicate, distinct, undecided };

// Turns a print comparison into one of three answers. Prints that can't be compared count as
// distinct. Correlation 0.96 with difference 1.5 is a duplicate, 0.75 is distinct whatever the
// difference, and 0.9 with difference 1.5 is undecided, which leaves the answer to the envelopes.
Verdict printVerdict(const AudioPrint& lhs, const AudioPrint& rhs) {
    const std::optional<AudioPrint::Comparison> comparison = AudioPrint::compare(rhs, lhs);
    if (!comparison) {
        return Verdict::distinct;
    }
    if (comparison->correlation >= 0.95 && comparison->difference <= 1.8) {
        return Verdict::duplicate;
    }
    if (comparison->correlation < 0.8 || comparison->difference > 4) {
        return Verdict::distinct;
    }
    return Verdict::undecided;
}

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

// Compiled once, on the first call, and shared from then on; initialization of a local static is
// thread-safe. If compilation fails the result stays null for the life of the program, so callers
// must check it.
const pcre2_code* copyMarkerPattern() {
    static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
        // Matches "Kick copy", "Kick (2)" and "Kick 2", but neither "copycat" nor "Kick2". Options
        // make it ignore case, use Unicode classes for \b and \d, tie $ to the very end even
        // before a final newline, and accept subjects with invalid UTF-8.
        static constexpr char pattern[] = "(\\bcopy\\b|\\(\\d+\\)$| \\d+$)";
        int error = 0;
        PCRE2_SIZE offset = 0;
        return std::unique_ptr<pcre2_code, CodeDeleter>(pcre2_compile(
            reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
            PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_INVALID_UTF, &error,
            &offset, nullptr));
    }();
    return code.get();
}

} // namespace

// Matching is case-sensitive. For other formats the result is a view of the argument's own
// characters, so it lives no longer than they do.
std::string_view DuplicateFinder::formatFamily(std::string_view format) {
    if (format == "wav" || format == "aif" || format == "aiff" || format == "caf") {
        return "pcm";
    }
    return format;
}

int DuplicateFinder::formatRank(std::string_view format) {
    if (format == "wav" || format == "aif" || format == "aiff" || format == "flac" || format == "caf") {
        return 3;
    }
    if (format == "m4a") {
        return 2;
    }
    return format == "mp3" ? 1 : 0;
}

std::vector<double> DuplicateFinder::envelope(const std::vector<std::int64_t>& peaks) {
    if (peaks.empty()) {
        return {};
    }
    std::vector<double> values;
    values.reserve(peaks.size());
    for (const std::int64_t peak : peaks) {
        // Converting before taking the absolute value avoids the overflow that negating the
        // smallest 64-bit integer would cause.
        values.push_back(std::abs(static_cast<double>(peak)));
    }
    const double largest = *std::max_element(values.begin(), values.end());
    // With a positive maximum at least one value lies above the threshold, so both searches below
    // succeed; in silence they would find nothing and the index arithmetic for last would wrap
    // around.
    if (largest > 0) {
        // Quiet means at most 5% of the loudest peak. For peaks 0, 0, 100, 50, 4, 3 the threshold
        // is 5, first is 2 and last is 6 - 1 - 2 = 3, leaving 100 and 50.
        const double threshold = 0.05 * largest;
        const auto loud = [threshold](double value) { return value > threshold; };
        const auto first =
            static_cast<std::size_t>(std::find_if(values.begin(), values.end(), loud) - values.begin());
        const auto last =
            values.size() - 1 -
            static_cast<std::size_t>(std::find_if(values.rbegin(), values.rend(), loud) - values.rbegin());
        // A single loud value gives first == last, and the waveform is then kept whole.
        if (first < last) {
            values = std::vector<double>(values.begin() + static_cast<std::ptrdiff_t>(first),
                                         values.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        }
    }
    const std::size_t n = values.size();
    std::vector<double> buckets(envelopeLength, 0.0);
    for (std::size_t d = 0; d < envelopeLength; ++d) {
        const std::size_t start = d * n / envelopeLength;
        // Each bucket takes at least one value, so inputs shorter than the envelope repeat values
        // instead of leaving gaps: with n = 4 each value fills 12 buckets. With n = 100, bucket 0
        // covers values 0 and 1, and bucket 11 covers 22 to 24.
        const std::size_t end = std::min(n, std::max(start + 1, (d + 1) * n / envelopeLength));
        for (std::size_t k = start; k < end; ++k) {
            buckets[d] = std::max(buckets[d], values[k]);
        }
    }
    const double top = *std::max_element(buckets.begin(), buckets.end());
    // Scaling to a top of 1 makes copies that differ only in volume comparable; silence stays all
    // zeros, avoiding a division by zero.
    if (top > 0) {
        for (double& bucket : buckets) {
            bucket /= top;
        }
    }
    return buckets;
}

// Slides one envelope against the other and accepts the first shift at which the mean absolute
// difference and the correlation both pass. Empty envelopes never match, because no shift leaves
// an overlap.
bool DuplicateFinder::envelopesMatch(const std::vector<double>& lhs, const std::vector<double>& rhs,
                                     int largestShift, double differenceLimit, double correlationLimit) {
    const auto n = static_cast<std::ptrdiff_t>(std::min(lhs.size(), rhs.size()));
    for (std::ptrdiff_t shift = -largestShift; shift <= largestShift; ++shift) {
        // Limits k so that both k and k + shift stay within n. For n = 48, shift 2 compares lhs
        // 0..45 with rhs 2..47, and shift -2 compares lhs 2..47 with rhs 0..45.
        const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, -shift);
        const std::ptrdiff_t to = std::min(n, n - shift);
        const std::ptrdiff_t length = to - from;
        // Overlap is n minus the size of the shift, so shifts beyond 4 are skipped even when
        // largestShift is greater.
        if (length < n - 4 || length <= 0) {
            continue;
        }
        double meanL = 0;
        double meanR = 0;
        for (std::ptrdiff_t k = from; k < to; ++k) {
            meanL += lhs[static_cast<std::size_t>(k)];
            meanR += rhs[static_cast<std::size_t>(k + shift)];
        }
        meanL /= static_cast<double>(length);
        meanR /= static_cast<double>(length);
        double cov = 0;
        double varL = 0;
        double varR = 0;
        double difference = 0;
        for (std::ptrdiff_t k = from; k < to; ++k) {
            const double l = lhs[static_cast<std::size_t>(k)];
            const double r = rhs[static_cast<std::size_t>(k + shift)];
            // These stay sums rather than averages, since the length cancels out in the
            // correlation.
            cov += (l - meanL) * (r - meanR);
            varL += (l - meanL) * (l - meanL);
            varR += (r - meanR) * (r - meanR);
            difference += std::abs(l - r);
        }
        difference /= static_cast<double>(length);
        // A nearly flat envelope has no meaningful correlation, and dividing by its variance could
        // mean dividing by zero, so there the difference alone decides.
        if (difference <= differenceLimit &&
            (varL <= 1e-6 || varR <= 1e-6 || cov / std::sqrt(varL * varR) >= correlationLimit)) {
            return true;
        }
    }
    return false;
}

// Runs from the strongest evidence to the weakest and stops at the first test that decides. Within
// a format family that is digests, class similarity, prints, then centroid and flatness, then
// envelopes; across families digests, centroid and flatness are not consulted and the limits are
// looser. Missing optional measurements skip their test.
bool DuplicateFinder::isDuplicate(const DuplicateCandidate& lhs, const DuplicateCandidate& rhs,
                                  const std::vector<double>& lhsEnvelope,
                                  const std::vector<double>& rhsEnvelope) {
    if (lhsEnvelope.empty() || lhsEnvelope.size() != rhsEnvelope.size()) {
        return false;
    }
    const std::optional<double> similarity = classSimilarity(lhs, rhs);
    const bool bothPrinted = lhs.audioPrint && rhs.audioPrint;
    if (formatFamily(lhs.format) == formatFamily(rhs.format)) {
        // Unequal digests reject the pair here even if the sounds would pass the later tests.
        if (decidedByHashes(lhs, rhs)) {
            return *lhs.contentHash == *rhs.contentHash;
        }
        if (similarity && *similarity < 0.995) {
            return false;
        }
        if (bothPrinted) {
            const Verdict verdict = printVerdict(*lhs.audioPrint, *rhs.audioPrint);
            if (verdict != Verdict::undecided) {
                return verdict == Verdict::duplicate;
            }
            return envelopesMatch(lhsEnvelope, rhsEnvelope, 2, 0.08, 0.95);
        }
        // Both centroids must be positive for the ratio to make sense. Values 1000 and 1040 give
        // 1.04 and are rejected; 1000 and 1020 go on.
        if (lhs.centroid && rhs.centroid && *lhs.centroid > 0 && *rhs.centroid > 0 &&
            std::max(*lhs.centroid, *rhs.centroid) / std::min(*lhs.centroid, *rhs.centroid) > 1.03) {
            return false;
        }
        if (lhs.flatness && rhs.flatness && std::abs(*lhs.flatness - *rhs.flatness) > 0.03) {
            return false;
        }
        return envelopesMatch(lhsEnvelope, rhsEnvelope, 2, 0.08, 0.95);
    }
    if (similarity && *similarity < 0.98) {
        return false;
    }
    if (bothPrinted) {
        const Verdict verdict = printVerdict(*lhs.audioPrint, *rhs.audioPrint);
        if (verdict != Verdict::undecided) {
            return verdict == Verdict::duplicate;
        }
    }
    return envelopesMatch(lhsEnvelope, rhsEnvelope, 4, 0.12, 0.90);
}

bool DuplicateFinder::hasCopyMarker(std::string_view baseName) {
    const pcre2_code* pattern = copyMarkerPattern();
    if (pattern == nullptr) {
        return false;
    }
    // Match data is written during matching, so each call gets its own, while the compiled pattern
    // is only read and can be shared between threads.
    const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(pattern, nullptr), &pcre2_match_data_free);
    if (!match) {
        return false;
    }
    // Negative results cover both no match and a matching error, so either counts as no marker.
    return pcre2_match(pattern, reinterpret_cast<PCRE2_SPTR>(baseName.data()), baseName.size(), 0, 0,
                       match.get(), nullptr) >= 0;
}

// Each criterion counts only when all earlier ones tie, so a wav beats a larger mp3, while wav and
// flac share a rank and go on to sample rate. The id comes last to make the order repeatable for
// otherwise equal sounds.
bool DuplicateFinder::prefersKeeper(const DuplicateCandidate& lhs, const DuplicateCandidate& rhs) {
    if (const int l = formatRank(lhs.format), r = formatRank(rhs.format); l != r) {
        return l > r;
    }
    if (lhs.sampleRate != rhs.sampleRate) {
        return lhs.sampleRate > rhs.sampleRate;
    }
    if (lhs.channels != rhs.channels) {
        return lhs.channels > rhs.channels;
    }
    if (lhs.sizeKb != rhs.sizeKb) {
        return lhs.sizeKb > rhs.sizeKb;
    }
    if (const bool l = hasCopyMarker(lhs.baseName), r = hasCopyMarker(rhs.baseName); l != r) {
        // The name without the marker wins.
        return !l;
    }
    if (const std::size_t l = searchCharacterCount(lhs.baseName), r = searchCharacterCount(rhs.baseName);
        l != r) {
        return l < r;
    }
    return lhs.id < rhs.id;
}

bool DuplicateFinder::groupOrder(const std::vector<DuplicateCandidate>& lhs,
                                 const std::vector<DuplicateCandidate>& rhs) {
    // Counts everything but the first sound, which is the one kept, so each group must already be
    // sorted by prefersKeeper. Sizes 500, 400 and 300 free 700.
    const auto freed = [](const std::vector<DuplicateCandidate>& group) {
        std::int64_t total = 0;
        for (std::size_t i = 1; i < group.size(); ++i) {
            total += group[i].sizeKb;
        }
        return total;
    };
    if (const std::int64_t l = freed(lhs), r = freed(rhs); l != r) {
        return l > r;
    }
    const std::string empty;
    const std::string& lhsFirst = lhs.empty() ? empty : lhs.front().id;
    const std::string& rhsFirst = rhs.empty() ? empty : rhs.front().id;
    return lhsFirst < rhsFirst;
}

std::vector<std::string>
DuplicateFinder::printCandidates(const std::vector<DuplicateCandidate>& candidates) const {
    const Admitted admitted = admit(candidates);
    const auto& sorted = admitted.candidates;
    std::set<std::string> ids;
    forEachNeighbour(sorted, [&](std::size_t i, std::size_t j) {
        const DuplicateCandidate& lhs = *sorted[i];
        const DuplicateCandidate& rhs = *sorted[j];
        if (decidedByHashes(lhs, rhs)) {
            return;
        }
        const bool sameFamily = formatFamily(lhs.format) == formatFamily(rhs.format);
        // These limits must match those in isDuplicate: a higher one here would withhold prints
        // from pairs that still need them, and a lower one would ask for prints that cannot change
        // the result.
        if (const std::optional<double> similarity = classSimilarity(lhs, rhs);
            similarity && *similarity < (sameFamily ? 0.995 : 0.98)) {
            return;
        }
        ids.insert(lhs.id);
        ids.insert(rhs.id);
    });
    return {ids.begin(), ids.end()};
}

std::vector<std::vector<DuplicateCandidate>>
DuplicateFinder::groups(const std::vector<DuplicateCandidate>& candidates) const {
    const Admitted admitted = admit(candidates);
    const auto& sorted = admitted.candidates;
    const std::size_t n = sorted.size();
    // Parallel to sorted: envelopes[i] belongs to sorted[i].
    std::vector<std::vector<double>> envelopes;
    envelopes.reserve(n);
    for (const DuplicateCandidate* candidate : sorted) {
        envelopes.push_back(envelope(candidate->peaks));
    }

    std::vector<Pair> pairs;
    std::unordered_set<std::uint64_t> matching;
    // Gives each unordered pair a unique number, since both positions are below n: with n = 10,
    // positions 3 and 7 give 37 in either order.
    const auto key = [n](std::size_t x, std::size_t y) {
        return static_cast<std::uint64_t>(std::min(x, y)) * n + std::max(x, y);
    };
    forEachNeighbour(sorted, [&](std::size_t i, std::size_t j) {
        const DuplicateCandidate& lhs = *sorted[i];
        const DuplicateCandidate& rhs = *sorted[j];
        if (!isDuplicate(lhs, rhs, envelopes[i], envelopes[j])) {
            return;
        }
        // Without two fingerprints a pair scores 1.0, as if its classes agreed fully.
        double score = classSimilarity(lhs, rhs).value_or(1.0);
        if (!lhs.fingerprint || !rhs.fingerprint) {
            score = 1.0;
        }
        // A shared name can change which pair joins first, but never whether a pair matches:
        // similarity 0.98 rises to 1.03 and passes an unnamed pair at 1.0.
        if (!lhs.baseName.empty() && lhs.baseName == rhs.baseName) {
            score += 0.05;
        }
        pairs.push_back(Pair{i, j, score});
        matching.insert(key(i, j));
    });
    // Strongest pairs are linked first, because earlier joins can block later ones. Falling back
    // to positions keeps equal scores in a repeatable order.
    std::sort(pairs.begin(), pairs.end(), [](const Pair& lhs, const Pair& rhs) {
        if (lhs.score != rhs.score) {
            return lhs.score > rhs.score;
        }
        return lhs.a != rhs.a ? lhs.a < rhs.a : lhs.b < rhs.b;
    });

    // Complete linkage: a sound joins a group only when it matched every sound already in it.
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> groupOf(n, none);
    std::vector<std::vector<std::size_t>> members;
    const auto matchesAll = [&](std::size_t position, const std::vector<std::size_t>& group) {
        return std::all_of(group.begin(), group.end(),
                           [&](std::size_t other) { return matching.contains(key(position, other)); });
    };
    // Say A matches B and B matches C, but A does not match C. If A and B pair up first, C is
    // refused because it fails against A, so no group links sounds merely through a common
    // neighbour.
    for (const Pair& pair : pairs) {
        const std::size_t ga = groupOf[pair.a];
        const std::size_t gb = groupOf[pair.b];
        if (ga != none && gb != none) {
            if (ga == gb) {
                continue;
            }
            // Two groups merge only if every cross pair matched; otherwise both stay as they are.
            const bool complete = std::all_of(members[gb].begin(), members[gb].end(), [&](std::size_t other) {
                return matchesAll(other, members[ga]);
            });
            if (complete) {
                for (const std::size_t moved : members[gb]) {
                    groupOf[moved] = ga;
                }
                members[ga].insert(members[ga].end(), members[gb].begin(), members[gb].end());
                // Emptied rather than erased, because groupOf stores indexes into members and
                // erasing would shift the later ones.
                members[gb].clear();
            }
        } else if (ga != none) {
            if (matchesAll(pair.b, members[ga])) {
                groupOf[pair.b] = ga;
                members[ga].push_back(pair.b);
            }
        } else if (gb != none) {
            if (matchesAll(pair.a, members[gb])) {
                groupOf[pair.a] = gb;
                members[gb].push_back(pair.a);
            }
        } else {
            // The index is taken before the push, so it is that of the new group.
            groupOf[pair.a] = groupOf[pair.b] = members.size();
            members.push_back({pair.a, pair.b});
        }
    }

    std::vector<std::vector<DuplicateCandidate>> result;
    for (const std::vector<std::size_t>& group : members) {
        // Skips groups emptied by a merge.
        if (group.size() < 2) {
            continue;
        }
        std::vector<DuplicateCandidate> sounds;
        sounds.reserve(group.size());
        for (const std::size_t position : group) {
            // Copies the candidate, so the result does not depend on the caller's vector.
            sounds.push_back(*sorted[position]);
        }
        // Has to come before the final sort, which treats each group's first sound as the keeper.
        std::sort(sounds.begin(), sounds.end(), &DuplicateFinder::prefersKeeper);
        result.push_back(std::move(sounds));
    }
    std::sort(result.begin(), result.end(), &DuplicateFinder::groupOrder);
    return result;
}

} // namespace zav
