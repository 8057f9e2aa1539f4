#include "../../TestSounds.h"
#include "../ModelTestSupport.h"
#include "../../LoopbackServer.h"
#include "model/tasks/PreviewTasks.h"
#include "storage/library/WaveformPeaks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackServer;
using namespace std::chrono_literals;

std::string readBytes(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

std::size_t entriesIn(const fs::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

// ---- The extension of a downloaded preview ---------------------------------------------------------

TEST(PreviewFileExtension, takesTheFinalURLThenTheMimeTypeThenTheRequestedURLThenAudio) {
    struct Case {
        const char* finalURL;
        const char* mimeType;
        const char* requested;
        const char* expected;
    };
    for (const Case& c : {
             Case{"https://cdn.example/a/preview.MP3?sig=1", "audio/wav", "https://x/p.ogg", "mp3"},
             Case{"https://cdn.example/a/preview", "audio/mpeg", "https://x/p.ogg", "mp3"},
             Case{"https://cdn.example/a/preview", "Audio/X-WAV", "", "wav"},
             Case{"https://cdn.example/a/preview.txt", "application/ogg", "", "ogg"},
             Case{"https://cdn.example/a/preview", "text/plain", "https://x/p.FLAC#t=1", "flac"},
             Case{"https://cdn.example/a/preview", "text/plain", "https://x/preview", "audio"},
             Case{"https://cdn.example/", "", "https://x/file.exe", "audio"},
             Case{"https://cdn.example/sound.aifc", "", "", "aifc"},
             Case{"https://cdn.example/dir.wav/preview", "audio/x-caf", "", "caf"},
             Case{"", "audio/opus", "", "opus"},
         }) {
        EXPECT_EQ(previewFileExtension(c.finalURL, c.mimeType, c.requested), c.expected)
            << c.finalURL << " | " << c.mimeType << " | " << c.requested;
    }
}

TEST(PreviewLocation, pathsAndFileURLsAreLocalEverythingWithAnotherSchemeIsNot) {
    for (const char* local : {"/a/b.wav", "relative.wav", "file:///a/b.wav", "FILE:/a/b.wav"}) {
        EXPECT_TRUE(isLocalLocation(local)) << local;
    }
    for (const char* remote : {"https://x/y", "http://x/y", "ftp://x/y", "data:audio/wav;base64,AAAA"}) {
        EXPECT_FALSE(isLocalLocation(remote)) << remote;
    }
}

// ---- Peaks of a preview ----------------------------------------------------------------------------

class PreviewPeaks : public ::testing::Test {
protected:
    PreviewPeaks() {
        fetch.temporaryFolder = temporary;
        test_sounds::writeSound(tone, test_sounds::sine(1, 22'050, 44'100, 440, 0.5f), 44'100,
                                SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        toneBytes = readBytes(tone);
    }

    // What the server answers, by path.
    void serve(const std::string& path, const LoopbackServer::Send& send, const std::atomic<bool>& stopping) {
        if (path == "/tone.wav") {
            send(LoopbackServer::response("200 OK", "Content-Type: audio/wav\r\n", toneBytes));
        } else if (path == "/preview") {
            send(
                LoopbackServer::response("200 OK", "Content-Type: text/plain; charset=utf-8\r\n", toneBytes));
        } else if (path == "/not-modified") {
            send("HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n");
        } else if (path == "/to-file") {
            send("HTTP/1.1 302 Found\r\nLocation: file://" + tone.string() +
                 "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else if (path == "/empty") {
            send(LoopbackServer::response("200 OK", "", ""));
        } else if (path == "/false-length") {
            send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" +
                 toneBytes.substr(0, 500));
        } else if (path == "/endless") {
            send("HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\nConnection: close\r\n\r\n");
            const std::string chunk(1 << 16, '\0');
            while (!stopping && send(chunk)) {
            }
        } else if (path == "/trickle") {
            // Ten bytes every 10 ms for ten minutes: a fetch that waited for its end would take that long.
            send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n");
            for (int i = 0; i < 60'000 && !stopping && send(std::string(10, '\0')); ++i) {
                std::this_thread::sleep_for(10ms);
            }
        } else if (path == "/exact" || path == "/one-more" || path == "/one-more-unannounced") {
            const std::string& body = path == "/exact" ? exact : oneMore;
            if (path == "/one-more-unannounced") {
                send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
            } else {
                send(LoopbackServer::response("200 OK", "Content-Type: audio/wav\r\n", body));
            }
        } else {
            send(LoopbackServer::response("404 Not Found", "", "not here\n"));
        }
    }

    std::optional<PeakSnapshot> load(const std::string& location, std::stop_token stop = {}) {
        return loadPreviewPeaks(location, stop, fetch);
    }

    // A WAV file of exactly 32 MiB (16-bit mono), and the same with one more byte after its data.
    void makeBigSounds() {
        const std::int64_t frames = (std::int64_t{32} << 20) / 2 - 22; // 44-byte header
        const fs::path file = scratch / "big.wav";
        test_sounds::writeSound(file, test_sounds::sine(1, frames, 48'000, 100, 0.5f), 48'000,
                                SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        exact = readBytes(file);
        oneMore = exact + '\0';
    }

    fs::path scratch = testing::makeTemporaryFolder("peaks");
    fs::path temporary = testing::makeTemporaryFolder("peaks-temporary");
    fs::path tone = scratch / "tone.wav";
    std::string toneBytes;
    std::string exact;
    std::string oneMore;
    PreviewPeakFetch fetch;
    // A small send buffer, so that the bytes counted as sent are about those the client took.
    LoopbackServer server{[this](const std::string& path, const LoopbackServer::Send& send,
                                 const std::atomic<bool>& stopping) { serve(path, send, stopping); },
                          64 * 1024};
};

TEST_F(PreviewPeaks, localFilesAreMeasuredWhereTheyLieWithoutTheNetwork) {
    const auto expected = computePeaks(tone, kDetailWaveformSlices);
    ASSERT_TRUE(expected);
    EXPECT_EQ(expected->p.size(), kDetailWaveformSlices);
    EXPECT_EQ(load(tone.string()), expected);
    EXPECT_EQ(load("file://" + tone.string()), expected);
    EXPECT_EQ(load("file:///" + scratch.relative_path().string() + "/tone%2Ewav"), expected)
        << "escapes decoded";
    EXPECT_EQ(load((scratch / "missing.wav").string()), std::nullopt);
    test_sounds::writeSound(scratch / "empty.wav", test_sounds::silence(1, 0), 44'100,
                            SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(load((scratch / "empty.wav").string()), std::nullopt) << "0 frames";
    std::ofstream(scratch / "text.wav") << "not a sound at all";
    EXPECT_EQ(load((scratch / "text.wav").string()), std::nullopt);
    EXPECT_EQ(server.requests(), 0);
    EXPECT_EQ(entriesIn(temporary), 0u);
}

// A copy cut short has no waveform to show or to store for its row, whatever part of it decodes.
TEST_F(PreviewPeaks, aFileCutShortHasNoWaveformWhereverItComesFrom) {
    for (const auto& [name, format] : {std::pair{"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                       std::pair{"cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}}) {
        SCOPED_TRACE(name);
        const fs::path cut = scratch / name;
        ASSERT_TRUE(test_sounds::writeCutSound(cut, format));
        ASSERT_TRUE(computePeaks(cut, kDetailWaveformSlices)) << "some of it decodes";
        EXPECT_EQ(load(cut.string()), std::nullopt);
        EXPECT_EQ(load("file://" + cut.string()), std::nullopt);
    }
    toneBytes = readBytes(scratch / "cut.wav");
    EXPECT_EQ(load(server.url("/tone.wav")), std::nullopt) << "a download cut short";
    EXPECT_EQ(entriesIn(temporary), 0u);
}

TEST_F(PreviewPeaks, aWebPreviewIsFetchedMeasuredAndRemoved) {
    const auto expected = computePeaks(tone, kDetailWaveformSlices);
    EXPECT_EQ(load(server.url("/tone.wav")), expected);
    EXPECT_EQ(load(server.url("/preview")), expected) << "stored as preview.audio, still decoded";
    EXPECT_EQ(server.requests(), 2);
    EXPECT_EQ(entriesIn(temporary), 0u) << "no download and no zav-preview-wave- folder left";
}

TEST_F(PreviewPeaks, otherSchemesAndBadAnswersGiveNothingAndLeaveNothing) {
    for (const std::string& location :
         {std::string("ftp://127.0.0.1/tone.wav"), std::string("data:audio/wav;base64,UklGRg=="),
          std::string("mailto:a@b")}) {
        EXPECT_EQ(load(location), std::nullopt) << location;
    }
    EXPECT_EQ(server.requests(), 0) << "no request for another scheme";
    for (const char* path :
         {"/not-modified", "/missing", "/to-file", "/empty", "/false-length", "/endless"}) {
        EXPECT_EQ(load(server.url(path)), std::nullopt) << path;
        EXPECT_EQ(entriesIn(temporary), 0u) << path;
    }
    EXPECT_LT(server.bytesSent(), std::uint64_t{48} << 20) << "the endless body was cut at the cap";
}

TEST_F(PreviewPeaks, exactlyThirtyTwoMebibytesAreMeasuredAndOneByteMoreIsRefused) {
    makeBigSounds();
    ASSERT_EQ(exact.size(), std::size_t{33'554'432});
    const auto measured = load(server.url("/exact"));
    ASSERT_TRUE(measured);
    EXPECT_EQ(measured->p.size(), kDetailWaveformSlices);
    const std::uint64_t before = server.bytesSent();
    EXPECT_EQ(load(server.url("/one-more")), std::nullopt);
    EXPECT_LT(server.bytesSent() - before, std::uint64_t{1} << 20)
        << "an announced length over the cap: no body read";
    EXPECT_EQ(load(server.url("/one-more-unannounced")), std::nullopt) << "counted as it arrives";
    EXPECT_EQ(entriesIn(temporary), 0u);
}

TEST_F(PreviewPeaks, cancellationBeforeOrDuringTheFetchGivesNothing) {
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(load(server.url("/tone.wav"), stopped.get_token()), std::nullopt);
    EXPECT_EQ(load(tone.string(), stopped.get_token()), std::nullopt);
    EXPECT_EQ(server.requests(), 0);

    std::stop_source later;
    std::thread cancel([&later] {
        std::this_thread::sleep_for(200ms);
        later.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(load(server.url("/trickle"), later.get_token()), std::nullopt);
    cancel.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1min) << "the fetch went on after the stop";
    EXPECT_EQ(entriesIn(temporary), 0u);
}

TEST_F(PreviewPeaks, aFetchThatRunsPastItsTimeLimitGivesNothing) {
    fetch.options.totalTimeout = 1;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(load(server.url("/trickle")), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1min) << "the fetch went on past its limit";
    EXPECT_EQ(entriesIn(temporary), 0u);
}

// ---- The playback waveform cache -------------------------------------------------------------------

class PlaybackWaveformCache : public ::testing::Test {
protected:
    // A loader that counts its calls per location and answers a snapshot naming the location's size.
    NativePlaybackWaveformCache cache{[this](const std::string& location, std::stop_token stop) {
        {
            std::lock_guard lock(loadsMutex);
            ++loads[location];
        }
        if (answersNothing || stop.stop_requested()) {
            return std::optional<PeakSnapshot>();
        }
        PeakSnapshot peaks;
        peaks.d = static_cast<double>(location.size());
        peaks.p = {1, 50, 100};
        return std::optional(peaks);
    }};

    std::string file(int index) {
        const fs::path path = scratch / ("sound " + std::to_string(index) + ".wav");
        if (!fs::exists(path)) {
            std::ofstream(path) << "sound " << index;
        }
        return path.string();
    }

    fs::path scratch = testing::makeTemporaryFolder("waveforms");
    std::mutex loadsMutex;
    std::map<std::string, int> loads;
    bool answersNothing = false;
};

TEST_F(PlaybackWaveformCache, keepsTheSixMostRecentlyUsedFilesAndAHitRefreshesItsPlace) {
    for (int index = 1; index <= 6; ++index) {
        ASSERT_TRUE(cache.peaks(file(index)));
    }
    EXPECT_EQ(cache.order().size(), 6u);
    ASSERT_TRUE(cache.peaks(file(1))); // a hit: file 1 is now the most recent
    EXPECT_EQ(loads[file(1)], 1);
    ASSERT_TRUE(cache.peaks(file(7))); // evicts file 2, the least recently used
    EXPECT_EQ(cache.order().size(), 6u);
    ASSERT_TRUE(cache.peaks(file(1)));
    EXPECT_EQ(loads[file(1)], 1) << "file 1 stayed";
    ASSERT_TRUE(cache.peaks(file(2)));
    EXPECT_EQ(loads[file(2)], 2) << "file 2 was evicted and loads again";
    const auto order = cache.order();
    EXPECT_EQ(order.back(), *NativePlaybackWaveformCache::fileKey(file(2)));
    for (const auto& key : order) {
        EXPECT_EQ(std::count(order.begin(), order.end(), key), 1) << key;
    }
}

TEST_F(PlaybackWaveformCache, aTouchedFileGetsANewKeyAndTheOldOneAgesOut) {
    const std::string sound = file(1);
    const auto firstKey = NativePlaybackWaveformCache::fileKey(sound);
    ASSERT_TRUE(firstKey);
    EXPECT_EQ(firstKey->substr(0, sound.size() + 1), sound + ":");
    ASSERT_TRUE(cache.peaks(sound));
    fs::last_write_time(sound, fs::last_write_time(sound) + 1500ms);
    const auto secondKey = NativePlaybackWaveformCache::fileKey(sound);
    ASSERT_NE(firstKey, secondKey);
    ASSERT_TRUE(cache.peaks(sound));
    EXPECT_EQ(loads[sound], 2);
    EXPECT_EQ(cache.order(), (std::vector<std::string>{*firstKey, *secondKey}));
    EXPECT_EQ(NativePlaybackWaveformCache::fileKey((scratch / "." / "sound 1.wav").string()), secondKey)
        << "the standardized path";
}

TEST_F(PlaybackWaveformCache, webPreviewsLoadEveryTimeAndAreNeverStored) {
    const std::string url = "https://cdn.example/preview.mp3";
    EXPECT_TRUE(cache.peaks(url));
    EXPECT_TRUE(cache.peaks(url));
    EXPECT_EQ(loads[url], 2);
    EXPECT_TRUE(cache.order().empty());
}

TEST_F(PlaybackWaveformCache, cancelledFailedAndUnreadableLookupsStoreNothing) {
    std::stop_source before;
    before.request_stop();
    EXPECT_EQ(cache.peaks(file(1), before.get_token()), std::nullopt);
    EXPECT_EQ(loads[file(1)], 0) << "cancelled first: nothing loaded";

    // This loader still answers when stopped while it loads: the cache must not keep that answer.
    std::stop_source meanwhile;
    NativePlaybackWaveformCache stubborn([&](const std::string&, std::stop_token) {
        meanwhile.request_stop();
        return std::optional(PeakSnapshot{1, 1, 1, {5}, std::nullopt});
    });
    EXPECT_EQ(stubborn.peaks(file(1), meanwhile.get_token()), std::nullopt);
    EXPECT_TRUE(stubborn.order().empty());

    answersNothing = true;
    EXPECT_EQ(cache.peaks(file(2)), std::nullopt);
    EXPECT_TRUE(cache.order().empty()) << "no answer, nothing stored";

    answersNothing = false;
    EXPECT_EQ(cache.peaks((scratch / "missing.wav").string()), std::nullopt);
    EXPECT_EQ(loads[(scratch / "missing.wav").string()], 0) << "unreadable attributes: nothing decoded";
    EXPECT_TRUE(cache.order().empty());
}

TEST_F(PlaybackWaveformCache, threadsMissingTheSameFilesKeepEachOnce) {
    for (int index = 1; index <= 8; ++index) {
        file(index);
    }
    std::vector<std::thread> threads;
    for (int index = 0; index < 4; ++index) {
        threads.emplace_back([this] {
            for (int round = 0; round < 50; ++round) {
                cache.peaks(file(1 + round % 8));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const auto order = cache.order();
    EXPECT_LE(order.size(), NativePlaybackWaveformCache::kCapacity);
    for (const auto& key : order) {
        EXPECT_EQ(std::count(order.begin(), order.end(), key), 1) << key;
    }
}

} // namespace
} // namespace zav
