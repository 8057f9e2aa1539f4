/*
 * Downloads sounds through DownloadManager from servers on the loopback interface and checks the
 * saved name, the sidecar record and the failure message. The fixture joins a table of canned
 * answers, a server reading that table, a temporary folder and a real curl client, so a test sets
 * an answer and then fetches its link. Streaming servers produce bodies too large or too slow for
 * the table, and a fake client imitates a stalled network. Several tests also check that a failed
 * download does not even create the Downloads folder.
 */
#include "repository/DownloadManager.h"

#include "../LoopbackServer.h"
#include "RepositoryTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/HttpClient.h"
#include "platform/Sha256.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

namespace zav {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackServer;
using testing::namesIn;
using testing::TemporaryFolder;

// A canned answer per path: status, extra headers and body.
struct Answer {
    std::string status = "200 OK";
    // Holds complete header lines, each ending in its own CRLF.
    std::string headers;
    std::string body;
};

// The test fills the table on its own thread while the server's handler reads it, so both sides
// take the mutex.
class Answers {
public:
    // A later answer for the same path replaces the earlier one. The path is matched as it was
    // sent, with its query and percent escapes.
    void set(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(answer);
    }
    // The handler keeps a pointer to this table, which must therefore outlive the server.
    LoopbackServer::Handler handler() {
        return [this](const std::string& path, const LoopbackServer::Send& send, const std::atomic<bool>&) {
            Answer answer{"404 Not Found", "", "missing"};
            {
                // The answer is copied under the lock and sent after its release, so a slow
                // receiver does not block other requests.
                std::lock_guard lock(mutex_);
                const auto found = answers_.find(path);
                if (found != answers_.end()) {
                    answer = found->second;
                }
            }
            send(LoopbackServer::response(answer.status, answer.headers, answer.body));
        };
    }

private:
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
};

// Turns a DownloadManager failure into its message so tests can compare texts. Other exceptions
// pass through and fail the test, and success gives a text of its own.
std::string failureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const DownloadManager::Failure& failure) {
        return failure.message();
    }
    return "no failure";
}

class DownloadManagerTest : public ::testing::Test {
protected:
    // Downloads within one test share a folder, so names taken earlier affect later ones.
    InboxEntry fetch(const std::string& link) {
        return DownloadManager::downloadNow(link, folder / "Downloads", request, *client);
    }
    std::string fetchFailure(const std::string& link) {
        return failureOf([&] { fetch(link); });
    }

    // Declared before the server, whose handler uses it. Members are destroyed in reverse order,
    // so the server goes first.
    Answers answers;
    LoopbackServer server{answers.handler()};
    TemporaryFolder folder;
    std::unique_ptr<HttpClient> client = makeCurlHttpClient();
    // Empty unless a test fills in the title, source, author and license that go into the sidecar.
    DownloadManager::Request request;
};

