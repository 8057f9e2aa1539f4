// What the Explorer's cells say, as texts.
#include "pages/explorer/ExplorerCellTexts.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace zav {
namespace {

// The file name is whatever follows the last slash. Without a slash rfind gives npos, and npos + 1
// wraps to 0, so "Door.wav" is kept whole. The pack is taken as given and not derived from the
// path, which lets a test pair a path with any pack.
LibrarySnapshot::Item sound(const std::string& rel, const std::string& pack) {
    LibrarySnapshot::Item item;
    item.id = "id-" + rel;
    item.rel = rel;
    item.file = rel.substr(rel.rfind('/') + 1);
    item.pack = pack;
    return item;
}

TEST(ExplorerCellTexts, lengths) {
    PeakSnapshot peak;
    peak.d = 3.14159;
    EXPECT_EQ(explorerDurationText(&peak), "3.14 s");
    // Two decimals, rounded: 0.005 shows as 0.01, not 0.00.
    peak.d = 0.005;
    EXPECT_EQ(explorerDurationText(&peak), "0.01 s");
    EXPECT_EQ(explorerDurationText(nullptr), "0.00 s");
    // A duration that is not finite reads like a missing waveform, so "nan" or "inf" never reaches
    // the cell.
    peak.d = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(explorerDurationText(&peak), "0.00 s");
    peak.d = std::numeric_limits<double>::infinity();
    EXPECT_EQ(explorerDurationText(&peak), "0.00 s");
}

TEST(ExplorerCellTexts, theNameTooltipListsTheFactsThatArePresent) {
    PeakSnapshot peak;
    peak.c = 2;
    peak.r = 44100;
    EXPECT_EQ(explorerNameTooltip("Door", sound("Foley/Door.wav", "Foley"), &peak),
              "Door\nFoley \u00B7 Stereo \u00B7 44.1 kHz\nFoley/Door.wav");
    // The pack "(root)" is left out of the middle line along with its separator, though it is not
    // an empty text.
    peak.c = 1;
    peak.r = 96000;
    EXPECT_EQ(explorerNameTooltip("Door", sound("Door.wav", "(root)"), &peak),
              "Door\nMono \u00B7 96.0 kHz\nDoor.wav");
    // Without a waveform: no channels and no rate.
    EXPECT_EQ(explorerNameTooltip("Door", sound("Foley/Door.wav", "Foley"), nullptr),
              "Door\nFoley\nFoley/Door.wav");
    // With neither pack nor waveform the middle line stays as an empty one, so the path is still
    // on the third line.
    EXPECT_EQ(explorerNameTooltip("Door", sound("Door.wav", ""), nullptr), "Door\n\nDoor.wav");
    EXPECT_EQ(explorerChannelText(6), "6 channels");
    EXPECT_EQ(explorerChannelText(0), "0 channels");
}

TEST(ExplorerCellTexts, reasonsOnlyWithAQuery) {
    const std::vector<std::string> reasons = {"name", "tag: wood"};
    EXPECT_EQ(explorerReasonsText("door", &reasons), "name, tag: wood");
    // An empty query hides reasons even when some are passed.
    EXPECT_EQ(explorerReasonsText("", &reasons), "");
    EXPECT_EQ(explorerReasonsText("door", nullptr), "");
}

TEST(ExplorerCellTexts, licencesOfDownloadedSounds) {
    Provenance cc0;
    cc0.licenseName = "CC0";
    Provenance by;
    by.licenseName = "CC-BY";
    const std::vector<DownloadRecord> listed = {
        {"Rain.wav", "Rain", 10, cc0},
        {"Rain.wav", "Rain", 10, by}, // the same file twice: the first one counts
        {"Wind.wav", "Wind", 12, std::nullopt},
    };
    const auto records = explorerDownloadRecords(listed);
    // Three records but two file names, so the second Rain.wav adds no entry and CC0 stands below.
    EXPECT_EQ(records.size(), 2u);
    EXPECT_EQ(explorerLicenseText(records, "Downloads/Rain.wav"), "CC0");
    // A record without provenance still marks the sound as downloaded, hence a word instead of an
    // empty cell. The folder matters too: Foley/Rain.wav shares its name with a record but lies
    // outside Downloads, so it gets no text.
    EXPECT_EQ(explorerLicenseText(records, "Downloads/Wind.wav"), "unrecorded");
    EXPECT_EQ(explorerLicenseText(records, "Foley/Rain.wav"), "");
}

TEST(ExplorerCellTexts, tagsThenClassLabelsComparedExactly) {
    // "Door" stays beside "door" because case counts; only the second "wood" is dropped.
    EXPECT_EQ(explorerTagsText({"door", "wood"}, {"Door", "wood", "Knock"}), "door, wood, Door, Knock");
    EXPECT_EQ(explorerTagsText({}, {"Rain"}), "Rain");
    EXPECT_EQ(explorerTagsText({}, {}), "");
}

TEST(ExplorerCellTexts, formatsAndSizes) {
    EXPECT_EQ(explorerFormatText("Door.wav"), "WAV");
    // Only the part after the last dot counts.
    EXPECT_EQ(explorerFormatText("take.2.aiff"), "AIFF");
    EXPECT_EQ(explorerFormatText("noextension"), "");
    // The decimal point in "1.5 MB" depends on the locale, so it is set before the comparisons.
    // EXPECT does not end a test, so the closing call runs even after a mismatch.
    setFormattingLocale("en_US");
    EXPECT_EQ(soundSizeText(0), formatByteCount(0));
    EXPECT_EQ(soundSizeText(1), "1 KB");      // 1,024 bytes
    EXPECT_EQ(soundSizeText(1500), "1.5 MB"); // 1,536,000 bytes
    EXPECT_EQ(soundSizeText(-4), formatByteCount(0));
    // The argument counts units of 1,024 bytes, so the largest value would overflow if simply
    // multiplied. Only a text that is not empty is asked for here.
    EXPECT_FALSE(soundSizeText(std::numeric_limits<std::int64_t>::max()).empty());
    setFormattingLocale("");
}

TEST(ExplorerCellTexts, buttonTexts) {
    EXPECT_EQ(explorerPreviewTooltip("Door"), "Preview Door");
    // With true, the explanation follows the name line and speaks of comparing audio; with false,
    // it speaks of labels only.
    EXPECT_EQ(
        explorerSimilarTooltip("Door", true),
        "Find sounds similar to Door\nFind related sounds by comparing their audio. Sounds not yet analyzed "
        "use labels and sound characteristics.");
    EXPECT_EQ(
        explorerSimilarExplanation(false),
        "Find related sounds using their labels and sound characteristics. Choose Index audio to compare "
        "what they sound like.");
    EXPECT_EQ(explorerSimilarAccessibilityLabel("Door"), "Similar sounds to Door");
    EXPECT_EQ(explorerSendTooltip("Door", NativeEditorDestination::finalCut), "Drag Door into Final Cut Pro");
    EXPECT_EQ(explorerSendTooltip("Door", NativeEditorDestination::resolve),
              "Drag Door into DaVinci Resolve");
    EXPECT_EQ(explorerSendTooltip("Door", NativeEditorDestination::afterEffects),
              "Drop to After Effects: Door");
    EXPECT_EQ(explorerSendTooltip("Door", NativeEditorDestination::capCut), "Send to CapCut: Door");
}

TEST(ExplorerCellTexts, studioSounds) {
    EXPECT_TRUE(explorerMadeInStudio(sound("Imports/Made in Studio/Whoosh.wav", "Imports")));
    // Something must follow the folder name, and the folder must start the path: a file called
    // "Made in Studio" fails, and so does the same folder below Foley.
    EXPECT_FALSE(explorerMadeInStudio(sound("Imports/Made in Studio", "Imports")));
    EXPECT_FALSE(explorerMadeInStudio(sound("Foley/Imports/Made in Studio/Whoosh.wav", "Foley")));
}

} // namespace
} // namespace zav
