/*
 * Feeds hand-made candidates to the duplicate finder and checks the groups, the keeper put first
 * in each, and the sounds for which an audio print is worth computing. The tests follow the order
 * in which evidence counts: unusable lengths drop out, content hashes decide where they apply,
 * then measurements, class labels and audio prints, with envelopes of the peaks as the last
 * resort. No audio is read. The helpers vary one property at a time, so a changed result points to
 * one rule.
 */
#include "maintenance/DuplicateFinder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace zav {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A decaying hit with a little noise, `length` peaks of 0 to 100.
std::vector<std::int64_t> hitPeaks(std::size_t length = 120, unsigned seed = 1, double decay = 30.0) {
    // A fixed seed makes the peaks repeatable. Another seed changes only the slight noise, whereas
    // another decay changes the shape of the envelope.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-2.0, 2.0);
    std::vector<std::int64_t> peaks;
    for (std::size_t i = 0; i < length; ++i) {
        // With a decay of 30, value 0 is about 108 and value 30 about 45, sinking towards 8 later
        // on. The start lies above 100, which is why the next line clamps.
        const double value = 100.0 * std::exp(-static_cast<double>(i) / decay) + 8.0 + jitter(random);
        peaks.push_back(std::clamp<std::int64_t>(std::llround(value), 0, 100));
    }
    return peaks;
}

DuplicateCandidate sound(std::string id, std::string format, std::int64_t sizeKb, double duration,
                         std::vector<std::int64_t> peaks = hitPeaks()) {
    DuplicateCandidate candidate;
    // The id must be copied before it is moved from in the next line; the other way round the base
    // name would get a moved-from string.
    candidate.baseName = id;
    candidate.id = std::move(id);
    candidate.format = std::move(format);
    candidate.sizeKb = sizeKb;
    candidate.duration = duration;
    // Rate and channels are the same for all candidates, and hash, fingerprint and print stay
    // unset. A test adds only the evidence it is about.
    candidate.sampleRate = 48000;
    candidate.channels = 2;
    candidate.peaks = std::move(peaks);
    return candidate;
}

std::vector<std::vector<std::string>> ids(const std::vector<std::vector<DuplicateCandidate>>& groups) {
    std::vector<std::vector<std::string>> result;
    for (const auto& group : groups) {
        // The reference is used only until the next emplace_back, which may move the vector's
        // elements.
        std::vector<std::string>& names = result.emplace_back();
        for (const DuplicateCandidate& candidate : group) {
            names.push_back(candidate.id);
        }
    }
    return result;
}

SoundClasses classes(std::vector<std::pair<std::uint16_t, std::uint16_t>> entries) {
    SoundClasses result;
    for (const auto& [index, confidence] : entries) {
        // The class index goes into the upper 16 bits and the confidence into the lower 16: {1,
        // 141} becomes 65536 + 141 = 65677.
        result.packed.push_back(static_cast<std::uint32_t>(index) << 16 | confidence);
    }
    return result;
}

// Values from 128 to 255, one for each band in each frame. The same seed gives an identical print,
// and two seeds give prints that have nothing to do with each other.
AudioPrint noisePrint(unsigned seed, std::size_t frames = 200) {
    std::mt19937 random(seed);
    AudioPrint print;
    for (std::size_t i = 0; i < frames * AudioPrint::kBands; ++i) {
        print.values.push_back(static_cast<std::uint8_t>(128 + random() % 128));
    }
    return print;
}

const DuplicateFinder finder;

TEST(DuplicateFinder, tooShortTooFewPeaksAndUnmeasurableLengthsAreNeverGrouped) {
    std::vector<DuplicateCandidate> candidates;
    // Each pair is a duration and a number of peaks. The first three and the last have an unusable
    // length, the other two too few peaks.
    const std::vector<std::pair<double, std::size_t>> unusable = {
        {0.02, 120}, {0.0, 120}, {std::numeric_limits<double>::quiet_NaN(), 120},
        {1.0, 3},    {1.0, 1},   {-1.0, 120}};
    for (std::size_t i = 0; i < unusable.size(); ++i) {
        for (const char* copy : {"a", "b"}) {
            DuplicateCandidate candidate = sound("u" + std::to_string(i) + copy, "wav", 100,
                                                 unusable[i].first, hitPeaks(unusable[i].second));
            // An equal hash is the strongest evidence there is, so an empty result shows that
            // unusable candidates are dropped before hashes are compared.
            candidate.contentHash = "same";
            candidates.push_back(candidate);
        }
    }
    EXPECT_THAT(finder.groups(candidates), IsEmpty());
    EXPECT_THAT(finder.printCandidates(candidates), IsEmpty());
    EXPECT_THAT(finder.groups({}), IsEmpty());
    EXPECT_THAT(finder.groups({sound("alone", "wav", 1, 1.0)}), IsEmpty());
}

