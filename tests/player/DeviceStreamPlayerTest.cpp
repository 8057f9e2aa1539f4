/*
 * Runs the fetch, and the player built on it, against an http server inside the test program. The
 * StreamFetch tests call fetchToFile directly and check its result, the file it leaves and what
 * the server counted. RemotePreview adds a main queue and an audio device that the tests drive by
 * hand: a test makes a player, pumps the queue until the player is loaded or has failed, then
 * looks at time, rate, output and files. Fetched files go to a scratch folder owned by the
 * fixture, so leftovers can be found there.
 */
#include "player/DeviceStreamPlayer.h"
#include "LoopbackServer.h"
#include "PlayerTestSupport.h"
#include "TestAudioSink.h"
#include "platform/ManualMainQueue.h"
#include "player/StreamFetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

namespace zav {
namespace {

using player_test::filesIn;
using player_test::ScratchFolder;
using namespace test_sounds;
using namespace std::chrono_literals;

// The loopback server's answers for the fetch: a sound, a missing page, bodies far over the cap
// (announced or not), redirects to other schemes and a body that trickles.
class LocalServer : public testing::LoopbackServer {
public:
    // The handler keeps its own copy of the sound and calls a static function, because the base
    // class receives it before the LocalServer part of the object exists.
    explicit LocalServer(std::string sound)
        : LoopbackServer([sound = std::move(sound)](const std::string& path, const Send& send,
                                                    const std::atomic<bool>& stopping) {
            answer(sound, path, send, stopping);
        }) {}

private:
    static void answer(const std::string& sound, const std::string& path, const Send& send,
                       const std::atomic<bool>& stopping) {
        const std::uint64_t hundredMB = 100'000'000;
        if (path == "/tone.wav" || path == "/text.wav") {
            const std::string body = path == "/tone.wav" ? sound : std::string("no sound in here");
            send(response("200 OK", "", body));
        } else if (path == "/huge" || path == "/huge-unannounced") {
            // Only /huge states its length. The other body ends when the connection closes, so a
            // fetch can learn its size only by counting what arrives.
            send(std::string("HTTP/1.1 200 OK\r\n") +
                 (path == "/huge" ? "Content-Length: " + std::to_string(hundredMB) + "\r\n" : "") +
                 "Connection: close\r\n\r\n");
            const std::string chunk(1 << 16, '\0');
            for (std::uint64_t done = 0; done < hundredMB && send(chunk); done += chunk.size()) {
            }
        } else if (path == "/to-file") {
            send(response("302 Found", "Location: file:///etc/hostname\r\n", ""));
        } else if (path == "/to-ftp") {
            send(response("301 Moved", "Location: ftp://127.0.0.1/tone.wav\r\n", ""));
        } else if (path == "/slow") {
            // Ten bytes every 10 ms for ten minutes: a fetch that is not stopped takes that long.
            send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n");
            // All 60,000 rounds would deliver 600,000 of the announced 1,000,000 bytes, so the
            // body never completes. Testing stopping in each round lets the server end without
            // waiting for the rest.
            for (int i = 0; i < 60'000 && !stopping && send(std::string(10, '\0')); ++i) {
                std::this_thread::sleep_for(10ms);
            }
        } else {
            send(response("404 Not Found", "", "not here\n"));
        }
    }
};

class StreamFetch : public ::testing::Test {
protected:
    // 24,000 frames at 48 kHz make half a second of 900 Hz at amplitude 0.5; the player tests
    // below count on these numbers for duration and level.
    static std::string toneBytes() {
        ScratchFolder folder;
        const auto file = folder / "tone.wav";
        writeSound(file, sine(1, 24'000, 48'000, 900, 0.5f), 48'000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        return readBytes(file);
    }
    // The local server speaks plain http; these tests let the fetch use it.
    static StreamFetchOptions plainHttp() {
        StreamFetchOptions options;
        options.protocols = {"http"};
        return options;
    }
    ScratchFolder scratch;
    const std::string sound = toneBytes(); // what the server serves as "/tone.wav"
    // Must stay below sound: members are initialised in order of declaration, and the server
    // copies the bytes when it is built.
    LocalServer server{sound};
    std::atomic<bool> notCancelled{false};
};

TEST_F(StreamFetch, fetchesTheBodyIntoANewPrivateFile) {
    const auto file = scratch / "fetched";
    ASSERT_EQ(fetchToFile(server.url("/tone.wav"), file, plainHttp(), notCancelled),
              StreamFetchResult::fetched);
    EXPECT_TRUE(readBytes(file) == sound) << "the body as sent";
    // The mask drops the set-id and sticky bits, leaving the nine access bits to compare with
    // owner read and write.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The same request has just succeeded, so only the file already standing there can make it
    // fail.
    EXPECT_EQ(fetchToFile(server.url("/tone.wav"), file, plainHttp(), notCancelled),
              StreamFetchResult::failed)
        << "an existing file is never written over";
}

TEST_F(StreamFetch, onlyHttpsUnlessToldOtherwiseAndNeverOtherSchemes) {
    const auto file = scratch / "fetched";
    // The first address would be answered with a sound if it were asked for, so its failure comes
    // from the default options and not from the server.
    for (const std::string& url : {server.url("/tone.wav"), std::string("file:///etc/hostname"),
                                   std::string("ftp://127.0.0.1/tone.wav"), std::string("not a url")}) {
        EXPECT_EQ(fetchToFile(url, file, StreamFetchOptions{}, notCancelled), StreamFetchResult::failed)
            << url;
        EXPECT_FALSE(std::filesystem::exists(file)) << url;
    }
    EXPECT_EQ(server.requests(), 0) << "nothing was asked of the server over plain http";
}

TEST_F(StreamFetch, failuresLeaveNoFileBehind) {
    struct Case {
        const char* path;
        const char* what;
    };
    for (const Case& c : {Case{"/missing", "a 404"}, Case{"/to-file", "a redirect to a local file"},
                          Case{"/to-ftp", "a redirect to another scheme"}, Case{"/huge", "100 MB announced"},
                          Case{"/huge-unannounced", "100 MB as it comes"}}) {
        // Each case reuses one path. As an existing file makes a fetch fail, a leftover would let
        // the next case pass for the wrong reason; the check for the file catches that.
        const auto file = scratch / "fetched";
        EXPECT_EQ(fetchToFile(server.url(c.path), file, plainHttp(), notCancelled), StreamFetchResult::failed)
            << c.what;
        EXPECT_FALSE(std::filesystem::exists(file)) << c.what;
    }
    EXPECT_LT(server.bytesSent(), 100'000'000u) << "the fetch stopped before the end of the big bodies";
}

TEST_F(StreamFetch, theCapIsCountedAsTheBodyArrives) {
    StreamFetchOptions options = plainHttp();
    // The cap is 1,048,576 bytes, or 16 of the server's 65,536-byte chunks, so the 17th chunk goes
    // over it.
    options.maxBytes = 1 << 20;
    const auto file = scratch / "fetched";
    EXPECT_EQ(fetchToFile(server.url("/huge-unannounced"), file, options, notCancelled),
              StreamFetchResult::failed);
    EXPECT_FALSE(std::filesystem::exists(file));
    options.maxBytes = sound.size();
    EXPECT_EQ(fetchToFile(server.url("/tone.wav"), file, options, notCancelled), StreamFetchResult::fetched)
        << "a body exactly at the cap is kept";
}

TEST_F(StreamFetch, cancellingStopsTheFetch) {
    std::atomic<bool> cancelled{false};
    std::thread cancel([&] {
        std::this_thread::sleep_for(200ms);
        cancelled = true;
    });
    const auto started = std::chrono::steady_clock::now();
    // An EXPECT and not an ASSERT: returning here with the thread still joinable would end the
    // whole program.
    EXPECT_EQ(fetchToFile(server.url("/slow"), scratch / "fetched", plainHttp(), cancelled),
              StreamFetchResult::cancelled);
    cancel.join();
    // One minute leaves room for a slow machine and is still far below the ten minutes of an
    // uncancelled body.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1min) << "the fetch went on after the cancel";
    EXPECT_FALSE(std::filesystem::exists(scratch / "fetched"));
}

class RemotePreview : public StreamFetch {
protected:
    std::unique_ptr<DeviceStreamPlayer> make(const std::string& path) {
        DeviceStreamPlayer::Options options;
        options.fetch = plainHttp();
        options.folder = scratch.path();
        return std::make_unique<DeviceStreamPlayer>(queue, device, nullptr, server.url(path), options);
    }
    // Either outcome ends the wait, so a failed load does not keep a test waiting for isLoaded.
    // Callers check afterwards which of the two it was.
    bool settled(const DeviceStreamPlayer& player) {
        return queue.runUntil([&] { return player.isLoaded() || player.failure().has_value(); });
    }
    ManualMainQueue queue;
    NullAudioDevice device;
};

TEST_F(RemotePreview, playsTheFetchedFileWithWhatWasAskedBeforeItArrived) {
    auto player = make("/tone.wav");
    player->setVolume(0.5f);
    player->play();
    EXPECT_EQ(player->rate(), 1.0) << "wanted while it loads";
    EXPECT_TRUE(std::isnan(player->itemDuration()));
    EXPECT_EQ(player->currentTime(), 0);
    ASSERT_TRUE(settled(*player));
    ASSERT_TRUE(player->isLoaded());
    EXPECT_EQ(player->failure(), std::nullopt);
    EXPECT_DOUBLE_EQ(player->itemDuration(), 0.5);
    EXPECT_EQ(player->file().parent_path(), scratch.path());
    std::this_thread::sleep_for(50ms);
    // 9,600 frames at 48 kHz are 0.2 s, the time expected below. The tone's amplitude of 0.5 at
    // volume 0.5 gives the level of 0.25.
    const auto block = device.renderOutputs(9'600);
    ASSERT_EQ(block.size(), 1u);
    EXPECT_NEAR(test_audio::toneLevel(block[0].channels[0], 900), 0.25, 0.01) << "the tone at half volume";
    EXPECT_NEAR(player->currentTime(), 0.2, 1e-9);
    // The timescale is 600 units per second: 60 / 600 = 0.1 s.
    player->seek(60, zav::StreamPlayer::kTimescale);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.1);
    player->pause();
    EXPECT_EQ(player->rate(), 0.0);
    // Copied first, since the path is needed after the player is gone.
    const auto file = player->file();
    player.reset();
    EXPECT_FALSE(std::filesystem::exists(file)) << "the fetched file goes with its player";
}

TEST_F(RemotePreview, aSeekBeforeTheFileArrivesIsKept) {
    auto player = make("/tone.wav");
    // 150 / 600 = 0.25 s, which lies inside the half-second sound, so the position still holds
    // once the real duration is known.
    player->seek(150, zav::StreamPlayer::kTimescale);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.25);
    ASSERT_TRUE(settled(*player));
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.25);
    EXPECT_EQ(player->rate(), 0.0) << "nobody asked it to play";
}

TEST_F(RemotePreview, whatCannotBeStreamedFailsWithoutASentenceOfItsOwnAndLeavesNoFile) {
    // The first three fail in the fetch. /text.wav arrives whole with a 200 and fails only when it
    // is opened as a sound.
    for (const std::string path : {"/missing", "/huge", "/to-file", "/text.wav"}) {
        auto player = make(path);
        player->play();
        ASSERT_TRUE(settled(*player)) << path;
        // failure() is an optional inside an optional: the outer one says that the player failed,
        // the inner one holds a text if the failure has its own.
        ASSERT_TRUE(player->failure().has_value()) << path;
        EXPECT_EQ(*player->failure(), std::nullopt) << "the model's stream failure text applies";
        EXPECT_EQ(player->rate(), 0.0);
        // Files are counted after the player has gone, because a fetched file may stay for as long
        // as its player does.
        player.reset();
        EXPECT_EQ(filesIn(scratch.path()), 0u) << path;
    }
}

TEST_F(RemotePreview, aDeviceThatCannotPlayIsTheStreamsFailure) {
    // The fetch itself can succeed here, so the failure comes from starting playback and, unlike a
    // failed stream, carries a text.
    device.setDevices({});
    auto player = make("/tone.wav");
    player->play();
    ASSERT_TRUE(settled(*player));
    ASSERT_TRUE(player->failure().has_value());
    EXPECT_EQ(*player->failure(), std::string(kNoOutputDeviceMessage));
}

TEST_F(RemotePreview, aPlayerThatGoesWhileFetchingCancelsAndLeavesNothing) {
    auto player = make("/slow");
    std::this_thread::sleep_for(100ms);
    player.reset();
    // Polls because the fetch may notice the cancel and remove its file some time after the
    // player's destructor has returned.
    const auto deadline = std::chrono::steady_clock::now() + 1min;
    while (filesIn(scratch.path()) > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(filesIn(scratch.path()), 0u);
    EXPECT_EQ(queue.runPending(), 0u) << "nothing is posted for a player that is gone";
}

} // namespace
} // namespace zav
