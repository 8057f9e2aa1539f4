/*
 * Checks the rules for putting out a Studio sound as plain function calls: names, length texts,
 * the question on closing, export options, the WAV file, the count of variations, the package
 * manifest, saved paths and temporary folders. Several tests walk a table of cases and print the
 * input of the one that failed. The export tests build small stereo renders from lists of floats
 * and decode the written file from its raw bytes, so the writer is held to the byte layout itself.
 * Tests that write files do so beneath a temporary folder of their own.
 */
#include "TemporaryFolder.h"
#include "studio/session/StudioOutputRules.h"
#include "studio/session/StudioListOrders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace zav {
namespace {

namespace fs = std::filesystem;

StudioRenderer::Output pairOf(std::vector<float> left, std::vector<float> right) {
    StudioRenderer::Output out;
    out.left = std::move(left);
    out.right = std::move(right);
    // A marker with no meaning of its own: the test with both options off looks for it again to
    // see that the body is carried through.
    out.body = 7;
    return out;
}

// The samples of a 48 kHz 24-bit stereo WAV file written with the 44-byte header, as floats.
StudioRenderer::Output readWav24(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    StudioRenderer::Output out;
    // A frame is six bytes, three for each channel. The bound needs all six, so a partial frame at
    // the end is dropped, and a file shorter than the header gives no samples.
    for (std::size_t at = 44; at + 6 <= bytes.size(); at += 6) {
        for (int channel = 0; channel < 2; ++channel) {
            const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data() + at + 3 * channel);
            // The lowest byte comes first: 0x01 0x02 0x03 becomes 0x030201.
            std::int32_t value = b[0] | (b[1] << 8) | (b[2] << 16);
            // The 24-bit sign bit means nothing in a 32-bit integer until it is applied by hand:
            // 0xFFFFFF first reads as 16777215, and taking away 16777216 gives -1. Dividing by
            // 8388607 then turns the largest positive sample, 0x7FFFFF, into exactly 1.0.
            if ((value & 0x800000) != 0) {
                value -= 0x1000000;
            }
            (channel == 0 ? out.left : out.right).push_back(static_cast<float>(value) / 8388607.0f);
        }
    }
    return out;
}

