/*
 * Checks how a project's JSON record and the open library model become a manifest, how the
 * manifest is written as JSON and how it is read back. Building is lenient: a missing or mistyped
 * key in the record leaves its field empty or at a default. Reading is strict: a missing required
 * key or a value of the wrong type rejects the whole manifest. A fixture opens the model before
 * each case that builds a manifest, and the last case works on plain JSON without a model.
 */
#include "projects/ProjectManifest.h"
#include "ProjectStoreFixture.h"

#include <gtest/gtest.h>
#include <string>

namespace zav {
namespace {

using json = nlohmann::json;
using testing::ProjectStoreFixture;

class ProjectManifestTest : public ProjectStoreFixture {
protected:
    void SetUp() override { openModel(); }
};

TEST_F(ProjectManifestTest, aProjectWithoutCuesOrLinksStillWritesCountsAndLinks) {
    const ProjectManifest manifest = makeManifest(*model, json{{"id", "A"}}, false);
    EXPECT_EQ(manifest.project.name, "Project");
    EXPECT_EQ(manifest.project.description, "");
    EXPECT_FALSE(manifest.project.created.empty());
    // Without a created date in the record the export time is used, and both fields must carry the
    // same stamp.
    EXPECT_EQ(manifest.project.created, manifest.exportedAt);
    EXPECT_TRUE(manifest.sounds.empty());
    ASSERT_TRUE(manifest.project.counts);
    EXPECT_EQ(*manifest.project.counts, (ProjectManifest::Info::Counts{0, 0.0, 0}));
    const json written = json::parse(manifest.encoded());
    // links is written even when empty, unlike tags, notes and the other optional keys below,
    // which are left out when they have no value.
    EXPECT_EQ(written["project"]["links"], json::array());
    EXPECT_FALSE(written["project"].contains("urls"));
    EXPECT_FALSE(written["project"].contains("colorName"));
    EXPECT_FALSE(written["project"].contains("tags"));
    EXPECT_FALSE(written["project"].contains("notes"));
    EXPECT_FALSE(written.contains("studio"));
    EXPECT_FALSE(written.contains("libraryRoot")); // no source folder
    EXPECT_EQ(written["format"], "zavlib-project");
    EXPECT_EQ(written["version"], 2);
    EXPECT_EQ(written["app"], "ZAV Vorlek");
    EXPECT_EQ(written["includesAudio"], false);
}

TEST_F(ProjectManifestTest, theRecordIsReadKeyByKey) {
    const json project = {
        {"name", "Trailer"},
        {"description", "Cut 3"},
        {"author", "Indoor Films"},
        {"notes", "n"},
        {"color", "#ff0000"},
        {"created", "2024-05-01T09:30:00Z"},
        {"updated", "2024-05-02T09:30:00Z"},
        {"tags", {"a", "b"}},
        {"urls", {{{"label", "Cut"}, {"url", "https://example.com/a/b"}}, {{"url", "http://x"}}}}};
    const ProjectManifest manifest = makeManifest(*model, project, true);
    EXPECT_EQ(manifest.project.name, "Trailer");
    EXPECT_EQ(manifest.project.author, "Indoor Films");
    EXPECT_EQ(manifest.project.created, "2024-05-01T09:30:00Z");
    EXPECT_EQ(manifest.project.notes, std::optional<std::string>("n"));
    EXPECT_EQ(manifest.project.tags, (std::optional<std::vector<std::string>>({"a", "b"})));
    // The record's "urls" arrive as links, and a missing label becomes an empty one.
    EXPECT_EQ(manifest.project.links, (std::optional<std::vector<ProjectManifest::Link>>(
                                          {{"Cut", "https://example.com/a/b"}, {"", "http://x"}})));
    EXPECT_TRUE(manifest.includesAudio);
    EXPECT_NE(manifest.encoded().find("https://example.com/a/b"), std::string::npos); // "/" not escaped

    json mixedTags = project;
    mixedTags["tags"] = {"a", 3};
    // One value that is not a string drops the whole tag list to no value, whereas links with a
    // bad address come out as an empty list that is still present.
    EXPECT_FALSE(makeManifest(*model, mixedTags, false).project.tags);
    json badLinks = project;
    badLinks["urls"] = {{{"label", "x"}, {"url", 5}}};
    EXPECT_EQ(makeManifest(*model, badLinks, false).project.links, std::vector<ProjectManifest::Link>{});
}

TEST_F(ProjectManifestTest, entriesComeFromTheResolvedSoundOrFromTheCue) {
    auto door = sound("Pack/Door.wav");
    door.sizeKb = 40;
    auto wind = sound("Pack/Wind.wav");
    wind.sizeKb = 12;
    setItems({door, wind});
    model->setPeaks({{door.id, PeakSnapshot{1.5, 48000, 1, {1}, std::nullopt}}});
    model->setStateValue("zavlib:name:" + door.id, "Front door");
    // The first two cues resolve to library items and the last two do not, so those fall back on
    // what the cue itself holds. Mistyped values there count as absent: the text in dur gives no
    // duration and the number in category no category, while 3.0 is accepted as a size of 3.
    const json project = {
        {"cues",
         {{{"id", door.id}, {"dur", 9}},
          {{"id", wind.id}, {"dur", 2.25}},
          {{"id", "gone"}, {"rel", "Old/x.wav"}, {"pool", "doors"}, {"sizeKb", 7}, {"dur", "x"}},
          {{"id", "gone2"}, {"category", 5}, {"sizeKb", 3.0}}}}};
    const ProjectManifest manifest = makeManifest(*model, project, false);
    ASSERT_EQ(manifest.sounds.size(), 4u);
    const auto& first = manifest.sounds[0];
    EXPECT_EQ(first.name, "Front door");
    EXPECT_EQ(first.rel, door.rel);
    EXPECT_EQ(first.dur, std::optional<double>(1.5)); // the stored waveform wins
    EXPECT_EQ(first.sizeKb, std::optional<std::int64_t>(40));
    EXPECT_EQ(first.file, std::optional<std::string>("Door.wav"));
    EXPECT_EQ(first.category, std::optional<std::string>("Pack"));
    EXPECT_EQ(first.pool, model->poolID(door));
    EXPECT_EQ(manifest.sounds[1].dur, std::optional<double>(2.25)); // no waveform: the cue's
    const auto& missing = manifest.sounds[2];
    EXPECT_EQ(missing.name, "Missing sound");
    EXPECT_EQ(missing.rel, "Old/x.wav");
    EXPECT_EQ(missing.pool, "doors");
    EXPECT_EQ(missing.sizeKb, std::optional<std::int64_t>(7));
    EXPECT_FALSE(missing.dur);
    EXPECT_FALSE(missing.category);
    const auto& bare = manifest.sounds[3];
    EXPECT_EQ(bare.rel, "");
    EXPECT_EQ(bare.pool, "");
    EXPECT_FALSE(bare.category);
    EXPECT_EQ(bare.sizeKb, std::optional<std::int64_t>(3));

    // Entries without a duration add nothing: 1.5 + 2.25 = 3.75. The counts hold the number of
    // sounds, the length and the size in that order.
    EXPECT_DOUBLE_EQ(manifest.totalDuration(), 3.75);
    EXPECT_EQ(manifest.totalSizeKb(), 40 + 12 + 7 + 3);
    EXPECT_EQ(*manifest.project.counts, (ProjectManifest::Info::Counts{4, 3.75, 62}));
}

TEST_F(ProjectManifestTest, aWrittenManifestReadsBackAndRequiredKeysAreRequired) {
    ProjectManifest manifest = makeManifest(*model, json{{"name", "A"}, {"cues", {{{"name", "x"}}}}}, false);
    // makeManifest leaves this field unset without a source folder, so it is filled by hand to
    // take the round trip as well.
    manifest.libraryRoot = "/music/library";
    const json written = json::parse(manifest.encoded());
    EXPECT_EQ(ProjectManifest::fromJSON(written), manifest);

    // Unknown keys are ignored, and optional keys that makeManifest did not write here are still
    // read.
    json extra = written;
    extra["somethingNew"] = {1, 2};
    extra["project"]["colorName"] = "Red";
    extra["project"]["urls"] = {{{"label", "a"}, {"url", "b"}}};
    const auto read = ProjectManifest::fromJSON(extra);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->project.colorName, std::optional<std::string>("Red"));
    ASSERT_TRUE(read->project.urls);
    EXPECT_EQ(read->project.urls->size(), 1u);

