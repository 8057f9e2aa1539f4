/*
 * Writes sound files and damaged files to disk, opens them through openAudioFile or through one
 * named decoder, and compares what comes back with the samples that were written. The helpers at
 * the top read a reader to its end or for a single request, one buffer per channel. The tests then
 * cover formats, channel order, piece sizes, seeking, refusal, cut-short files, stated lengths and
 * use from many threads. Formats that cannot be written on the machine are left out of the tests
 * that run through the format table.
 */
#include "platform/AudioFileReader.h"

#include "../TestSounds.h"
#include "platform/AudioFileProviders.h"
#include "platform/TestRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// libsndfile 1.2.0 leaks its Vorbis header state when a cut-short Ogg file fails to open; that memory
// is not ours to free, so the leak checker is told to pass over it.
extern "C" const char* __lsan_default_suppressions() {
    // The leak checker looks this function up by its name, hence the C linkage. The pattern hides
    // leaks with that function in their allocation stack, wherever in this program they arise.
    return "leak:vorbis_info_init\n";
}

namespace zav {
namespace {

using test_sounds::Channels;

// The folder is not emptied, so files of an earlier run may still be there. Makers of links and
// pipes have to remove the old one first.
std::filesystem::path folderFor(const std::string& name) {
    const auto folder = testRunFolder() / "audio-file-reader" / name;
    std::filesystem::create_directories(folder);
    return folder;
}

// Everything from the reader's position to the end, read in pieces of `piece` frames.
Channels readAll(AudioFileReader& reader, std::size_t piece = 1000) {
    const std::size_t channels = reader.format().channelCount;
    Channels result(channels);
    // The buffers keep their size for the whole loop, so the pointers taken below stay valid.
    std::vector<std::vector<float>> buffers(channels, std::vector<float>(piece));
    std::vector<float*> pointers;
    for (auto& buffer : buffers) {
        pointers.push_back(buffer.data());
    }
    while (true) {
        const std::size_t got = reader.read(pointers, piece);
        EXPECT_LE(got, piece);
        for (std::size_t c = 0; c < channels; ++c) {
            result[c].insert(result[c].end(), buffers[c].begin(),
                             buffers[c].begin() + static_cast<std::ptrdiff_t>(got));
        }
        // Only a read of zero frames ends the loop. A short read is taken as it comes, so a reader
        // may give fewer frames than asked for before the end.
        if (got == 0) {
            return result;
        }
    }
}

// Makes a single read and shortens the result to what came. The seeking test compares that length
// with the frames that remain, so it also requires one call to fill the request when enough frames
// are left.
Channels readFrames(AudioFileReader& reader, std::size_t frames) {
    const std::size_t channels = reader.format().channelCount;
    Channels result(channels, std::vector<float>(frames));
    std::vector<float*> pointers;
    for (auto& buffer : result) {
        pointers.push_back(buffer.data());
    }
    const std::size_t got = reader.read(pointers, frames);
    for (auto& buffer : result) {
        buffer.resize(got);
    }
    return result;
}

// Both vectors must hold at least `count` samples, since nothing here checks it. Callers compare
// the sizes first or pass the size itself.
float largestDifference(const std::vector<float>& a, const std::vector<float>& b, std::size_t count) {
    float largest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        largest = std::max(largest, std::fabs(a[i] - b[i]));
    }
    return largest;
}

// The root mean square level of the middle half, away from the coders' ramps at both ends.
float middleLevel(const std::vector<float>& samples) {
    // For 24000 samples this takes 6000 up to 18000. An empty vector gives 0 divided by 0, which
    // is not a number, and the EXPECT_NEAR on it then fails.
    const std::size_t from = samples.size() / 4;
    const std::size_t to = samples.size() - samples.size() / 4;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return static_cast<float>(std::sqrt(sum / static_cast<double>(to - from)));
}

// One row describes how a file is written and what is expected on reading it: `lossless` picks
// between a sample-by-sample comparison and one of length and level, and `decoder` is the name
// openAudioFile's reader must report.
struct FormatCase {
    const char* name;
    const char* extension;
    int sndfileFormat; // 0: written as m4a with FFmpeg's encoder
    bool lossless;
    const char* decoder;
};

const std::vector<FormatCase>& formatCases() {
    static const std::vector<FormatCase> cases = {
        {"wav16", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true, "libsndfile"},
        {"wavFloat", "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, true, "libsndfile"},
        {"aiff24", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, true, "libsndfile"},
        {"caf16", "caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, true, "libsndfile"},
        {"flac", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true, "libsndfile"},
        {"vorbis", "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false, "libsndfile"},
        {"mp3", "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false, "libsndfile"},
        {"m4a", "m4a", 0, false, "ffmpeg"},
    };
    return cases;
}

// Writes the case's file; false (the test then skips the case) when nothing here can write it.
bool writeCase(const FormatCase& format, const std::filesystem::path& file, const Channels& channels,
               int rate) {
    // Zero stands for the m4a row, which libsndfile does not write here.
    if (format.sndfileFormat == 0) {
        return test_sounds::writeM4a(file, channels, rate);
    }
    return test_sounds::writeSound(file, channels, rate, format.sndfileFormat);
}

TEST(AudioFileReader, everyFormatOpensWithItsShapeAndGivesBackTheSound) {
    const auto folder = folderFor("formats");
    constexpr int rate = 48000;
    constexpr std::int64_t frames = 24000;
    // A louder left channel, so that a swapped or mixed channel order shows.
    Channels channels = test_sounds::sine(2, frames, rate, 440, 0.5f);
    for (float& sample : channels[1]) {
        sample *= 0.5f;
    }
    for (const FormatCase& format : formatCases()) {
        SCOPED_TRACE(format.name);
        const auto file = folder / (std::string(format.name) + "." + format.extension);
        if (!writeCase(format, file, channels, rate)) {
            // A left-out format does not fail the test, so the note is the one sign that it was
            // not covered.
            std::printf("note: %s cannot be written here; case left out\n", format.name);
            continue;
        }
        const auto reader = openAudioFile(file);
        EXPECT_EQ(reader->decoderName(), format.decoder);
        EXPECT_EQ(reader->format().sampleRate, rate);
        EXPECT_EQ(reader->format().channelCount, 2u);
        ASSERT_TRUE(reader->format().frameCount.has_value());
        // Taken before reading, so that the length stated on opening is what gets compared.
        const std::int64_t stated = *reader->format().frameCount;
        const Channels decoded = readAll(*reader);
        ASSERT_EQ(decoded.size(), 2u);
        EXPECT_EQ(reader->position(), static_cast<std::int64_t>(decoded[0].size()));
        if (format.lossless) {
            EXPECT_EQ(stated, frames);
            ASSERT_EQ(decoded[0].size(), static_cast<std::size_t>(frames));
            for (std::size_t c = 0; c < 2; ++c) {
                // One step of a 16-bit sample is 1/32768, about 0.00003, so rounding stays inside
                // the tolerance.
                EXPECT_LT(largestDifference(decoded[c], channels[c], frames), 1e-4f) << "channel " << c;
            }
        } else {
            // Lossy coders pad and smear, but keep the length close and the levels of both channels.
            EXPECT_NEAR(static_cast<double>(stated), static_cast<double>(frames), 2200.0);
            EXPECT_NEAR(static_cast<double>(decoded[0].size()), static_cast<double>(frames), 2200.0);
            // A sine's root mean square is its peak divided by the square root of 2: about 0.354
            // on the left and 0.177 on the right. Swapped channels would miss by 0.177, far more
            // than the 0.02 allowed.
            EXPECT_NEAR(middleLevel(decoded[0]), 0.5f / std::sqrt(2.0f), 0.02f);
            EXPECT_NEAR(middleLevel(decoded[1]), 0.25f / std::sqrt(2.0f), 0.02f);
        }
    }
}

TEST(AudioFileReader, channelsComeApartInTheirOrderThroughBothDecoders) {
    const auto folder = folderFor("channels");
    constexpr std::int64_t frames = 5000;
    // Six channels, each a constant of its own: any mix-up of the interleaving shows as a wrong value.
    Channels channels(6, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels.size(); ++c) {
        // The channels get -0.25, -0.15, -0.05, 0.05, 0.15 and 0.25, so a flipped sign would also
        // look like another channel.
        std::fill(channels[c].begin(), channels[c].end(), 0.1f * static_cast<float>(c + 1) - 0.35f);
    }
    const auto file = folder / "six.wav";
    ASSERT_TRUE(test_sounds::writeSound(file, channels, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    using Open = std::function<std::unique_ptr<AudioFileReader>(const std::filesystem::path&)>;
    for (const auto& [name, open] : std::vector<std::pair<const char*, Open>>{
             {"libsndfile", openWithLibsndfile}, {"ffmpeg", openWithFfmpeg}}) {
        SCOPED_TRACE(name);
        const auto reader = open(file);
        ASSERT_EQ(reader->format().channelCount, 6u);
        // 777 does not divide 5000: six full pieces make 4662 frames and the last one holds 338,
        // so the split is checked on an uneven end too.
        const Channels decoded = readAll(*reader, 777);
        ASSERT_EQ(decoded.size(), 6u);
        for (std::size_t c = 0; c < 6; ++c) {
            ASSERT_EQ(decoded[c].size(), static_cast<std::size_t>(frames));
            // The file stores 32-bit floats, so nothing is rounded and the values must match
            // exactly.
            EXPECT_EQ(largestDifference(decoded[c], channels[c], frames), 0.0f) << "channel " << c;
        }
    }
}

TEST(AudioFileReader, bothDecodersAgreeOnLosslessFiles) {
    const auto folder = folderFor("agree");
    const Channels channels = test_sounds::noise(2, 30000, 0.8f);
    for (const auto& [name, format] :
         std::vector<std::pair<const char*, int>>{{"agree.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                                  {"agree.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24}}) {
        SCOPED_TRACE(name);
        const auto file = folder / name;
        ASSERT_TRUE(test_sounds::writeSound(file, channels, 44100, format));
        const auto sndfile = openWithLibsndfile(file);
        const auto ffmpeg = openWithFfmpeg(file);
        // Compares the whole format, so rate, channel count and stated length have to match
        // between the decoders.
        EXPECT_EQ(sndfile->format(), ffmpeg->format());
        EXPECT_TRUE(sndfile->completeness().exactLength);
        EXPECT_TRUE(ffmpeg->completeness().exactLength);
        // The two readers use different piece sizes, so neither agreement nor length may depend on
        // how the reads are cut.
        const Channels a = readAll(*sndfile, 4096);
        const Channels b = readAll(*ffmpeg, 333);
        ASSERT_EQ(a[0].size(), 30000u);
        ASSERT_EQ(b[0].size(), 30000u);
        for (std::size_t c = 0; c < 2; ++c) {
            // Tight enough to catch a different scale. Dividing 16-bit samples by 32767 in one
            // decoder and 32768 in the other would differ by about 0.00002 near the level of 0.8.
            EXPECT_LT(largestDifference(a[c], b[c], 30000), 1e-6f);
        }
    }
}

TEST(AudioFileReader, readsInAnyPieceSizeGiveTheSameSamples) {
    const auto folder = folderFor("pieces");
    const Channels channels = test_sounds::noise(1, 50000, 0.9f);
    const auto file = folder / "pieces.flac";
    ASSERT_TRUE(test_sounds::writeSound(file, channels, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    // The request is larger than the file, which offers the reader room for all 50000 frames at
    // once.
    const Channels whole = readAll(*openAudioFile(file), 60000);
    ASSERT_EQ(whole[0].size(), 50000u);
    // Pieces below, at and above the decoders' own chunk size.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{8193}}) {
        SCOPED_TRACE(piece);
        const Channels pieces = readAll(*openAudioFile(file), piece);
        // Exact equality holds because the same decoder reads the same file; only the cuts between
        // reads differ.
        EXPECT_EQ(pieces, whole);
    }
}

TEST(AudioFileReader, seekingGivesTheSameSamplesAsReadingThrough) {
    const auto folder = folderFor("seek");
    constexpr int rate = 44100;
    const Channels channels = test_sounds::noise(2, 40000, 0.7f);
    const auto wav = folder / "seek.wav";
    const auto flac = folder / "seek.flac";
    ASSERT_TRUE(test_sounds::writeSound(wav, channels, rate, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    ASSERT_TRUE(test_sounds::writeSound(flac, channels, rate, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    using Open = std::function<std::unique_ptr<AudioFileReader>(const std::filesystem::path&)>;
    const std::vector<std::tuple<const char*, std::filesystem::path, Open>> cases = {
        {"wav libsndfile", wav, openWithLibsndfile},
        {"wav ffmpeg", wav, openWithFfmpeg},
        {"flac libsndfile", flac, openWithLibsndfile},
        {"flac ffmpeg", flac, openWithFfmpeg},
    };
    for (const auto& [name, file, open] : cases) {
        SCOPED_TRACE(name);
        const auto reader = open(file);
        // This leaves the reader at the end of the file, so the first seek below already has to
        // bring it back from there.
        const Channels everything = readAll(*reader);
        ASSERT_EQ(everything[0].size(), 40000u);
        // Forward, backward, to the start after the end, and to the last frame.
        for (const std::int64_t target :
             {std::int64_t{12345}, std::int64_t{777}, std::int64_t{0}, std::int64_t{39999}}) {
            SCOPED_TRACE(target);
            reader->seek(target);
            EXPECT_EQ(reader->position(), target);
            const Channels part = readFrames(*reader, 1000);
            // Near the end fewer frames are left than asked for: from 39999 just 1 of the 1000 can
            // come.
            const std::size_t expected =
                std::min<std::size_t>(1000, 40000 - static_cast<std::size_t>(target));
            ASSERT_EQ(part[0].size(), expected);
            for (std::size_t c = 0; c < 2; ++c) {
                const std::vector<float> want(everything[c].begin() + target,
                                              everything[c].begin() + target +
                                                  static_cast<std::ptrdiff_t>(expected));
                // Compared with this decoder's own full read rather than the written noise, so the
                // 16-bit rounding is on both sides and the match can be exact.
                EXPECT_EQ(part[c], want) << "channel " << c;
            }
            EXPECT_EQ(reader->position(), target + static_cast<std::int64_t>(expected));
        }
        // A negative position is refused with the reader's own error type, not moved to 0.
        EXPECT_THROW(reader->seek(-1), AudioFileError);
    }
}

TEST(AudioFileReader, compressedFilesStartOverTheSameAfterSeekingToTheStart) {
    const auto folder = folderFor("restart");
    const Channels channels = test_sounds::sine(2, 30000, 44100, 220, 0.6f);
    for (const FormatCase& format : formatCases()) {
        // The lossless formats are left to the seeking test above, which demands exact equality.
        if (format.lossless) {
            continue;
        }
        SCOPED_TRACE(format.name);
        const auto file = folder / (std::string(format.name) + "." + format.extension);
        if (!writeCase(format, file, channels, 44100)) {
            continue;
        }
        const auto reader = openAudioFile(file);
        const Channels first = readAll(*reader);
        // The first pass ran to the end, so the decoder has to recover from its end state as well
        // as go back.
        reader->seek(0);
        EXPECT_EQ(reader->position(), 0);
        const Channels again = readAll(*reader);
        ASSERT_EQ(again[0].size(), first[0].size());
        for (std::size_t c = 0; c < 2; ++c) {
            // A decoder restarted mid-stream may differ in the last bits, but a shift by even one frame
            // of this sine would differ by 0.02.
            EXPECT_LT(largestDifference(first[c], again[c], first[c].size()), 2e-3f) << "channel " << c;
        }
    }
}

// Runs `body` with the process's standard error going to a file, and gives back what was written there.
std::string captureStandardError(const std::function<void()>& body) {
    const auto file = folderFor("stderr") / "captured.txt";
    // Text still buffered from before must go to the real standard error, not into the captured
    // file.
    std::fflush(stderr);
    // The redirection works on descriptor 2 itself, so output that a C library writes without
    // going through std::cerr is caught as well. The copy kept here is what brings the old target
    // back.
    const int saved = ::dup(2);
    const int target = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(target, 2);
    ::close(target);
    // `body` must not throw: the lines that restore descriptor 2 come after it and would be
    // skipped.
    body();
    // Flushed while descriptor 2 still leads to the file, or late text would escape the capture.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    return test_sounds::readBytes(file);
}

// `make` puts the bad file into the given folder and returns its path. Two tests call it, and
// folders outlast a run, so it must work when its file is already there.
struct BrokenCase {
    const char* name;
    std::function<std::filesystem::path(const std::filesystem::path& folder)> make;
};

std::vector<BrokenCase> filesThatAreNoSound() {
    using test_sounds::wavBytes;
    using test_sounds::writeBytes;
    return {
        {"empty",
         [](const auto& folder) {
             writeBytes(folder / "empty.wav", "");
             return folder / "empty.wav";
         }},
        {"text named wav",
         [](const auto& folder) {
             writeBytes(folder / "text.wav", "These are the minutes of the meeting, not a sound.\n");
             return folder / "text.wav";
         }},
        {"text named m4a",
         [](const auto& folder) {
             writeBytes(folder / "text.m4a", std::string(5000, 'x'));
             return folder / "text.m4a";
         }},
        {"text named mp3",
         [](const auto& folder) {
             writeBytes(folder / "text.mp3", "ID3 is not how this file starts, it is only words.\n");
             return folder / "text.mp3";
         }},
        {"absurd channel count",
         [](const auto& folder) {
             // 65535 is the largest count the 16-bit header field can hold. The header states 100
             // frames of data and 4 are present, so a reader that sized its buffers by the channel
             // count would ask for far too much.
             writeBytes(folder / "channels.wav", wavBytes(65535, 44100, 65535u * 2 * 100, 65535u * 2 * 4));
             return folder / "channels.wav";
         }},
        {"zero sample rate",
         [](const auto& folder) {
             // The stated and the present size are both 4000 bytes, so the rate of 0 is what the
             // reader has to object to. Dividing by it would be the danger.
             writeBytes(folder / "rate.wav", wavBytes(2, 0, 4000, 4000));
             return folder / "rate.wav";
         }},
        {"huge header chunk",
         [](const auto& folder) {
             // A chunk before the format chunk that claims almost 4 GiB.
             std::string bytes = "RIFF";
             test_sounds::putLE(bytes, 0xFFFFFFF0u, 4);
             // Two fields in a row: the form type WAVE and the name of the chunk, LIST. The size
             // that follows claims 4294967040 bytes, while 64 are there.
             bytes += "WAVELIST";
             test_sounds::putLE(bytes, 0xFFFFFF00u, 4);
             bytes += std::string(64, 'a');
             writeBytes(folder / "header.wav", bytes);
             return folder / "header.wav";
         }},
        {"huge id3 tag",
         [](const auto& folder) {
             // An ID3v2 tag whose stated size (256 MiB) runs far past the end of the file.
             std::string bytes = "ID3";
             // After two version bytes and a flag byte come four size bytes that carry 7 bits
             // each. Four times 7f gives 2 to the 28th minus 1, or 268435455. The length of 7 is
             // passed because the bytes contain zeros.
             bytes += std::string("\x04\x00\x00\x7f\x7f\x7f\x7f", 7);
             bytes += std::string(2000, '\0');
             writeBytes(folder / "tag.mp3", bytes);
             return folder / "tag.mp3";
         }},
        {"folder named like a sound",
         [](const auto& folder) {
             std::filesystem::create_directories(folder / "folder.wav");
             return folder / "folder.wav";
         }},
        {"named pipe",
         [](const auto& folder) {
             const auto path = folder / "pipe.wav";
             // mkfifo fails on a path that exists, so a pipe from an earlier run goes first.
             // Opening a pipe for reading normally waits for a writer, and none ever comes here.
             std::filesystem::remove(path);
             ::mkfifo(path.c_str(), 0600);
             return path;
         }},
        {"dangling link",
         [](const auto& folder) {
             const auto path = folder / "dangling.wav";
             // Removes the link itself, not its target. Creating a link over an existing one would
             // throw.
             std::filesystem::remove(path);
             std::filesystem::create_symlink(folder / "nowhere.wav", path);
             return path;
         }},
        {"missing", [](const auto& folder) { return folder / "missing.flac"; }},
    };
}

TEST(AudioFileReader, filesThatAreNoSoundAreRefusedWithASentenceNamingThem) {
    const auto folder = folderFor("broken");
    for (const BrokenCase& broken : filesThatAreNoSound()) {
        SCOPED_TRACE(broken.name);
        const auto path = broken.make(folder);
        // Runs aside so that a decoder that blocks (on a pipe, say) fails the test instead of hanging it.
        auto attempt = std::async(std::launch::async, [path]() -> std::string {
            try {
                openAudioFile(path);
                // A file that is accepted by mistake gives this word, which then fails the
                // comparison with the expected sentence.
                return "opened";
            } catch (const AudioFileError& error) {
                // The error must carry the path as it was passed in, also for the dangling link,
                // where the target's name would be the wrong one.
                EXPECT_EQ(error.path(), path);
                EXPECT_FALSE(error.detail().empty());
                return error.message();
            }
        });
        ASSERT_EQ(attempt.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        // The whole sentence is compared, so a change to the wording in the reader has to be made
        // here too.
        EXPECT_EQ(attempt.get(), "This sound file could not be opened: " + path.string());
    }
}

TEST(AudioFileReader, refusingDamagedFilesPrintsNothing) {
    const auto folder = folderFor("quiet");
    const std::string written = captureStandardError([&] {
        for (const BrokenCase& broken : filesThatAreNoSound()) {
            // The files are opened on the test's own thread here, without a time limit, so a
            // decoder waiting on the pipe would stop the whole run.
            if (std::string_view(broken.name) == "named pipe") {
                continue;
            }
            EXPECT_THROW(openAudioFile(broken.make(folder)), AudioFileError) << broken.name;
        }
    });
    EXPECT_EQ(written, "");
}

TEST(AudioFileReader, cutShortFilesReadWhatIsThereAndNeverFailOtherwise) {
    const auto folder = folderFor("truncated");
    constexpr int rate = 44100;
    const Channels channels = test_sounds::noise(2, 44100, 0.5f);
    for (const FormatCase& format : formatCases()) {
        for (const double kept : {0.6, 0.1}) {
            SCOPED_TRACE(std::string(format.name) + " kept " + std::to_string(kept));
            // The kept share is part of the name, so the two cuts of one format are separate
            // files.
            const auto file =
                folder / (std::string(format.name) + "-" + std::to_string(kept) + "." + format.extension);
            if (!writeCase(format, file, channels, rate)) {
                continue;
            }
            const auto size = std::filesystem::file_size(file);
            test_sounds::truncateTo(file, static_cast<std::size_t>(static_cast<double>(size) * kept));
            std::unique_ptr<AudioFileReader> reader;
            try {
                reader = openAudioFile(file);
            } catch (const AudioFileError&) {
                // Only AudioFileError counts as a refusal. Another exception type leaves the loop
                // and fails the test.
                continue; // refusing a cut-short file is as good as reading its start
            }
            std::size_t total = 0;
            std::vector<std::vector<float>> buffers(2, std::vector<float>(4096));
            std::vector<float*> pointers{buffers[0].data(), buffers[1].data()};
            // Reading goes on after reported damage until the reader says there is nothing more.
            for (int attempt = 0; attempt < 10000; ++attempt) {
                std::size_t got = 0;
                try {
                    got = reader->read(pointers, 4096);
                } catch (const AudioFileError&) {
                    // A failed read still uses up one of the 10000 attempts, so a reader that
                    // reports damage forever ends the loop. A whole file of 44100 frames needs
                    // about 11 full reads.
                    continue;
                }
                if (got == 0) {
                    break;
                }
                total += got;
            }
            // An upper bound alone: how much survives a cut depends on the format, but a reader
            // must not give more than was written, apart from the coders' padding.
            EXPECT_LE(total, 44100u + 2200u);
        }
    }
}

// A header that promises more sound data than the file holds is told when the file opens; so is
// whether the stated length is exact. A writer's "size unknown" is not damage.
TEST(AudioFileReader, aHeaderThatPromisesMoreThanTheFileHoldsIsTold) {
    const auto folder = folderFor("completeness");
    // `cut` and `exact` are separate answers: a cut file can still state exactly how many frames
    // it holds, while a whole Vorbis file does not claim an exact length.
    struct Case {
        const char* file;
        int format;
        bool cut;
        bool exact;
    };
    const std::vector<Case> cases = {
        {"whole.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, false, true},
        {"whole.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, false, true},
        {"whole.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false, true},
        {"whole.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false, false},
        {"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true, true},
        {"cut.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto file = folder / c.file;
        ASSERT_TRUE(c.cut ? test_sounds::writeCutSound(file, c.format)
                          : test_sounds::writeSound(file, test_sounds::sine(1, 44100, 44100, 440, 0.5f), 44100,
                                                    c.format));
        const auto reader = openAudioFile(file);
        EXPECT_EQ(reader->completeness().cutShort, c.cut);
        EXPECT_EQ(reader->completeness().exactLength, c.exact);
        // The frame count is what the file holds: a little less than half of a cut one (its header
        // takes a part of the half that is kept).
        const std::int64_t frames = *reader->format().frameCount;
        // With a 44-byte WAV header, for example, the file has 88200 + 44 bytes. Half is 44122,
        // and without the header 44078 bytes remain, which is 22039 frames of 16 bits. The lower
        // bound leaves room for longer headers.
        if (c.cut) {
            EXPECT_GT(frames, 21'900);
            EXPECT_LT(frames, 22'050);
        } else {
            EXPECT_EQ(frames, 44'100);
        }
    }
    // A streaming writer's data size of 0xFFFFFFFF (it could not go back to write the size) is whole.
    std::string streamed = test_sounds::wavBytes(1, 44100, 0xFFFFFFFFu, 2000);
    test_sounds::writeBytes(folder / "streamed.wav", streamed);
    // Taken literally, the size would promise about 4 GiB against 2000 bytes and look like a cut
    // file.
    EXPECT_FALSE(openAudioFile(folder / "streamed.wav")->completeness().cutShort);
}

TEST(AudioFileReader, readersOnManyThreadsNeverDisturbEachOther) {
    // Good and bad files opened side by side: a descriptor closed twice by one reader would close
    // another reader's file in the meantime.
    const auto folder = folderFor("threads");
    std::vector<std::pair<std::filesystem::path, bool>> files;
    for (int i = 0; i < 6; ++i) {
        const auto good = folder / ("good " + std::to_string(i) + (i % 2 == 0 ? ".wav" : ".flac"));
        // The lengths run from 3000 to 3005 frames, so decoding another file's data would usually
        // show in the frame count.
        ASSERT_TRUE(test_sounds::writeSound(good, test_sounds::noise(2, 3000 + i, 0.5f), 44100,
                                            i % 2 == 0 ? SF_FORMAT_WAV | SF_FORMAT_PCM_16
                                                       : SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
        files.emplace_back(good, true);
        const auto bad = folder / ("bad " + std::to_string(i) + ".wav");
        test_sounds::writeBytes(bad, "no sound in here " + std::to_string(i));
        files.emplace_back(bad, false);
    }
    // The threads count their mistakes here and the test checks the sum once after joining them.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // `t` is captured by value because the loop changes it while the threads start. The rest
        // is captured by reference and lives until the joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 30; ++round) {
                for (std::size_t k = 0; k < files.size(); ++k) {
                    // Each thread starts one file further on, so at the same moment some open good
                    // files while others fail on bad ones. Thread 0 begins with a good file,
                    // thread 1 with a bad one.
                    const auto& [path, good] = files[(k + static_cast<std::size_t>(t)) % files.size()];
                    try {
                        const auto reader = openAudioFile(path);
                        const Channels decoded = readAll(*reader, 4096);
                        // The stated length is optional, and an absent one compares unequal to a
                        // number, so a good file without a length counts as wrong too.
                        if (!good || reader->decoderName() != "libsndfile" ||
                            static_cast<std::int64_t>(decoded[0].size()) != reader->format().frameCount) {
                            ++wrong;
                        }
                    } catch (const AudioFileError&) {
                        // For a bad file the exception is the right outcome and is not counted.
                        if (good) {
                            ++wrong;
                        }
                    }
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(AudioFileReader, aLengthTheHeaderOverstatesIsNotTrusted) {
    const auto folder = folderFor("overstated");
    // The data chunk claims a billion frames; only 1000 are there.
    const auto file = folder / "overstated.wav";
    // At 2 bytes a frame, the 2000000000 stated bytes are the billion frames and the 2000 present
    // ones are the 1000.
    test_sounds::writeBytes(file, test_sounds::wavBytes(1, 8000, 2'000'000'000u, 2000));
    const auto reader = openAudioFile(file);
    const Channels decoded = readAll(*reader);
    EXPECT_EQ(decoded[0].size(), 1000u);
    // The reader may leave the length out, which counts as 0 here, but a length it does state has
    // to stay within the limit.
    EXPECT_LE(reader->format().frameCount.value_or(0), AudioFileLimits::maxFrames);
}

} // namespace
} // namespace zav
