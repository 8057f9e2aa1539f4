/*
 * Exercises the ways sound enters or leaves a studio session besides direct editing: adding
 * catalogue kinds as layers, opening them as new sounds, listing and previewing recordings, and
 * exporting a kind to WAV. The tests drive the session through SourcesHarness and read back its
 * mix, its recorded commits and render requests, and the notices posted to the activity. Peaks and
 * exports are read only after the harness is drained, and the end of a preview also needs the
 * harness queue's clock to be advanced. Kinds are picked from the catalogue by shape, not by name,
 * so the expected values are built from the kind that was found.
 */
#include "StudioSessionTestSupport.h"

#include "TestSounds.h"
#include "composition/model/StudioKind.h"
#include "composition/model/StudioLimits.h"
#include "studio/session/StudioRecordingsList.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

namespace zav {
namespace {

using namespace studio_session_test;
using Kind = StudioChange::Kind;

// A sound of `count` plain layers, made the open sound without renders.
StudioMix namedLayersSound(std::size_t count) {
    // A new sound brings its own layers, so they are cleared first: the result holds exactly
    // `count` layers, and a count of 0 gives an empty sound.
    StudioMix mix = StudioDocument::newSoundMix();
    mix.layers.clear();
    for (std::size_t i = 0; i < count; ++i) {
        StudioLayer layer;
        layer.sound.name = "L" + std::to_string(i);
        mix.layers.push_back(layer);
    }
    return mix;
}

// The first catalogue entry with at least `layers` recipe layers.
const StudioKind& recipeKind(std::size_t layers, bool withHit = false) {
    // The result is a reference into what all() hands out, so it relies on that collection living
    // on after the loop. With `withHit`, kinds without a hit are passed over, which lets a caller
    // dereference `hit` unchecked.
    for (const StudioKind& kind : StudioKind::all()) {
        if (kind.recipe && kind.recipe->size() >= layers && (!withHit || kind.hit)) {
            return kind;
        }
    }
    // Throwing makes the calling test fail at once, instead of letting it go on with a kind that
    // has no recipe to dereference.
    throw std::logic_error("the catalogue holds no such kind");
}

struct SourcesHarness : SessionHarness {
    // The recorders are cleared after the replacement, so the counts a test reads later cover its
    // own actions and not the setup.
    void open(std::size_t layers) {
        session.replaceMix(namedLayersSound(layers));
        session.commits.clear();
        session.renderRequests.clear();
        changes.clear();
    }
    // In each pair the flag is true for the failed exports below and false for the layer cap and
    // the finished exports.
    std::vector<std::pair<std::string, bool>> notices() const { return postedNotices(activity); }
};

// ---- Adding kinds at a time

TEST(StudioSessionSources, theLayerCapRefusesOrTrimsWithItsNotices) {
    // One block adds one layer, while the recipe needs at least three so that two free places must
    // cut it short.
    const StudioKind& block = StudioKind::blocks().front();
    const StudioKind& recipe = recipeKind(3);
    const std::string count = std::to_string(recipe.recipe->size());
    struct Case {
        std::size_t layers;
        std::string kindID;
        std::size_t added;
        std::vector<std::pair<std::string, bool>> notices;
    };
    // With the cap at 256, as the notices spell it, the rows work out as 255 + 1 = 256, which just
    // fits; 256 + 0, refused; 254 + 2, where a recipe of three or more is trimmed; and an unknown
    // id, which adds nothing and says nothing.
    const std::vector<Case> cases{
        {kStudioMaxLayers - 1, block.id, 1, {}},
        {kStudioMaxLayers, block.id, 0,
         {{"A Studio sound holds up to 256 layers. Remove one to add another.", false}}},
        {kStudioMaxLayers - 2, recipe.id, 2,
         {{"Added the first 2 of " + recipe.name + "'s " + count + " layers: a Studio sound holds up to 256.",
           false}}},
        {3, "no-such-kind", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kindID + " on " + std::to_string(c.layers));
        // A new harness per row keeps notices, commits and render requests from carrying over into
        // the next one.
        SourcesHarness h;
        h.open(c.layers);
        EXPECT_EQ(h.session.addBlockLayer(c.kindID, 0), c.added);
        EXPECT_EQ(h.session.mix().layers.size(), c.layers + c.added);
        EXPECT_EQ(h.session.commits.size(), c.added > 0 ? 1u : 0u); // one undo step however many
        EXPECT_EQ(h.notices(), c.notices);
        // When nothing was added there is no new selection or render to look at, and back() on the
        // empty request list would be undefined.
        if (c.added > 0) {
            // The last added layer ends up selected: in the trimmed case 254 + 2 layers leave
            // index 255 selected.
            EXPECT_EQ(h.session.document().selected, h.session.mix().layers.size() - 1);
            ASSERT_EQ(h.session.renderRequests.size(), c.added);
            EXPECT_TRUE(h.session.renderRequests.back().second); // the last one plays when ready
            EXPECT_EQ(h.session.renderRequests.back().first, h.session.mix().layers.back().id);
        }
    }
}

// Rounding works on hundredths with halves going up: 1.234 becomes 123.4, then 123, then 1.23, and
// 0.125 becomes 12.5, then 13, then 0.13. As 0.125 is exact in binary, the second value is a true
// tie and pins down the direction.
TEST(StudioSessionSources, offsetsRoundToHundredthsAndLevelsFollowTheSound) {
    const StudioKind& block = StudioKind::blocks().front();
    SourcesHarness h;
    h.open(0);
    h.session.addBlockLayer(block.id, 1.234);
    h.session.addBlockLayer(block.id, 0.125);
    ASSERT_EQ(h.session.mix().layers.size(), 2u);
    EXPECT_DOUBLE_EQ(h.session.mix().layers[0].offset, 1.23);
    EXPECT_DOUBLE_EQ(h.session.mix().layers[1].offset, 0.13);
    EXPECT_DOUBLE_EQ(h.session.mix().layers[0].level, 0.85); // the first layer of an empty sound
    EXPECT_DOUBLE_EQ(h.session.mix().layers[1].level, 0.75);
    EXPECT_EQ(h.session.mix().layers[0].sound.kind, block.id);
    EXPECT_EQ(h.session.mix().layers[0].sound.name, block.name);
    EXPECT_NE(h.session.mix().layers[0].sound, h.session.mix().layers[1].sound); // two fresh takes

    // A recipe keeps its layers' sounds and levels and adds its offsets to the time.
    const StudioKind& recipe = recipeKind(2);
    h.session.addBlockLayer(recipe.id, 1.0);
    ASSERT_EQ(h.session.mix().layers.size(), 2 + recipe.recipe->size());
    // Collects the new ids so that they can be compared with each other, and not just with the
    // recipe's own.
    std::set<std::string> ids;
    for (std::size_t i = 0; i < recipe.recipe->size(); ++i) {
        // The two blocks added earlier hold places 0 and 1, so recipe layer i lands at 2 + i.
        const StudioLayer& added = h.session.mix().layers[2 + i];
        const StudioLayer& original = (*recipe.recipe)[i];
        EXPECT_EQ(added.sound, original.sound);
        EXPECT_DOUBLE_EQ(added.level, original.level);
        // The sum is rounded, not its parts: a recipe offset of 0.256 added at 1.0 gives 1.256 and
        // is stored as 1.26.
        EXPECT_NEAR(added.offset, std::round((1.0 + original.offset) * 100) / 100, 1e-12);
        EXPECT_NE(added.id, original.id);
        EXPECT_TRUE(added.colour.has_value());
        ids.insert(added.id);
    }
    // A set drops duplicates, so it reaches the recipe's size only if no two added layers share an
    // id.
    EXPECT_EQ(ids.size(), recipe.recipe->size());
}

// ---- Opening kinds as new sounds

TEST(StudioSessionSources, openingOneKindThriceNumbersItsLayerButNamesEachSoundUntitled) {
    const StudioKind& kind = StudioKind::catalogue().front();
    SourcesHarness h;
    h.session.untitledName = "Untitled 7";
    // Plants a source belonging to the sound being replaced; opening a new sound has to leave the
    // source table empty.
    h.session.mutableDocument().sources["old"] = StudioSource{{0.5F}, 48000};
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        h.session.openKindAsNewSound(kind);
        ASSERT_EQ(h.session.mix().layers.size(), 1u);
        names.push_back(h.session.mix().layers.front().sound.name);
        EXPECT_EQ(h.session.mix().name, "Untitled 7");
        EXPECT_DOUBLE_EQ(h.session.mix().layers.front().level, 0.85);
        EXPECT_DOUBLE_EQ(h.session.mix().layers.front().offset, 0);
    }
    // The number comes from a count per kind that outlives each opened sound: the first opening
    // uses the bare name, the second appends 2 and the third 3. The sound's own name does not take
    // part in this.
    EXPECT_EQ(names, (std::vector<std::string>{kind.name, kind.name + " 2", kind.name + " 3"}));
    EXPECT_TRUE(h.session.document().sources.empty());
    EXPECT_EQ(h.session.document().counts.at(kind.id), 3);
}

TEST(StudioSessionSources, aRecipeOpensWithFreshTakesAtTheirLengthsAndKeepsTheHitOfOneShotLayers) {
    // Asks for a kind with a hit, because the hit is dereferenced below for the one-shot layers.
    const StudioKind& motion = recipeKind(2, true);
    SourcesHarness h;
    h.session.openKindAsNewSound(motion);
    ASSERT_EQ(h.session.mix().layers.size(), motion.recipe->size());
    // Gathers whether at least one layer differs from its recipe layer; a single difference is
    // enough to show that new takes were drawn.
    bool anyVaried = false;
    for (std::size_t i = 0; i < motion.recipe->size(); ++i) {
        const StudioLayer& opened = h.session.mix().layers[i];
        const StudioLayer& recipeLayer = (*motion.recipe)[i];
        EXPECT_NE(opened.id, recipeLayer.id);
        EXPECT_DOUBLE_EQ(opened.sound.length, recipeLayer.sound.length);
        EXPECT_DOUBLE_EQ(opened.offset, recipeLayer.offset);
        const auto source = StudioKind::lookup(recipeLayer.sound.kind);
        // Has to stop the test on a failed lookup, as the next line dereferences the result.
        ASSERT_TRUE(source);
        EXPECT_EQ(opened.sound.name, source->name);
        anyVaried = anyVaried || opened.sound != recipeLayer.sound;
        // A layer counts as one-shot when repeats times 11 rounds to zero: 0.04 gives 0.44 and so
        // 0, while 0.05 gives 0.55 and so 1.
        const bool oneShot = std::round(opened.sound.repeats * 11) == 0;
        const auto& kept = h.session.renderWork().keptHits;
        // Kept hits are filed under the opened layer's new id, not the recipe layer's. A repeating
        // layer must have no entry at all, which is why the other branch checks the count and not
        // a value.
        if (oneShot) {
            EXPECT_EQ(kept.count(opened.id), 1u);
            EXPECT_DOUBLE_EQ(kept.at(opened.id), *motion.hit);
        } else {
            EXPECT_EQ(kept.count(opened.id), 0u);
        }
    }
    EXPECT_TRUE(anyVaried);

    // A recipe layer of a kind the catalogue lacks stays as it is; an empty recipe opens no layers.
    StudioKind custom = motion;
    custom.id = "custom-recipe";
    // `custom` is a copy, so dropping its hit and swapping its recipe leaves the catalogue kind
    // untouched.
    custom.hit.reset();
    StudioLayer own;
    own.sound.kind = "not-in-the-catalogue";
    own.sound.name = "Own";
    custom.recipe = std::vector<StudioLayer>{own};
    h.session.openKindAsNewSound(custom);
    ASSERT_EQ(h.session.mix().layers.size(), 1u);
    // The whole sound is compared, name included: with no catalogue kind to draw a take from,
    // "Own" survives, unlike the layers above that took their kind's name.
    EXPECT_EQ(h.session.mix().layers.front().sound, own.sound);
    custom.recipe = std::vector<StudioLayer>{};
    h.session.openKindAsNewSound(custom);
    EXPECT_TRUE(h.session.mix().layers.empty());
}

// ---- Folding the column's groups

TEST(StudioSessionSources, foldsAreStoredSortedAndTheInstrumentsNeverStayFolded) {
    SourcesHarness h;
    // Braces around strings build a JSON array here, the form in which the folds are stored.
    h.library.values["native:studio-folded-blocks"] = nlohmann::json{"Drums", "Instruments"};
    EXPECT_EQ(h.session.loadBlockGroupFolds(), (std::set<std::string>{"Drums"}));
    // Loading also writes the corrected list back, so the dropped group is gone from the store as
    // well as from the returned set.
    EXPECT_EQ(h.library.values["native:studio-folded-blocks"], (nlohmann::json{"Drums"}));

    // An empty json{} is null, not an empty array, so the toggles start from a store without a
    // list. "Tones" is folded first, yet the stored order is alphabetical.
    h.library.values["native:studio-folded-blocks"] = nlohmann::json{};
    h.session.toggleBlockGroup("Tones");
    h.session.toggleBlockGroup("Drums");
    EXPECT_EQ(h.library.values["native:studio-folded-blocks"], (nlohmann::json{"Drums", "Tones"}));
    EXPECT_EQ(h.session.toggleBlockGroup("Tones"), (std::set<std::string>{"Drums"}));
    EXPECT_EQ(h.library.values["native:studio-folded-blocks"], (nlohmann::json{"Drums"}));

    // Three stored values that are not a list of strings: a bare string, a number, and an array
    // with a number in it. The mixed array is rejected whole, so its valid "Drums" does not count
    // either.
    for (const nlohmann::json& odd : {nlohmann::json("Drums"), nlohmann::json(4), nlohmann::json{"Drums", 4}}) {
        SourcesHarness fresh;
        fresh.library.values["native:studio-folded-blocks"] = odd;
        EXPECT_TRUE(fresh.session.loadBlockGroupFolds().empty());
        EXPECT_EQ(fresh.library.writes, 0); // not rewritten
    }
}

// ---- Recordings

void touchAt(const std::filesystem::path& file, int secondsAgo) {
    // The temporary stream closes at the end of this statement. The time has to be set afterwards,
    // since writing would move it back to now.
    std::ofstream(file) << "x";
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::seconds(secondsAgo));
}