    for (const char* key : {"app", "format", "version", "exportedAt", "project", "sounds", "includesAudio"}) {
        json without = written;
        without.erase(key);
        EXPECT_FALSE(ProjectManifest::fromJSON(without)) << key;
    }
    json wrongKind = written;
    // The text "12" is not converted to a number, and one bad sound entry rejects the manifest as
    // a whole.
    wrongKind["sounds"][0]["sizeKb"] = "12";
    EXPECT_FALSE(ProjectManifest::fromJSON(wrongKind));
    json noName = written;
    noName["project"].erase("name");
    EXPECT_FALSE(ProjectManifest::fromJSON(noName));
}

TEST(ProjectManifestApp, aComparisonBuildNamesItselfWithTheFixedTag) {
    EXPECT_EQ(manifestAppName(json::object()), "ZAV Vorlek");
    EXPECT_EQ(manifestAppName(json{{"ZAVComparisonBuild", "A-251"}}), "ZAV Vorlek A-251");
    // The text of the value is not copied: "A-977" still gives "A-251", and the number below
    // counts as no tag at all.
    EXPECT_EQ(manifestAppName(json{{"ZAVComparisonBuild", "A-977"}}), "ZAV Vorlek A-251");
    EXPECT_EQ(manifestAppName(json{{"ZAVComparisonBuild", 251}}), "ZAV Vorlek");
}

} // namespace
} // namespace zav