TEST(DuplicateFinder, contentHashesDecideFilesOfOneFamilySizeAndLength) {
    DuplicateCandidate a = sound("kick", "wav", 300, 1.0, hitPeaks(120, 1));
    // Name and envelope are made to differ clearly, while size and family agree and the lengths
    // are 3 ms apart. Only the hash can join these two.
    DuplicateCandidate b = sound("totally different name", "aif", 300, 1.003, hitPeaks(120, 9, 5.0));
    a.contentHash = b.contentHash = std::string(64, 'a');
    EXPECT_THAT(ids(finder.groups({a, b})), ElementsAre(ElementsAre("kick", "totally different name")));
    EXPECT_THAT(finder.printCandidates({a, b}), IsEmpty()) << "the hashes decide, no print needed";

    // Equal-sounding files of one family, size and length with other bytes are not duplicates.
    DuplicateCandidate c = sound("kick", "wav", 300, 1.0);
    DuplicateCandidate d = sound("kick copy", "wav", 300, 1.001);
    c.contentHash = std::string(64, 'c');
    // Both sounds use the same default peaks, so the envelopes would join them. The differing
    // hashes have to win.
    d.contentHash = std::string(64, 'd');
    EXPECT_THAT(finder.groups({c, d}), IsEmpty());
}

TEST(DuplicateFinder, measurementsRuleOutPairsOfOneFamilyButNotAcrossFamilies) {
    struct Case {
        const char* what;
        const char* otherFormat;
        double otherCentroid;
        double otherFlatness;
        bool duplicate;
    };
    // Compared with centroid 1000 and flatness 0.20, a difference of 2 % and 0.01 still passes.
    // The next two rows each push a single value too far, and the last pushes both but in another
    // family.
    const Case cases[] = {
        {"same family, alike", "aiff", 1020, 0.21, true},
        {"same family, centroid 5% off", "aiff", 1050, 0.20, false},
        {"same family, flatness 0.05 off", "aiff", 1000, 0.25, false},
        {"other family, centroid ignored", "mp3", 1500, 0.60, true},
    };
    for (const Case& c : cases) {
        DuplicateCandidate a = sound("boom", "wav", 400, 2.0);
        // Without hashes, and with envelopes that differ only by noise, the measurements alone can
        // part the pair.
        DuplicateCandidate b = sound("boom2", c.otherFormat, 120, 2.01, hitPeaks(120, 2));
        a.centroid = 1000;
        a.flatness = 0.2;
        b.centroid = c.otherCentroid;
        b.flatness = c.otherFlatness;
        EXPECT_EQ(finder.groups({a, b}).size(), c.duplicate ? 1u : 0u) << c.what;
    }
}

TEST(DuplicateFinder, classSimilarityLimitsAreStricterWithinAFamily) {
    // Cosine similarity 0.99 between the two label sets.
    const SoundClasses left = classes({{0, 1000}});
    // Worked out: the product is 1000 × 990, the lengths are 1000 and √(990² + 141²) ≈ 1000, so
    // the cosine is 0.99.
    const SoundClasses right = classes({{0, 990}, {1, 141}});
    ASSERT_NEAR(SoundClasses::similarity(left, right), 0.99, 0.001);

    DuplicateCandidate wav = sound("a", "wav", 400, 2.0);
    DuplicateCandidate mp3 = sound("b", "mp3", 100, 2.0, hitPeaks(120, 3));
    DuplicateCandidate aiff = sound("c", "aiff", 400, 2.0, hitPeaks(120, 4));
    wav.fingerprint = left;
    mp3.fingerprint = right;
    aiff.fingerprint = right;
    // The same 0.99 is enough between wav and mp3 but not between wav and aiff. A pair ruled out
    // this way does not ask for a print either.
    EXPECT_THAT(ids(finder.groups({wav, mp3})), ElementsAre(ElementsAre("a", "b")));
    EXPECT_THAT(finder.groups({wav, aiff}), IsEmpty());
    EXPECT_THAT(finder.printCandidates({wav, aiff}), IsEmpty());

    // Unless the content hashes decide first.
    DuplicateCandidate same = aiff;
    // Size and length must agree for the hashes to be consulted, so the size is set to match along
    // with the hash.
    same.sizeKb = wav.sizeKb;
    same.contentHash = wav.contentHash = std::string(64, 'e');
    EXPECT_EQ(finder.groups({wav, same}).size(), 1u);
}