// The first folder holds one decoy of each sort: b.aiff is the newest file but has another
// extension, x.wav is a directory, and a.WAV shows that the extension's case does not matter.
TEST(StudioSessionSources, theRecordingsListIsWavFilesNewestFirstAtMostTwentyFour) {
    testing::TemporaryFolder folder("studio-recordings");
    touchAt(folder.path() / "a.WAV", 30);
    touchAt(folder.path() / "b.aiff", 1);
    touchAt(folder.path() / "c.wav", 10);
    std::filesystem::create_directory(folder.path() / "x.wav");
    EXPECT_EQ(listStudioRecordings(folder.path(), 24),
              (std::vector<std::filesystem::path>{folder.path() / "c.wav", folder.path() / "a.WAV"}));

    testing::TemporaryFolder many("studio-recordings-many");
    // The ages run from 100 to 129 seconds, so the newest 24 are r0 to r23. Sorted by name, the
    // 24th would be r3.wav, which tells the two orders apart.
    for (int i = 0; i < 30; ++i) {
        touchAt(many.path() / ("r" + std::to_string(i) + ".wav"), 100 + i); // r0 the newest
    }
    const auto listed = listStudioRecordings(many.path(), kStudioRecordingTiles);
    ASSERT_EQ(listed.size(), 24u);
    EXPECT_EQ(listed.front().filename(), "r0.wav");
    EXPECT_EQ(listed.back().filename(), "r23.wav");

    const std::filesystem::path missing = folder.path() / "Studio recordings";
    EXPECT_TRUE(listStudioRecordings(missing, 24).empty());
    EXPECT_FALSE(std::filesystem::exists(missing)); // not created
}

