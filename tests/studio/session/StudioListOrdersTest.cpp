/*
 * Checks the small pure routines around export and session lists: folding and scaling rendered
 * audio, matching stored keys to layers, ordering lists, and filtering remembered entries. The
 * sorts must be stable and must put entries without a usable date last. The filters take either
 * the layers that went or the marker times that stayed, so an empty list means opposite things to
 * them.
 */
#include "composition/model/StudioKey.h"
#include "studio/session/StudioListOrders.h"
#include "studio/session/StudioSignalRoutines.h"

#include <gtest/gtest.h>

#include <cmath>

#include <map>
#include <string>
#include <vector>

namespace zav {
namespace {

StudioRenderer::Output studioTestRender(std::vector<float> left, std::vector<float> right) {
    StudioRenderer::Output output;
    output.left = std::move(left);
    output.right = std::move(right);
    // The body differs from every channel length used here, so a result that recomputed it from
    // the samples would show.
    output.body = 7;
    return output;
}

TEST(StudioSignalHelpers, monoAndNormaliseFollowTheExportOptions) {
    // Each mono frame is the mean of the two channels, so a full sample on one side alone becomes
    // 0.5.
    EXPECT_EQ(averageToMono(std::vector<float>{1, 0}, std::vector<float>{0, 1}, 0), (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(averageToMono(std::vector<float>{1, 0}, std::vector<float>{0, 1}, 1), (std::vector<float>{0.5f}));

    // The loudest sample of either channel is 0.5 and is brought to 0.8912509, which is -1 dB. The
    // resulting gain of 1.7825018 applies to both channels, so the stereo balance and the signs
    // survive.
    const auto louder = applyExportOptions(studioTestRender({-0.5f, 0.25f}, {0.1f, 0}), false, true);
    EXPECT_FLOAT_EQ(louder.left[0], -0.8912509f);
    EXPECT_FLOAT_EQ(louder.left[1], 0.25f * 1.7825018f);
    EXPECT_FLOAT_EQ(louder.right[0], 0.1f * 1.7825018f);
    EXPECT_EQ(louder.body, 7) << "the body passes through";

    // Folding gives (0.00005 - 0.00003) / 2 = 0.00001. Scaling such a peak to -1 dB would only
    // blow up noise.
    const auto quiet = applyExportOptions(studioTestRender({0.00005f}, {-0.00003f}), true, true);
    EXPECT_FLOAT_EQ(quiet.left[0], 0.00001f) << "near-silence is folded but not scaled";

    // The fold comes before the scaling: the mean is 0.4 and is then raised to the target. Scaling
    // by the peak of 0.6 first would leave the folded result at about 0.594.
    const auto both = applyExportOptions(studioTestRender({0.2f}, {0.6f}), true, true);
    EXPECT_FLOAT_EQ(both.left[0], 0.8912509f);
    EXPECT_FLOAT_EQ(both.right[0], 0.8912509f);

    const auto uneven = applyExportOptions(studioTestRender({0.2f, 0.4f, 1}, {0.6f}), true, false);
    EXPECT_EQ(uneven.left.size(), 1u) << "mono covers the shorter channel";
    EXPECT_EQ(uneven.left, uneven.right);
    // Without samples there is no peak to divide by, and the result stays empty.
    EXPECT_TRUE(applyExportOptions(studioTestRender({}, {}), true, true).left.empty());
}

TEST(StudioSignalHelpers, layerKeysAreMatchedByExactPrefix) {
    const std::string id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    const std::string key = id + "Smaller ↔ Bigger";
    EXPECT_FALSE(keyBelongsToNoLayer(key, {id}));
    // The match is case-sensitive: the same id in lower case does not claim the key.
    EXPECT_TRUE(keyBelongsToNoLayer(key, {"0f8fad5b-d9cb-469f-a165-70867728950e"}));
    EXPECT_TRUE(keyBelongsToNoLayer(key, {}));
    EXPECT_FALSE(keyBelongsToNoLayer(key, {"other", id}));
}

TEST(StudioListOrders, newestFirstIsStable) {
    std::vector<StudioMix> drafts(4);
    const double dates[] = {10, 30, 30, 20};
    for (std::size_t i = 0; i < drafts.size(); ++i) {
        drafts[i].name = "D" + std::to_string(i);
        drafts[i].modified = StudioDate{dates[i]};
    }
    sortDraftsNewestFirst(drafts);
    std::vector<std::string> names;
    for (const StudioMix& mix : drafts) {
        names.push_back(mix.name);
    }
    // D1 and D2 share the date 30 and keep the order they came in.
    EXPECT_EQ(names, (std::vector<std::string>{"D1", "D2", "D3", "D0"}));

    // A date that is not a number goes last, wherever it stood.
    drafts.insert(drafts.begin(), StudioMix{});
    drafts.front().name = "undated";
    drafts.front().modified = StudioDate{std::nan("")};
    sortDraftsNewestFirst(drafts);
    EXPECT_EQ(drafts.back().name, "undated");
    EXPECT_EQ(drafts.front().name, "D1");

    std::vector<StudioRecovered> kept(3);
    kept[0].closed = StudioDate{5};
    kept[1].closed = StudioDate{9};
    kept[2].closed = StudioDate{5};
    kept[0].mix.name = "first";
    kept[2].mix.name = "second";
    sortRecoveredNewestFirst(kept);
    EXPECT_EQ(kept[0].closed, StudioDate{9});
    // The two entries closed at 5 stay in their original order behind the newer one.
    EXPECT_EQ(kept[1].mix.name, "first");
    EXPECT_EQ(kept[2].mix.name, "second");

    std::vector<StudioKey> keys{{0.5, 1}, {0.25, 0}, {0.5, 2}};
    // Keys run the other way, earliest first, and the two at 0.5 keep their order because it
    // decides which of them comes first on the curve.
    sortKeysByTime(keys);
    EXPECT_EQ(keys[0].t, 0.25);
    EXPECT_EQ(keys[1].v, 1);
    EXPECT_EQ(keys[2].v, 2);
}

TEST(StudioListOrders, recordingsReadEachDateOnceAndUndatedOnesGoLast) {
    using Time = std::filesystem::file_time_type;
    std::map<std::string, std::optional<Time>> dates{
        {"a.wav", Time(std::chrono::seconds(100))}, {"b.wav", std::nullopt}, {"c.wav", Time(std::chrono::seconds(300))},
        {"d.wav", std::nullopt},                   {"e.wav", Time(std::chrono::seconds(100))}};
    std::map<std::string, int> reads;
    // Each file's date is asked for once: a date read again mid-sort could differ and break the sort.
    const StudioFileDate date = [&](const std::filesystem::path& file) {
        ++reads[file.string()];
        // A path that is not in the table throws here, so the sort cannot ask for unknown files
        // unnoticed.
        return dates.at(file.string());
    };
    std::vector<std::filesystem::path> files{"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"};
    sortRecordingsNewestFirst(files, date);
    // a and e tie at 100 seconds and b and d have no date; both pairs keep their input order.
    EXPECT_EQ(files, (std::vector<std::filesystem::path>{"c.wav", "a.wav", "e.wav", "b.wav", "d.wav"}));
    for (const auto& [file, count] : reads) {
        EXPECT_EQ(count, 1) << file;
    }

    // The real reader: a missing file counts as the distant past.
    EXPECT_FALSE(studioFileModificationDate("/nonexistent/zav-recording.wav"));
}

TEST(StudioListOrders, keepFiltersTrimRemovedLayersAndMovedMarkers) {
    const std::string gone = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    const std::string kept = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";
    StudioMacroPositions positions;
    positions[gone + "Smaller ↔ Bigger"] = {0.8, {}};
    // The rest of the key need not be a known macro name; starting with the id of a removed layer
    // is enough to drop it.
    positions[gone + "anything at all"] = {0.2, {}};
    positions[kept + "Smaller ↔ Bigger"] = {0.3, {}};
    const StudioMacroPositions trimmed = keepMacroPositions(positions, {gone});
    ASSERT_EQ(trimmed.size(), 1u);
    EXPECT_TRUE(trimmed.contains(kept + "Smaller ↔ Bigger"));
    // The second argument lists the removed layers, so an empty list keeps everything.
    EXPECT_EQ(keepMacroPositions(positions, {}).size(), 3u);

    std::map<std::string, StudioMarker> notes;
    notes["1.000"].name = "Door";
    notes["2.500"].name = "Gone";
    // Times are compared as text with three decimals: 1.0001 writes 1.000 and keeps Door, 3.0
    // matches no note, and 2.500 is no longer among the times, so its note goes.
    const auto moved = keepMarkerNotes(notes, {1.0001, 3.0});
    ASSERT_EQ(moved.size(), 1u) << "1.0004 s and 1.0001 s both write 1.000";
    EXPECT_EQ(moved.at("1.000").name, "Door");
    // Here the list holds the times that remain, so an empty one drops every note.
    EXPECT_TRUE(keepMarkerNotes(notes, {}).empty());
}

} // namespace
} // namespace zav