TEST(StudioOutputRules, theSafeNameTrimsBlanksTakesSixWordsAndFortyEightCharacters) {
    struct Case {
        std::string name;
        std::string safe;
    };
    // Two fallbacks are told apart. A name that is blank from the start becomes "Studio sound",
    // while one made up of forbidden characters alone becomes "Voice". Elsewhere a forbidden
    // character counts as a blank, so it separates words instead of joining them.
    const std::vector<Case> cases{
        {"  Door   slam ", "Door slam"},
        {"Hit|Boom", "Hit Boom"},
        {"", "Studio sound"},
        {" \t ", "Studio sound"},
        {"one two three four five six seven", "one two three four five six"},
        {std::string(10'000, 'x'), std::string(48, 'x')},
        {"|:*?\"<>/", "Voice"},
        {"a/b:c", "a b c"},
    };
    for (const Case& c : cases) {
        // The name is cut to 40 characters in the message, or a failure of the longest case would
        // print 10,000.
        EXPECT_EQ(studioSafeName(c.name), c.safe) << c.name.substr(0, 40);
    }
}

TEST(StudioOutputRules, lengthsAreWrittenWithTwoDecimalsBelowTenSecondsAndOneFromThere) {
    EXPECT_EQ(studioLengthText(9.5), "9.50 s");
    EXPECT_EQ(studioLengthText(12.34), "12.3 s");
    EXPECT_EQ(studioLengthText(0), "0.00 s");
    // The length arrives as finished text and is placed as it is; the layer count alone decides
    // between "layer" and "layers".
    EXPECT_EQ(studioPackageDescription(1, "2.50 s"), "A Studio sound: 1 layer, 2.50 s.");
    EXPECT_EQ(studioPackageDescription(3, "12.3 s"), "A Studio sound: 3 layers, 12.3 s.");
}

TEST(StudioOutputRules, closingAsksByTheSixRulesFirstMatchWins) {
    // Every variant below is a copy of this mix, so two of them differ just in the level, the
    // saved path or the layers set here. That matters because the rules compare whole mixes.
    StudioMix open;
    open.name = "Whoosh";
    open.layers.resize(1);
    StudioMix changed = open;
    changed.layers[0].level = 0.4;
    StudioMix saved = open;
    saved.savedPath = "/library/Imports/Made in Studio/Whoosh.wav";
    StudioMix savedChanged = saved;
    savedChanged.layers[0].level = 0.4;
    StudioMix empty = open;
    empty.layers.clear();
    struct Case {
        const char* what;
        bool composed;
        StudioMix mix;
        std::optional<StudioMix> opened;
        std::optional<StudioMix> lastSaved;
        bool asks;
    };
    // Each row is built to be settled by one rule. A saved path alone does not stop the question;
    // a last saved version equal to the mix does. The final row passes the changed mix as the
    // opened one, so the unchanged rule cannot answer for it.
    const std::vector<Case> cases{
        {"not composed", false, changed, std::nullopt, std::nullopt, false},
        {"no layers", true, empty, std::nullopt, std::nullopt, false},
        {"unchanged since opened", true, open, open, std::nullopt, false},
        {"never saved", true, changed, open, std::nullopt, true},
        {"saved path without a saved version", true, savedChanged, open, std::nullopt, true},
        {"changed after its save", true, savedChanged, open, saved, true},
        {"changed back to its saved content", true, saved, changed, saved, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(needsSaveBeforeClosing(c.composed, c.mix, c.opened, c.lastSaved), c.asks) << c.what;
    }
}

TEST(StudioOutputRules, monoAveragesTheChannelsAndNormaliseBringsThePeakToMinusOneDecibel) {
    const auto plain = applyExportOptions(pairOf({0.1f, -0.2f}, {0.3f, 0.0f}), false, false);
    EXPECT_EQ(plain.left, (std::vector<float>{0.1f, -0.2f}));
    EXPECT_EQ(plain.right, (std::vector<float>{0.3f, 0.0f}));
    EXPECT_EQ(plain.body, 7);

    const auto mono = applyExportOptions(pairOf({0.1f, -0.2f}, {0.3f, 0.0f}), true, false);
    EXPECT_EQ(mono.left, mono.right);
    // (0.1 + 0.3) / 2 = 0.2, and in the next frame (-0.2 + 0.0) / 2 = -0.1.
    EXPECT_FLOAT_EQ(mono.left[0], 0.2f);
    EXPECT_FLOAT_EQ(mono.left[1], -0.1f);

    const auto loud = applyExportOptions(pairOf({0.25f, -0.1f}, {0.05f, 0.0f}), false, true);
    // Minus one decibel is 10^(-1/20), about 0.8912509. The peak is 0.25, so the gain is about
    // 3.565 and the second sample, 0.4 times the peak in size, goes to about -0.3565.
    EXPECT_NEAR(loud.left[0], 0.8912509, 1e-6);
    EXPECT_NEAR(loud.left[1], -0.8912509 * 0.4, 1e-6);
    // The peak is sought in both channels and by size, not sign: here it is the -0.5 on the right,
    // which keeps its sign after the gain.
    const auto negativePeak = applyExportOptions(pairOf({0.1f}, {-0.5f}), false, true);
    EXPECT_NEAR(negativePeak.right[0], -0.8912509, 1e-6);

    // Silence (a peak of 0.0001 or less) stays as it is.
    const auto silent = applyExportOptions(pairOf({0.0001f, 0.0f}, {-0.00005f, 0.0f}), false, true);
    // The left peak lies right at the limit. Were it normalised, the gain would be nearly 9,000
    // and turn faint noise into full level.
    EXPECT_EQ(silent.left, (std::vector<float>{0.0001f, 0.0f}));
    EXPECT_EQ(silent.right, (std::vector<float>{-0.00005f, 0.0f}));
}

TEST(StudioOutputRules, theExportWriterWritesEveryFrameAfterTheOptionsInOneFile) {
    testing::TemporaryFolder folder{"studio-output-rules"};
    const fs::path file = folder.path() / "out.wav";
    // Trailing silence is kept: the writer trims nothing.
    writeExportWav(pairOf({0.5f, 0.1f, 0.0f, 0.0f}, {0.1f, 0.3f, 0.0f, 0.0f}), file, true, false);
    // A 44-byte header and four frames of six bytes, 68 bytes in all; trimming the two silent
    // frames would leave 56.
    ASSERT_EQ(fs::file_size(file), 44u + 4u * 6u);
    const StudioRenderer::Output read = readWav24(file);
    ASSERT_EQ(read.left.size(), 4u);
    EXPECT_EQ(read.left, read.right);
    // (0.5 + 0.1) / 2 = 0.3. One 24-bit step is about 0.00000012, so rounding stays well inside
    // the tolerance.
    EXPECT_NEAR(read.left[0], 0.3, 1e-6);

    // A write where a file stands in for the folder throws and leaves the file as it was.
    std::ofstream(folder.path() / "plain") << "text";
    EXPECT_THROW(writeExportWav(pairOf({0.5f}, {0.5f}), folder.path() / "plain" / "x.wav", false, false),
                 std::exception);
    EXPECT_EQ(fs::file_size(folder.path() / "plain"), 4u);
}

TEST(StudioOutputRules, theCountOfVariationsIsAnIntegerHeldWithinTwoAndTen) {
    struct Case {
        std::string answer;
        std::optional<int> count;
    };
    // Blanks around the number and a single sign are accepted; other text gives no count at all,
    // which differs from a number out of range, held to 2 or 10. The last two answers have 31
    // digits, more than a 64-bit integer holds, and are still held to the end their sign points
    // to.
    const std::vector<Case> cases{
        {"+4", 4},      {" 4 ", 4},         {"4", 4},           {"0", 2},
        {"-3", 2},      {"1", 2},           {"30", 10},         {"25", 10},
        {"five", {}},   {"", {}},           {"  ", {}},         {"4.5", {}},
        {"4x", {}},     {"+", {}},          {"--4", {}},        {"\t7\t", 7},
        {std::string("1") + std::string(30, '0'), 10},            {std::string("-1") + std::string(30, '0'), 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readVariationCount(c.answer), c.count) << "'" << c.answer << "'";
    }
}

TEST(StudioOutputRules, thePackageManifestNamesTheSoundAsMadeInStudio) {
    StudioMix mix;
    mix.name = "  Door slam ";
    mix.layers.resize(2);
    mix.layers[0].sound.length = 1.5;
    mix.layers[1].sound.length = 0.5;
    mix.layers[1].offset = 2;
    // The muted layer still counts in the description, which says two layers.
    mix.layers[1].muted = true;
    const ProjectManifest manifest = studioPackageManifest(mix, "Door slam", "2026-01-02T03:04:05Z", "Ada", "1.50 s");
    EXPECT_EQ(manifest.format, "zavlib-project");
    EXPECT_EQ(manifest.version, 2);
    EXPECT_EQ(manifest.app, "ZAV Vorlek");
    EXPECT_FALSE(manifest.libraryRoot);
    EXPECT_TRUE(manifest.includesAudio);
    // The typed name keeps its blanks here and in the entry, while the file names use the cleaned
    // name passed in.
    EXPECT_EQ(manifest.project.name, "  Door slam ");
    EXPECT_EQ(manifest.project.description, "A Studio sound: 2 layers, 1.50 s.");
    EXPECT_EQ(manifest.project.author, "Ada");
    EXPECT_EQ(manifest.project.created, "2026-01-02T03:04:05Z");
    EXPECT_EQ(manifest.project.updated, manifest.project.created);
    ASSERT_EQ(manifest.sounds.size(), 1u);
    const ProjectManifest::Entry& entry = manifest.sounds[0];
    EXPECT_EQ(entry.rel, "Made in Studio/Door slam.wav");
    EXPECT_EQ(entry.file, "Door slam.wav");
    EXPECT_EQ(entry.pool, "Studio");
    EXPECT_EQ(entry.name, "  Door slam ");
    EXPECT_EQ(entry.dur, mix.audibleEnd());
    EXPECT_FALSE(entry.category);
    EXPECT_FALSE(entry.sizeKb);
}

TEST(StudioOutputRules, aSavedPathIsTrustedOnlyAsARealFileInsideMadeInStudio) {
    testing::TemporaryFolder folder{"studio-output-trust"};
    const fs::path root = folder.path() / "Library";
    const fs::path made = root / "Imports" / "Made in Studio";
    fs::create_directories(made);
    std::ofstream(made / "Hit.wav") << "RIFF";
    std::ofstream(root / "Other.wav") << "RIFF";
    // The link's own path lies inside the folder but its target does not, so comparing path texts
    // would not be enough to refuse it.
    fs::create_symlink("/etc/hosts", made / "Link.wav");
    fs::create_directories(made / "Folder.wav");

    EXPECT_EQ(trustedSavedRelative((made / "Hit.wav").string(), root), "Imports/Made in Studio/Hit.wav");
    // The detour through ".." ends at the same file, and the result is the plain relative path
    // without it.
    EXPECT_EQ(trustedSavedRelative((made / ".." / "Made in Studio" / "Hit.wav").string(), root),
              "Imports/Made in Studio/Hit.wav");
    for (const std::string& untrusted :
         {(root / "Other.wav").string(), (made / ".." / ".." / "Other.wav").string(), std::string("/etc/hosts"),
          (made / "Link.wav").string(), (made / "Folder.wav").string(), (made / "Gone.wav").string(),
          std::string("Imports/Made in Studio/Hit.wav"), std::string()}) {
        EXPECT_FALSE(trustedSavedRelative(untrusted, root)) << untrusted;
    }
    EXPECT_FALSE(trustedSavedRelative(std::nullopt, root));
    // The file exists, but without an existing library root there is nothing to place it under.
    EXPECT_FALSE(trustedSavedRelative((made / "Hit.wav").string(), folder.path() / "Missing"));
}

TEST(StudioOutputRules, temporaryFoldersAreNewAndPrivate) {
    const fs::path first = makeStudioTemporaryFolder();
    const fs::path second = makeStudioTemporaryFolder();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.filename().string().starts_with("zav-studio-"));
    struct stat facts {};
    ASSERT_EQ(::stat(first.c_str(), &facts), 0);
    // The mask drops the file type bits, leaving the permissions: read, write and search for the
    // owner, nothing for group or others.
    EXPECT_EQ(facts.st_mode & 0777, 0700u);
    fs::remove_all(first);
    fs::remove_all(second);
}

} // namespace
} // namespace zav