// Writes a mono WAV of `seconds` of a sine.
std::filesystem::path writeSine(const std::filesystem::path& file, double seconds) {
    // Half a second gives 0.5 * 48000 = 24000 frames.
    const auto frames = static_cast<std::int64_t>(seconds * 48000);
    // An ASSERT can't be used here, because it returns without a value and this function has to
    // return the path.
    EXPECT_TRUE(test_sounds::writeSound(file, test_sounds::sine(1, frames, 48000, 440, 0.5F), 48000,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    return file;
}

TEST(StudioSessionSources, recordingPreviewsReplaceEachOtherAndEndTheirMarkAfterPlaying) {
    SourcesHarness h;
    const auto a = writeSine(h.folder.path() / "a.wav", 0.5);
    const auto b = writeSine(h.folder.path() / "b.wav", 0.5);
    // Previews are marked by a key made from the file's path, so the two recordings can be told
    // apart although their sound is the same.
    const std::string keyA = StudioSession::recordingPreviewKey(a);
    const std::string keyB = StudioSession::recordingPreviewKey(b);

    h.session.toggleRecordingPreview(a);
    EXPECT_EQ(h.session.transport().previewKind, keyA);
    h.session.toggleRecordingPreview(b); // A gives way before its render is back
    EXPECT_EQ(h.session.transport().previewKind, keyB);
    // Once the pending work has run, the mark must still be B's: A's abandoned start may not bring
    // A back.
    h.drain();
    EXPECT_EQ(h.session.transport().previewKind, keyB);
    h.session.toggleRecordingPreview(b); // a second press stops it
    EXPECT_EQ(h.session.transport().previewKind, std::nullopt);
    EXPECT_FALSE(h.session.transport().previewPlayer->position().has_value());

    // Played to its end, the recording is no longer previewing: the next press plays it again.
    h.session.toggleRecordingPreview(a);
    h.drain();
    // The recording lasts 0.5 s. It is still marked at 0.54 s and no longer at 0.56 s, so the mark
    // ends shortly after the sound and not exactly with it.
    h.queue.advance(0.5 + 0.04);
    EXPECT_EQ(h.session.transport().previewKind, keyA);
    h.queue.advance(0.02);
    EXPECT_EQ(h.session.transport().previewKind, std::nullopt);
    // Had the mark stayed, this press would count as the second one and stop the preview instead
    // of starting it.
    h.session.toggleRecordingPreview(a);
    EXPECT_EQ(h.session.transport().previewKind, keyA);

    // A file that does not read plays nothing and stays marked until pressed again.
    const std::filesystem::path broken = h.folder.path() / "broken.wav";
    std::ofstream(broken) << "not a sound";
    h.session.toggleRecordingPreview(broken);
    h.drain();
    // A long wait shows that no timer clears the mark when nothing was played.
    h.queue.advance(60);
    EXPECT_EQ(h.session.transport().previewKind, StudioSession::recordingPreviewKey(broken));
}

TEST(StudioSessionSources, recordingTilesGetSeventyTwoColumnsAndNoneForAFileThatDoesNotRead) {
    SourcesHarness h;
    const auto good = writeSine(h.folder.path() / "good.wav", 1);
    const std::filesystem::path broken = h.folder.path() / "broken.wav";
    std::ofstream(broken) << "RIFF";
    // Both slots start with a single -1, so a callback that never ran shows up: one value is
    // neither 72 columns nor an empty result.
    std::vector<std::vector<float>> received(2, std::vector<float>{-1});
    // The callbacks write into `received` by reference, so the drain must happen while it is still
    // in scope.
    h.session.loadRecordingPeaks(good, [&](std::vector<float> peaks) { received[0] = std::move(peaks); });
    h.session.loadRecordingPeaks(broken, [&](std::vector<float> peaks) { received[1] = std::move(peaks); });
    h.drain();
    ASSERT_EQ(received[0].size(), 72u);
    // Makes sure the columns carry real level, as 72 zeros would pass the size check.
    EXPECT_GT(*std::max_element(received[0].begin(), received[0].end()), 0.3F);
    EXPECT_TRUE(received[1].empty());
}

// ---- The WAV of a kind

struct ReadWav {
    // libsndfile wants the format field to be zero before it opens a WAV for reading, so the
    // zeroing is needed and not just tidy.
    SF_INFO info{};
    std::vector<float> samples;
};

// A file that does not open gives a result without samples and leaves it to the caller to check
// the frame count.
ReadWav readWav(const std::filesystem::path& file) {
    ReadWav read;
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &read.info);
    if (sound == nullptr) {
        return read;
    }
    // Samples are interleaved and the read below counts frames, so the buffer needs frames times
    // channels: 48000 stereo frames take 96000 floats.
    read.samples.resize(static_cast<std::size_t>(read.info.frames * read.info.channels));
    sf_readf_float(sound, read.samples.data(), read.info.frames);
    sf_close(sound);
    return read;
}

TEST(StudioSessionSources, aKindIsExportedAsTwentyFourBitStereoAndEachBlockExportIsAFreshTake) {
    const StudioKind& block = StudioKind::blocks().front();
    SourcesHarness h;
    const auto first = h.folder.path() / "first.wav";
    const auto second = h.folder.path() / "second.wav";
    // Both exports are started before the drain, so each must draw its own take and keep its own
    // target file.
    h.session.exportKindAsWav(block, first);
    h.session.exportKindAsWav(block, second);
    h.drain();
    const ReadWav a = readWav(first);
    const ReadWav b = readWav(second);
    EXPECT_EQ(a.info.samplerate, 48000);
    EXPECT_EQ(a.info.channels, 2);
    EXPECT_EQ(a.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    // Without frames in the first file the comparison of the two takes would mean nothing, so the
    // test stops here.
    ASSERT_GT(a.info.frames, 0);
    EXPECT_NE(a.samples, b.samples);
    EXPECT_EQ(h.notices(), (std::vector<std::pair<std::string, bool>>{{"Exported " + block.name + ".", false},
                                                                       {"Exported " + block.name + ".", false}}));

    // Every recipe layer is in the mix: it lasts at least as long as its longest layer ends.
    const StudioKind& recipe = recipeKind(2);
    const auto mixed = h.folder.path() / "recipe.wav";
    h.session.exportKindAsWav(recipe, mixed);
    h.drain();
    const ReadWav r = readWav(mixed);
    // Finds the latest end, not the longest layer: 1 s at offset 2 ends at 3 and outlasts 2.5 s at
    // offset 0.
    double end = 0;
    for (const StudioLayer& layer : *recipe.recipe) {
        end = std::max(end, layer.offset + layer.sound.length);
    }
    // The slack of 0.01 s is 480 frames at 48 kHz. There is no upper bound, since the mix may run
    // on past its last layer.
    EXPECT_GE(static_cast<double>(r.info.frames) / 48000.0, end - 0.01);
}

TEST(StudioSessionSources, anExportThatCannotBeWrittenFailsWithTheSystemsWordsAndLeavesNoFile) {
    const StudioKind& block = StudioKind::blocks().front();
    SourcesHarness h;
    // A "folder" that is a file.
    const auto plain = h.folder.path() / "plain";
    std::ofstream(plain) << "x";
    // The parent of the target is a regular file, so the system cannot create anything below it.
    h.session.exportKindAsWav(block, plain / "x.wav");
    h.drain();
    ASSERT_EQ(h.notices().size(), 1u);
    EXPECT_TRUE(h.notices().front().second);
    // rfind with position 0 tests for a prefix. The rest of the text comes from the system and may
    // differ between platforms, so it is shown on failure but not compared.
    EXPECT_EQ(h.notices().front().first.rfind(block.name + " couldn't be exported: ", 0), 0u) << h.notices().front().first;
    EXPECT_TRUE(std::filesystem::is_regular_file(plain));

    // A kind with nothing to mix writes nothing.
    StudioKind empty = recipeKind(2);
    // An empty recipe is still a recipe: it reaches the export with no layers to mix, and the
    // fixed words take the place of a system error.
    empty.recipe = std::vector<StudioLayer>{};
    h.session.exportKindAsWav(empty, h.folder.path() / "empty.wav");
    h.drain();
    // Looks at the last notice because the failed export from before is still in the list.
    EXPECT_EQ(h.notices().back(),
              (std::pair<std::string, bool>{empty.name + " couldn't be exported: Nothing to export.", true}));
    EXPECT_FALSE(std::filesystem::exists(h.folder.path() / "empty.wav"));
}

TEST(StudioSessionSources, anExportIntoAReadOnlyFolderSaysPermissionDenied) {
    // Permission checks do not hold root back, so the export would succeed and the expected notice
    // would never come.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    const StudioKind& block = StudioKind::blocks().front();
    SourcesHarness h;
    const auto locked = h.folder.path() / "locked";
    std::filesystem::create_directory(locked);
    // Read and execute let the folder be listed and entered; the missing write bit is what stops a
    // file from being created in it.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    h.session.exportKindAsWav(block, locked / "x.wav");
    h.drain();
    // Write access returns right after the drain and before the checks, so a failed expectation
    // does not leave a locked folder behind.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    EXPECT_EQ(h.notices(), (std::vector<std::pair<std::string, bool>>{
                               {block.name + " couldn't be exported: Permission denied.", true}}));
    // Neither the target nor a partly written file may remain.
    EXPECT_TRUE(std::filesystem::is_empty(locked));
}

} // namespace
} // namespace zav
