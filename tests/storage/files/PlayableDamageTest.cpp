#include "storage/files/PlayableDamage.h"

#include "../../TestSounds.h"
#include "platform/TestRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using FormatBridge::Outcome;

fs::path freshFolder(const std::string& name) {
    const fs::path folder = testRunFolder() / "playable-damage" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

constexpr int kWav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kFlac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
constexpr int kCaf = SF_FORMAT_CAF | SF_FORMAT_PCM_16;

void writeTone(const fs::path& file, double seconds, int format) {
    ASSERT_TRUE(test_sounds::writeSound(
        file, test_sounds::sine(1, static_cast<std::int64_t>(seconds * 44100), 44100, 440, 0.5f), 44100, format));
}

// What the one who opens a bridged sound learns: a file that does not hold its whole sound is damaged,
// whether it is opened as it is, its conversion failed, or the converter kept only a part of it.
TEST(PlayableDamage, aSoundThatDoesNotHoldItsWholeLengthIsDamaged) {
    const fs::path folder = freshFolder("cases");
    writeTone(folder / "whole.wav", 1.0, kWav);
    ASSERT_TRUE(test_sounds::writeCutSound(folder / "cut.wav", kWav));
    writeTone(folder / "whole.flac", 1.0, kFlac);
    ASSERT_TRUE(test_sounds::writeCutSound(folder / "cut.flac", kFlac));
    writeTone(folder / "whole copy.caf", 1.0, kCaf);
    writeTone(folder / "part copy.caf", 0.3, kCaf);
    writeTone(folder / "whole.ogg", 1.0, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    test_sounds::writeBytes(folder / "text.flac", "not a sound at all");
    struct Case {
        const char* source;
        const char* opened; // the outcome's file; the source's own when it is the source
        bool converted;
        bool damaged;
    };
    const std::vector<Case> cases = {
        {"whole.wav", "whole.wav", false, false},
        {"cut.wav", "cut.wav", false, true},
        {"whole.flac", "whole.flac", false, false}, // not converted, and reads whole
        {"cut.flac", "cut.flac", false, true},
        {"whole.flac", "whole copy.caf", true, false},
        {"cut.flac", "part copy.caf", true, true},   // the converter kept what it could decode
        {"whole.flac", "part copy.caf", true, true}, // shorter than the source states
        {"whole.ogg", "whole.ogg", false, false},    // a compressed stream ends where it ends
        {"text.flac", "text.flac", false, false},    // does not open: its opening says so
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " as " + c.opened);
        const fs::path opened = folder / c.opened;
        const Outcome outcome = c.converted ? Outcome::converted(opened) : Outcome::native(opened);
        EXPECT_EQ(FormatBridge::playableIsDamaged(folder / c.source, outcome), c.damaged);
    }
}

// Through the bridge itself: a FLAC cut after its header is damaged whatever the converter makes of it
// (no copy at all, or a copy of its first frames), and a whole one is not.
TEST(PlayableDamage, aFlacCutAfterItsHeaderIsDamagedWhateverTheConverterMakesOfIt) {
    const fs::path folder = freshFolder("bridged");
    writeTone(folder / "whole.flac", 1.0, kFlac);
    ASSERT_TRUE(test_sounds::writeCutSound(folder / "cut.flac", kFlac));
    for (const auto& [name, damaged] : std::vector<std::pair<const char*, bool>>{{"whole.flac", false},
                                                                                {"cut.flac", true}}) {
        SCOPED_TRACE(name);
        const fs::path source = folder / name;
        const Outcome outcome = FormatBridge::playableURLNow(source);
        EXPECT_EQ(FormatBridge::playableIsDamaged(source, outcome), damaged);
    }
}

} // namespace
} // namespace zav