TEST_F(DownloadManagerTest, aSoundIsSavedUnderItsCleanNameWithAFullSidecar) {
    const std::string body = "RIFF-not-really-a-wave-but-bytes";
    answers.set("/sounds/Door%20Slam.WAV?take=2", {"200 OK", "Content-Type: audio/wav\r\n", body});
    request = {"Door slam", "freesound", "https://example.org/door", "ann",
               "https://creativecommons.org/licenses/by/4.0/"};
    // The fragment after the number sign is not sent to the server, so the answer is stored
    // without it, yet the record must keep the link in full.
    const std::string link = server.url("/sounds/Door%20Slam.WAV?take=2#end");

    const InboxEntry entry = fetch(link);

    // The name comes from the link's last path part: percent escapes are decoded, the query is
    // dropped and the extension is lowered.
    EXPECT_EQ(entry.file, "Door Slam.wav");
    EXPECT_EQ(entry.name, "Door Slam");
    EXPECT_EQ(entry.url, link);
    EXPECT_EQ(readFile(folder / "Downloads" / "Door Slam.wav"), body);
    // The leading CRLF in the search makes sure the header starts a line of its own.
    EXPECT_NE(server.lastRequest().find("\r\nUser-Agent: ZAVLibrary/1.0 (Linux)"), std::string::npos)
        << server.lastRequest();

    const std::string sidecar = readFile(folder / "Downloads" / "Door Slam.provenance.json");
    EXPECT_EQ(sidecar.find('\n'), std::string::npos);
    const auto record = Provenance::decode(sidecar);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record, entry.provenance);
    EXPECT_EQ(record->title, "Door slam");
    EXPECT_EQ(record->file, "Door Slam.wav");
    EXPECT_EQ(record->sourceUrl, link);
    // The short name is derived from the license link given in the request.
    EXPECT_EQ(record->licenseName, "CC-BY");
    EXPECT_EQ(record->sizeBytes, static_cast<std::int64_t>(body.size()));
    // The size in KB is a whole-number division: 32 bytes / 1024 gives 0, which is why the exact
    // byte count is checked as well.
    EXPECT_EQ(record->sizeKb, 0);
    EXPECT_EQ(record->sha256, hexEncodeDigest(sha256(body)));
    EXPECT_TRUE(std::regex_match(record->retrieved, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
    // Written in the record's own key order, not sorted.
    EXPECT_LT(sidecar.find("\"title\""), sidecar.find("\"author\""));
    EXPECT_LT(sidecar.find("\"sourceUrl\""), sidecar.find("\"sha256\""));
}

// A sound extension in the link is kept even for a generic content type. Otherwise the type names
// it, so x.mp4 sent as audio/mp4 becomes x.m4a. Text and page types are refused whatever the link
// says, and without a known extension or type the answer is no sound.
TEST_F(DownloadManagerTest, theLinksExtensionWinsThenTheContentTypeNamesOne) {
    struct Case {
        const char* path;
        const char* headers;
        const char* expected; // the saved name, or the failure
    };
    const std::string kb(2048, 'x');
    // The successful names must differ from one another, since the rows share one folder and a
    // repeated name would get a number.
    const Case cases[] = {
        {"/x.mp4", "Content-Type: audio/mp4\r\n", "x.m4a"},
        {"/get.php", "Content-Type: Audio/MPEG; charset=binary\r\n", "get.mp3"},
        {"/raw.wav", "Content-Type: application/octet-stream\r\n", "raw.wav"},
        {"/plain.wav", "", "plain.wav"},
        {"/page.wav", "Content-Type: text/plain\r\n", DownloadManager::kWebPageMessage},
        {"/page.mp3", "Content-Type: application/xhtml+xml\r\n", DownloadManager::kWebPageMessage},
        {"/blob.bin", "Content-Type: application/octet-stream\r\n", DownloadManager::kNotSoundMessage},
        {"/blob", "", DownloadManager::kNotSoundMessage},
        {"/a%3Ab%2Ac.wav", "", "a-b-c.wav"},
        {"/.hidden.wav", "", "hidden.wav"},
        {"/a%23b.ogg", "", "a-b.ogg"},
        {"/caf", "Content-Type: audio/x-caf\r\n", "caf.caf"},
    };
    for (const Case& c : cases) {
        answers.set(c.path, {"200 OK", c.headers, kb});
        const fs::path downloads = folder / "Downloads";
        std::string outcome;
        // A row expects either a file name or a failure message, so both outcomes end in the same
        // string.
        try {
            outcome = fetch(server.url(c.path)).file;
        } catch (const DownloadManager::Failure& failure) {
            outcome = failure.message();
        }
        EXPECT_EQ(outcome, c.expected) << c.path;
    }
}

TEST_F(DownloadManagerTest, namesAreCutAndFallBackToTheTime) {
    answers.set("/" + std::string(100, 'a') + ".wav", {"200 OK", "", "x"});
    EXPECT_EQ(fetch(server.url("/" + std::string(100, 'a') + ".wav")).file, std::string(80, 'a') + ".wav");

    // 80 characters of three bytes each would be 240 bytes: the stem stops at 200 bytes, between characters.
    std::string wide;
    std::string encoded;
    for (int i = 0; i < 100; ++i) {
        // One character of three UTF-8 bytes, added a hundred times both as raw bytes and as
        // percent escapes.
        wide += "\xE2\x82\xAC";
        encoded += "%E2%82%AC";
    }
    answers.set("/" + encoded + ".wav", {"200 OK", "", "x"});
    // 66 characters take 198 bytes; a 67th would reach 201 and pass the limit of 200.
    EXPECT_EQ(fetch(server.url("/" + encoded + ".wav")).file, wide.substr(0, 198) + ".wav");

    // The root path offers no stem, so the name is built from the current time.
    answers.set("/", {"200 OK", "Content-Type: audio/wav\r\n", "x"});
    // Reading the clock before and after the download brackets the seconds in the name without
    // assuming how long it takes.
    const auto before =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::string name = fetch(server.url("/")).file;
    const auto after =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    ASSERT_TRUE(name.starts_with("download-") && name.ends_with(".wav")) << name;
    // "download-" has 9 characters and ".wav" has 4, so removing 13 leaves just the digits.
    const long long seconds = std::stoll(name.substr(9, name.size() - 13));
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

TEST_F(DownloadManagerTest, aNameIsNeverReusedNorIsASidecarsName) {
    answers.set("/x.wav", {"200 OK", "", "one"});
    // The second download of a name gets the number 2, placed before the extension.
    EXPECT_EQ(fetch(server.url("/x.wav")).file, "x.wav");
    EXPECT_EQ(fetch(server.url("/x.wav")).file, "x 2.wav");
    EXPECT_EQ(fetch(server.url("/x.wav")).file, "x 3.wav");
    for (const char* sidecar : {"x.provenance.json", "x 2.provenance.json", "x 3.provenance.json"}) {
        EXPECT_TRUE(fs::exists(folder / "Downloads" / sidecar)) << sidecar;
    }
    // A stray sidecar without its sound still blocks the name.
    writeFileAtomically(folder / "Downloads" / "y.provenance.json", "{}");
    // The name y.mp3 itself is free, but its sidecar name is taken, so sound and sidecar move on
    // to 2 together.
    answers.set("/y.mp3", {"200 OK", "", "two"});
    EXPECT_EQ(fetch(server.url("/y.mp3")).file, "y 2.mp3");
    // Both y and y 2 are now taken, the first by the stray sidecar alone, so the next free number
    // is 3.
    EXPECT_EQ(DownloadManager::uniqueFileName("y.mp3", folder / "Downloads"), "y 3.mp3");
}

// Choosing a free name and claiming it must act as one step across threads. Otherwise two
// downloads could both find same.wav free and one would overwrite the other.
TEST_F(DownloadManagerTest, downloadsRunningAtOnceNeverShareAName) {
    answers.set("/same.wav", {"200 OK", "", std::string(64 * 1024, 's')});
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) {
        // The threads use locals by reference, so they must be joined before the test returns.
        // They also share one client.
        threads.emplace_back([&] {
            const std::string file =
                DownloadManager::downloadNow(server.url("/same.wav"), folder / "Downloads", request, *client)
                    .file;
            std::lock_guard lock(mutex);
            names.push_back(file);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // The finishing order varies, so the names are sorted first. A space sorts before a dot, which
    // puts same.wav last.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"same 2.wav", "same 3.wav", "same 4.wav", "same.wav"}));
}

TEST_F(DownloadManagerTest, refusedLinksAndAnswersLeaveTheFolderUntouched) {
    answers.set("/gone.wav", {"404 Not Found", "", "no"});
    answers.set("/empty.wav", {"204 No Content", "", ""});
    answers.set("/nothing.wav", {"200 OK", "", ""});
    // The scheme, the host and the colon take 17 characters; what follows is read as a number to
    // get the bare port.
    const std::string port = std::to_string(std::stoi(server.url("").substr(17)));
    // The first group fails before any request: another scheme, no scheme, a port above 65535, or
    // a zero byte in the path. The explicit length 7 keeps that byte, where a plain literal would
    // end at it. A 204 and a 200 without a body count as the same empty answer.
    const std::pair<std::string, std::string> cases[] = {
        {"ftp://127.0.0.1/x.wav", DownloadManager::kNotHttpMessage},
        {"file:///etc/hostname", DownloadManager::kNotHttpMessage},
        {"just some words", DownloadManager::kNotHttpMessage},
        {"", DownloadManager::kNotHttpMessage},
        {"/x.wav", DownloadManager::kNotHttpMessage},
        {"http://127.0.0.1:70000/x.wav", DownloadManager::kNotHttpMessage},
        {"http://127.0.0.1:" + port + std::string("/x\0.wav", 7), DownloadManager::kNotHttpMessage},
        {server.url("/gone.wav"), "The server returned 404"},
        {server.url("/empty.wav"), DownloadManager::kEmptyMessage},
        {server.url("/nothing.wav"), DownloadManager::kEmptyMessage},
        // Nothing listens on the IPv6 loopback for this test.
        {"http://[::1]:" + port + "/x.wav", DownloadManager::kUnreachableMessage},
    };
    for (const auto& [link, message] : cases) {
        EXPECT_EQ(fetchFailure(link), message) << link;
        // The folder must not appear at all, so it may be created only once there is something to
        // save.
        EXPECT_FALSE(fs::exists(folder / "Downloads")) << link;
    }
}

TEST_F(DownloadManagerTest, oddButValidLinksAreFetched) {
    answers.set("/caps.wav", {"200 OK", "", "a"});
    answers.set("/" + std::string(100'000, 'k') + ".wav", {"200 OK", "", "b"});
    const std::string base = server.url("");
    // Dropping the first 7 characters removes the lower-case scheme, so the link can be rebuilt
    // with an upper-case one.
    EXPECT_EQ(fetch("HTTP://" + base.substr(7) + "/caps.wav").file, "caps.wav");
    // A user name and password in the link do not prevent the fetch or enter the file name. The
    // name caps.wav is already taken, hence the 2.
    EXPECT_EQ(fetch("http://user:secret@" + base.substr(7) + "/caps.wav").file, "caps 2.wav");
    EXPECT_EQ(fetch(server.url("/" + std::string(100'000, 'k') + ".wav")).file,
              std::string(80, 'k') + ".wav");
}

// Name, extension and recorded link come from the link that was asked for: the target here is an
// mp3, yet the file stays start.wav. A redirect to itself, to ftp or to a local file ends as
// unreachable.
TEST_F(DownloadManagerTest, redirectsAreFollowedButNameNothing) {
    answers.set("/start.wav", {"302 Found", "Location: /elsewhere/other.mp3\r\n", ""});
    answers.set("/elsewhere/other.mp3", {"200 OK", "Content-Type: audio/mpeg\r\n", "sound"});
    answers.set("/loop", {"302 Found", "Location: /loop\r\n", ""});
    answers.set("/to-ftp.wav", {"301 Moved", "Location: ftp://127.0.0.1/x.wav\r\n", ""});
    answers.set("/to-file.wav", {"307 Temporary", "Location: file:///etc/hostname\r\n", ""});

    const InboxEntry entry = fetch(server.url("/start.wav"));
    EXPECT_EQ(entry.file, "start.wav");
    EXPECT_EQ(entry.url, server.url("/start.wav"));
    for (const char* path : {"/loop", "/to-ftp.wav", "/to-file.wav"}) {
        EXPECT_EQ(fetchFailure(server.url(path)), DownloadManager::kUnreachableMessage) << path;
    }
}

// An answer whose body comes from a function, with chunked transfer coding when it announces no length.
class StreamingServer {
public:
    using Body = std::function<void(const LoopbackServer::Send&, const std::atomic<bool>&)>;
    explicit StreamingServer(std::string headers, Body body)
        : server([headers = std::move(headers), body = std::move(body)](const std::string&,
                                                                        const LoopbackServer::Send& send,
                                                                        const std::atomic<bool>& stopping) {
            // The body function runs only once the head was sent. It must watch the stopping flag
            // and the result of send, or an endless body would keep the server from shutting down.
            if (send("HTTP/1.1 200 OK\r\n" + headers + "Connection: close\r\n\r\n")) {
                body(send, stopping);
            }
        }) {}
    LoopbackServer server;
};

// Frames bytes as one HTTP chunk, with the size in hexadecimal: 16 bytes are announced as 10. An
// empty input would produce the chunk that ends the body.
std::string chunk(std::string_view bytes) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + std::string(bytes) + "\r\n";
}

TEST_F(DownloadManagerTest, theLimitHoldsForAnnouncedAndArrivingBytes) {
    constexpr std::int64_t kLimit = DownloadManager::kSizeLimit;
    // Announced above the limit: refused before the body is read.
    StreamingServer announced("Content-Length: " + std::to_string(kLimit + 1) + "\r\n",
                              [](const LoopbackServer::Send& send, const std::atomic<bool>& stopping) {
                                  // At most 64 blocks of 64 KiB are offered, 4 MiB in total, and
                                  // sending stops as soon as the client closes the connection.
                                  const std::string block(1 << 16, 'a');
                                  for (int i = 0; i < 64 && !stopping && send(block); ++i) {
                                  }
                              });
    EXPECT_EQ(failureOf([&] { fetch(announced.server.url("/big.wav")); }), DownloadManager::kTooLargeMessage);

    // No length, endless chunks: stops just past the limit.
    StreamingServer endless("Transfer-Encoding: chunked\r\n",
                            [](const LoopbackServer::Send& send, const std::atomic<bool>& stopping) {
                                const std::string block = chunk(std::string(1 << 20, 'e'));
                                // No final chunk is ever sent, so the loop ends only when the
                                // client hangs up or the server stops.
                                while (!stopping && send(block)) {
                                }
                            });
    EXPECT_EQ(failureOf([&] { fetch(endless.server.url("/endless.wav")); }),
              DownloadManager::kTooLargeMessage);
    // The extra 64 MiB allows for chunk framing and for bytes sent into socket buffers before the
    // client closed.
    EXPECT_LT(endless.server.bytesSent(), static_cast<std::uint64_t>(kLimit) + (std::uint64_t{64} << 20));
    EXPECT_FALSE(fs::exists(folder / "Downloads"));

    // Exactly the limit, in chunks: kept whole.
    StreamingServer exact("Transfer-Encoding: chunked\r\n",
                          [](const LoopbackServer::Send& send, const std::atomic<bool>&) {
                              const std::string block = chunk(std::string(1 << 20, 'x'));
                              // Whole blocks of 1 MiB are sent, so the size check below holds only
                              // while the limit is a multiple of 1 MiB.
                              for (std::int64_t i = 0; i < kLimit / (1 << 20); ++i) {
                                  if (!send(block)) {
                                      return;
                                  }
                              }
                              // The zero-length chunk marks a complete body; without it the
                              // transfer would count as cut off.
                              send("0\r\n\r\n");
                          });
    const InboxEntry entry = fetch(exact.server.url("/exact.wav"));
    EXPECT_EQ(fs::file_size(folder / "Downloads" / entry.file), static_cast<std::uintmax_t>(kLimit));
    // The limit itself is allowed; the first byte beyond it is what makes a download too large.
    EXPECT_EQ(entry.sizeKb, kLimit / 1024);
}

TEST_F(DownloadManagerTest, aStoppedTransferCannotReachTheServerAndWritesNothing) {
    StreamingServer slow("Content-Length: 1000\r\nContent-Type: audio/wav\r\n",
                         [](const LoopbackServer::Send& send, const std::atomic<bool>& stopping) {
                             // One byte every 200 ms keeps the transfer alive, so it is the stop
                             // request that ends it and not a time-out.
                             while (!stopping && send("s")) {
                                 std::this_thread::sleep_for(std::chrono::milliseconds(200));
                             }
                         });
    std::stop_source stop;
    std::thread stopper([&] {
        // After 600 ms about three of the 1000 bytes have been sent, so the stop falls in the
        // middle of the body.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    const std::string message = failureOf([&] {
        DownloadManager::downloadNow(slow.server.url("/slow.wav"), folder / "Downloads", request, *client,
                                     stop.get_token());
    });
    // Joined before the checks, because destroying a thread that is still joinable would end the
    // program.
    stopper.join();
    EXPECT_EQ(message, DownloadManager::kUnreachableMessage);
    // The whole answer would take 200 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(1)) << "the transfer went on";
    EXPECT_FALSE(fs::exists(folder / "Downloads"));
}

// A client that fails the way a stalled network does, after a head that would have been fine.
class StallingClient final : public HttpClient {
public:
    // Keeps the request for the test to inspect, then reports a good head and some bytes before
    // failing, so the download has data it must discard.
    void get(const HttpRequest& request, HttpReceiver& receiver, std::stop_token) override {
        seen = request;
        receiver.head({200, -1, "audio/wav", request.url});
        receiver.chunk("partial");
        throw HttpError(HttpError::Kind::timedOut, "no data arrived in time");
    }
    HttpRequest seen;
};

TEST_F(DownloadManagerTest, aTimeOutCannotReachTheServer) {
    StallingClient stalling;
    const std::string message = failureOf([&] {
        DownloadManager::downloadNow("https://example.invalid/a.wav", folder / "Downloads", request,
                                     stalling);
    });
    EXPECT_EQ(message, DownloadManager::kUnreachableMessage);
    // The request is the only place where these settings show: 60 seconds without data, ten
    // redirects and just the two web schemes.
    EXPECT_EQ(stalling.seen.idleTimeout, std::chrono::seconds(60));
    EXPECT_EQ(stalling.seen.maxRedirects, 10);
    EXPECT_EQ(stalling.seen.protocols, (std::vector<std::string>{"http", "https"}));
    EXPECT_FALSE(fs::exists(folder / "Downloads"));
}

// Case is ignored, but the type must match as a whole: audio/wav2 begins like a known type and
// still gives no extension. Neither does a bare "audio" or a missing type.
TEST_F(DownloadManagerTest, theContentTypeTableIsComparedWhole) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {"audio/wav", "wav"},         {"AUDIO/X-WAV", "wav"},     {"audio/vnd.wave", "wav"},
        {"audio/mp3", "mp3"},         {"audio/x-aiff", "aiff"},   {"audio/m4a", "m4a"},
        {"audio/x-flac", "flac"},     {"application/ogg", "ogg"}, {"audio/x-caf", "caf"},
        {"audio/wav2", std::nullopt}, {"audio", std::nullopt},    {std::nullopt, std::nullopt},
    };
    for (const auto& [type, extension] : cases) {
        EXPECT_EQ(DownloadManager::fileExtension(type), extension) << type.value_or("none");
    }
}

} // namespace
} // namespace zav