TEST(DuplicateFinder, audioPrintsOverruleEnvelopesWhenTheyAreClear) {
    DuplicateCandidate wav = sound("a", "wav", 400, 2.0, hitPeaks(120, 1, 30.0));
    DuplicateCandidate mp3 = sound("b", "mp3", 100, 2.0, hitPeaks(120, 2, 3.0)); // envelopes disagree
    // Sets the starting point: without prints the decays of 30 and 3 keep the two apart, so the
    // group found below is due to the prints alone.
    ASSERT_THAT(finder.groups({wav, mp3}), IsEmpty());

    wav.audioPrint = mp3.audioPrint = noisePrint(7);
    EXPECT_EQ(finder.groups({wav, mp3}).size(), 1u) << "identical prints make a duplicate across families";

    DuplicateCandidate alike = sound("c", "wav", 400, 2.0, hitPeaks(120, 5, 30.0));
    DuplicateCandidate twin = sound("d", "wav", 380, 2.0, hitPeaks(120, 6, 30.0));
    // The reverse starting point: these two are joined by their envelopes, so losing the group
    // afterwards is the work of the prints.
    ASSERT_EQ(finder.groups({alike, twin}).size(), 1u);
    alike.audioPrint = noisePrint(1);
    twin.audioPrint = noisePrint(2);
    EXPECT_THAT(finder.groups({alike, twin}), IsEmpty())
        << "unrelated prints part sounds the envelopes would join";

    // One print is now empty and the other is not. The finder must not fall back on the envelopes,
    // which would join the pair.
    alike.audioPrint = AudioPrint{};
    EXPECT_THAT(finder.groups({alike, twin}), IsEmpty()) << "a comparison that gives nothing is no duplicate";
}

TEST(DuplicateFinder, onlyDurationNeighboursArePairedAndPrinted) {
    // 0.08 s or 3 % of the shorter length, whichever is larger.
    const std::vector<DuplicateCandidate> candidates = {
        sound("a", "wav", 10, 1.00),  sound("b", "wav", 11, 1.07),   sound("c", "wav", 12, 1.20),
        sound("d", "wav", 100, 10.0), sound("e", "wav", 101, 10.29), sound("f", "wav", 102, 10.70)};
    // Near 1 s the 0.08 applies: 1.00 and 1.07 pair, 1.07 and 1.20 do not. At 10 s the 3 % gives
    // 0.30: 10.00 and 10.29 pair, while 10.70 is 0.41 further on. The larger files lead inside
    // each group, and the group that frees more comes first.
    EXPECT_THAT(ids(finder.groups(candidates)), ElementsAre(ElementsAre("e", "d"), ElementsAre("b", "a")));
    EXPECT_THAT(finder.printCandidates(candidates), ElementsAre("a", "b", "d", "e"));
}

