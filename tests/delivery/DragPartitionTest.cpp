/*
 * Checks which file each sound of a drag hands out: its own when nothing is edited, or a prepared
 * export when one matches the edit. The answer covers the whole list or is nullopt, so one sound
 * without a usable file spoils the drag. Each test works on small real files in a temporary
 * folder, because existence on disk is part of the decision.
 */
#include "delivery/DragPartition.h"
#include "delivery/NativeDeliveryServices.h"

#include "DeliveryTestSupport.h"
#include "platform/BackgroundFileWriter.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

using Files = std::map<std::string, std::filesystem::path>;

// Google Test builds a new fixture for each test, so a file removed in one test is there again in
// the next.
class DragPartitionTest : public ::testing::Test {
protected:
    // Must stay above the paths: members are initialised in declaration order, and make() writes
    // into this folder.
    testing::TemporaryFolder folder{"drag"};
    std::filesystem::path door = make("door.wav");
    std::filesystem::path bell = make("bell.wav");
    std::filesystem::path doorRender = make("door-render.wav");

    std::filesystem::path make(const std::string& name) {
        testing::writeText(folder / name, "RIFF");
        return folder / name;
    }

    static NativeFXSettings reversed() {
        NativeFXSettings settings;
        settings.reverse = true;
        return settings;
    }
};

TEST_F(DragPartitionTest, neutralSoundsHandOutTheirOwnFiles) {
    NativeFXSettings amountsOnly; // neutral: an amount without its switch changes nothing
    amountsOnly.fadeMs = 250;
    EXPECT_EQ(partitionDragRequests(
                  {{"door", door, {}, std::nullopt}, {"bell", bell, amountsOnly, std::nullopt}}, {}),
              (Files{{"door", door}, {"bell", bell}}));
}

TEST_F(DragPartitionTest, editsAndRegionsNeedAnEqualPreparedExportWhoseFileExists) {
    const SoundRegion region{0.5, 1.5};
    // Only the door has an entry; the bell passes because it is unedited and needs none.
    std::map<std::string, NativePreparedCopy> prepared = {{"door", {reversed(), region, doorRender}}};
    EXPECT_EQ(partitionDragRequests({{"door", door, reversed(), region}, {"bell", bell, {}, std::nullopt}},
                                    prepared),
              (Files{{"door", doorRender}, {"bell", bell}}));

    // Any difference, in the settings (an amount counts here), the region or the file, gives none.
    NativeFXSettings otherAmount = reversed();
    // The fade switch is off, so 11 would not change the sound, yet the settings must be equal
    // field by field to match the export.
    otherAmount.fadeMs = 11;
    EXPECT_EQ(partitionDragRequests({{"door", door, otherAmount, region}}, prepared), std::nullopt);
    EXPECT_EQ(partitionDragRequests({{"door", door, reversed(), SoundRegion{0.5, 1.25}}}, prepared),
              std::nullopt);
    EXPECT_EQ(partitionDragRequests({{"door", door, reversed(), std::nullopt}}, prepared), std::nullopt);
    // A neutral edit with a region needs the export of that very region.
    EXPECT_EQ(partitionDragRequests({{"door", door, {}, region}}, prepared), std::nullopt);
    prepared["door"] = {NativeFXSettings{}, region, doorRender};
    EXPECT_EQ(partitionDragRequests({{"door", door, {}, region}}, prepared), (Files{{"door", doorRender}}));
    // The entry still matches in full; only the file behind it is gone.
    std::filesystem::remove(doorRender);
    EXPECT_EQ(partitionDragRequests({{"door", door, {}, region}}, prepared), std::nullopt);
    // The bell's source exists, but its edit has no entry in `prepared`.
    EXPECT_EQ(partitionDragRequests({{"bell", bell, reversed(), std::nullopt}}, prepared), std::nullopt);
}

TEST_F(DragPartitionTest, anEmptyListOrOneMissingSourceGivesNone) {
    EXPECT_EQ(partitionDragRequests({}, {}), std::nullopt);
    // The door could still be dragged alone, but the list is refused as a whole.
    std::filesystem::remove(bell);
    EXPECT_EQ(partitionDragRequests({{"door", door, {}, std::nullopt}, {"bell", bell, {}, std::nullopt}}, {}),
              std::nullopt);
    EXPECT_EQ(partitionDragRequests({{"door", std::filesystem::path(), {}, std::nullopt}}, {}), std::nullopt);
}

TEST_F(DragPartitionTest, theLastRequestOfASoundWins) {
    std::map<std::string, NativePreparedCopy> prepared = {{"door", {reversed(), std::nullopt, doorRender}}};
    EXPECT_EQ(partitionDragRequests(
                  {{"door", door, {}, std::nullopt}, {"door", door, reversed(), std::nullopt}}, prepared),
              (Files{{"door", doorRender}}));
    // The reversed request comes first and has a matching export, but the later unedited one
    // replaces it, so the sound's own file is given.
    EXPECT_EQ(partitionDragRequests(
                  {{"door", door, reversed(), std::nullopt}, {"door", door, {}, std::nullopt}}, prepared),
              (Files{{"door", door}}));
}

TEST_F(DragPartitionTest, theServicesAnswerThroughTheSameFunctionsAndOpenTheRealStore) {
    const std::unique_ptr<DeliveryServices> services = makeDeliveryServices();
    EXPECT_EQ(services->partition({{"door", door, {}, std::nullopt}}, {}), (Files{{"door", door}}));
    EXPECT_EQ(services->describeEdit(reversed(), SoundRegion{1, 2}), "1.00\u20132.00 s \u00B7 reversed");
    EXPECT_EQ(services->copyCleanup({{"native:copy-cleanup-days", 30}}), NativeCopyCleanup::month);
    // Opens the store in the temporary folder, so the saved records go there and paths are
    // relative to it.
    const std::unique_ptr<NativeSentAudio> sent = services->openSentAudio(folder.path());
    EXPECT_EQ(sent->directory(), folder.path());
    EXPECT_EQ(sent->relativePath(door), "door.wav");
    sent->save();
    // Without this wait the existence check could run before the file is written.
    BackgroundFileWriter::shared().flush(); // the records are written in the background
    EXPECT_TRUE(std::filesystem::exists(folder / "sent-audio.json"));
}

} // namespace
} // namespace zav