TEST(DuplicateFinder, completeLinkageNeverJoinsSoundsThatDoNotAllMatch) {
    // A matches B and B matches C, but A and C differ by more than the close limit.
    std::vector<std::int64_t> base;
    for (int k = 0; k < 48; ++k) {
        // The first value is fixed at 100 and the rest lie between 20 and 80, so even with 12
        // added the first remains the peak.
        base.push_back(k == 0 ? 100 : 50 + std::llround(30 * std::sin(k / 5.0)));
    }
    const auto offset = [&](int by) {
        std::vector<std::int64_t> peaks = base;
        // Starting at 1 leaves the peak at 100. All three envelopes are then scaled alike, and an
        // offset of 6 becomes a difference of 0.06, one of 12 a difference of 0.12.
        for (std::size_t k = 1; k < peaks.size(); ++k) {
            peaks[k] += by;
        }
        return peaks;
    };
    const std::vector<DuplicateCandidate> candidates = {sound("a", "wav", 10, 1.0, offset(0)),
                                                        sound("b", "wav", 11, 1.0, offset(6)),
                                                        sound("c", "wav", 12, 1.0, offset(12))};
    const std::vector<double> a = DuplicateFinder::envelope(candidates[0].peaks);
    const std::vector<double> b = DuplicateFinder::envelope(candidates[1].peaks);
    const std::vector<double> c = DuplicateFinder::envelope(candidates[2].peaks);
    ASSERT_TRUE(DuplicateFinder::isDuplicate(candidates[0], candidates[1], a, b));
    ASSERT_TRUE(DuplicateFinder::isDuplicate(candidates[1], candidates[2], b, c));
    ASSERT_FALSE(DuplicateFinder::isDuplicate(candidates[0], candidates[2], a, c));

    const auto groups = finder.groups(candidates);
    ASSERT_EQ(groups.size(), 1u);
    // Either neighbouring pair would be right, so only the size is checked. Joining along the
    // chain would have given three.
    EXPECT_EQ(groups[0].size(), 2u);
}

TEST(DuplicateFinder, envelopesCutQuietEndsResampleTo48AndPeakAtOne) {
    // The quiet 0, 2 and 3, 0 at the ends are cut, which leaves 50, 100 and 25. Each covers 16 of
    // the 48 places and is divided by the peak of 100.
    const std::vector<double> envelope = DuplicateFinder::envelope({0, 2, 50, 100, 25, 3, 0});
    ASSERT_EQ(envelope.size(), 48u);
    for (std::size_t d = 0; d < 48; ++d) {
        const double expected = d < 16 ? 0.5 : d < 32 ? 1.0 : 0.25;
        EXPECT_DOUBLE_EQ(envelope[d], expected) << d;
    }
    EXPECT_THAT(DuplicateFinder::envelope({}), IsEmpty());
    // Silence has a peak of zero, and dividing by it must not happen; the values stay 0.
    EXPECT_THAT(DuplicateFinder::envelope({0, 0, 0, 0}), ::testing::Each(0.0));
    // Negative peaks count by their size; 96 values fold two by two.
    std::vector<std::int64_t> many(96, 10);
    // The last place covers the values 10 and -40. The larger size of the two is kept, so the peak
    // is 40 and the first place is 10 / 40 = 0.25; averaging would give 0.4.
    many[95] = -40;
    const std::vector<double> folded = DuplicateFinder::envelope(many);
    EXPECT_DOUBLE_EQ(folded[47], 1.0);
    EXPECT_DOUBLE_EQ(folded[0], 0.25);
}

TEST(DuplicateFinder, aFlatEnvelopeCorrelatesWithAnyEnvelopeCloseEnough) {
    // A constant envelope has no variance, so a correlation with it would divide by zero.
    // Closeness decides instead: 0.06 off in every second place passes, 0.2 off throughout does
    // not.
    const std::vector<double> flat(48, 1.0);
    std::vector<double> wobbly(48, 1.0);
    for (std::size_t k = 0; k < 48; k += 2) {
        wobbly[k] = 0.94;
    }
    EXPECT_TRUE(DuplicateFinder::envelopesMatch(flat, wobbly, 2, 0.08, 0.95));
    std::vector<double> far(48, 0.8);
    EXPECT_FALSE(DuplicateFinder::envelopesMatch(flat, far, 2, 0.08, 0.95));
}

TEST(DuplicateFinder, theKeeperIsTheBestFormatRateChannelsSizeThenTheUnmarkedShortestName) {
    // Candidates made here agree in size, rate and channels, so only format and name can decide
    // until a test changes something.
    const auto named = [](std::string baseName, std::string format = "wav") {
        DuplicateCandidate candidate = sound(baseName + "." + format, format, 100, 1.0);
        candidate.baseName = std::move(baseName);
        return candidate;
    };
    EXPECT_TRUE(DuplicateFinder::prefersKeeper(named("boom", "wav"), named("boom", "mp3")));
    EXPECT_TRUE(DuplicateFinder::prefersKeeper(named("boom", "flac"), named("boom", "m4a")));
    EXPECT_TRUE(DuplicateFinder::prefersKeeper(named("boom", "m4a"), named("boom", "mp3")));
    EXPECT_TRUE(DuplicateFinder::prefersKeeper(named("boom", "mp3"), named("boom", "opus")));

    DuplicateCandidate richer = named("z"), poorer = named("a");
    richer.sampleRate = 96000;
    EXPECT_TRUE(DuplicateFinder::prefersKeeper(richer, poorer));
    // Starts afresh each time, so that channels, and later size, are tested without the advantage
    // from the step before.
    richer = named("z");
    richer.channels = 6;
    EXPECT_TRUE(DuplicateFinder::prefersKeeper(richer, poorer));
    richer = named("z");
    richer.sizeKb = 101;
    EXPECT_TRUE(DuplicateFinder::prefersKeeper(richer, poorer));

    for (const char* marked : {"door slam copy", "Door Slam (2)", "door slam 2", "COPY of door"}) {
        EXPECT_TRUE(DuplicateFinder::hasCopyMarker(marked)) << marked;
        // The unmarked name is the longer one on purpose: a missing copy marker must weigh more
        // than a short name.
        EXPECT_TRUE(DuplicateFinder::prefersKeeper(named("door slam long unmarked name"), named(marked)))
            << marked;
    }
    // A marker must be a whole word or a number standing alone at the end. "copycat" and "take2"
    // are single words, "(2)" stands at the start, and "2b" is no number.
    for (const char* plain : {"door slam", "copycat", "take2", "(2) intro", "door slam 2b"}) {
        EXPECT_FALSE(DuplicateFinder::hasCopyMarker(plain)) << plain;
    }
    EXPECT_TRUE(DuplicateFinder::prefersKeeper(named("door slam copy"), named("door slam copy 2")));
    // "éé" has two characters but four bytes in UTF-8, so counting bytes would prefer "eee".
    EXPECT_TRUE(DuplicateFinder::prefersKeeper(named("éé"), named("eee"))) << "length in characters";
    // Equal candidates are not preferred to each other, as sorting with this comparison requires.
    EXPECT_FALSE(DuplicateFinder::prefersKeeper(named("same"), named("same")));
}

TEST(DuplicateFinder, groupsAreOrderedBySpaceFreedAndKeepersComeFirst) {
    std::vector<DuplicateCandidate> candidates;
    for (const auto& [id, format, size, duration] :
         std::vector<std::tuple<std::string, std::string, int, double>>{{"small copy", "mp3", 10, 1.0},
                                                                        {"small", "wav", 100, 1.0},
                                                                        {"big", "wav", 900, 5.0},
                                                                        {"big copy", "wav", 900, 5.0},
                                                                        {"big (2)", "wav", 900, 5.0}}) {
        DuplicateCandidate candidate = sound(id, format, size, duration);
        // The three big files share the hash "wav900" and are joined by it. "mp310" and "wav100"
        // differ, but hashes do not decide between files of different families and sizes.
        candidate.contentHash = format + std::to_string(size);
        candidates.push_back(candidate);
    }
    // The mp3 and wav differ in family, so the loose envelope match joins them.
    EXPECT_THAT(ids(finder.groups(candidates)),
                ElementsAre(ElementsAre("big", "big (2)", "big copy"), ElementsAre("small", "small copy")));
    // Ready-made groups: the first holds 5 and 50 KB, the second 5 and 40, so the first frees
    // more. Once the sizes are equal, "a" comes before "x".
    std::vector<DuplicateCandidate> bigger = {sound("x", "wav", 5, 1.0), sound("y", "wav", 50, 1.0)};
    std::vector<DuplicateCandidate> smaller = {sound("a", "wav", 5, 1.0), sound("b", "wav", 40, 1.0)};
    EXPECT_TRUE(DuplicateFinder::groupOrder(bigger, smaller));
    EXPECT_FALSE(DuplicateFinder::groupOrder(smaller, bigger));
    smaller[1].sizeKb = 50;
    EXPECT_TRUE(DuplicateFinder::groupOrder(smaller, bigger)) << "equal totals: the smaller first id";
}

} // namespace
} // namespace zav
