/*
 * Drives a running server through a local socket in a scratch folder and checks what comes back on
 * the wire, in the files and in the callbacks. The test thread turns the manual main queue, so a
 * blocking client call that needs a handler runs on another thread while the queue turns. The
 * default handler echoes the tool and its arguments, so a reply shows what reached it. The
 * callbacks append to two plain vectors, which the tests read between queue turns. Later tests
 * cover stopping in mid-call, badly behaved peers and the token check on its own, without a
 * socket.
 */
#include "ai/StudioMCPConnection.h"
#include "ai/StudioMCPExchange.h"
#include "ai/StudioMCPJSON.h"
#include "ai/StudioMCPServer.h"
#include "helpers/ScratchFolder.h"
#include "platform/AtomicFile.h"
#include "platform/LineReader.h"
#include "platform/LocalSocket.h"
#include "platform/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace zav {
namespace {

using nlohmann::json;
using testing::ScratchFolder;

std::string mcpResultText(const std::optional<json>& result) {
    if (!result) {
        return "<none>";
    }
    return result->at("content").at(0).at("text").get<std::string>();
}

// A running server over a manual main queue in a scratch folder; the queue runs while a test waits.
class StudioMCPServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        server.handler = [](std::string tool, json arguments) -> Task<json> {
            co_return studioMCPToolResult(tool + " " + studioMCPJSONData(arguments), false);
        };
        server.onClients = [this](int open) { clientCounts.push_back(open); };
        server.onActivity = [this](const std::string& tool, bool succeeded) {
            activity.push_back(tool + (succeeded ? " ok" : " failed"));
        };
        ASSERT_TRUE(server.start());
    }
    void TearDown() override {
        // The order matters: stop() shuts the sockets, the wait lets each connection thread
        // finish, and runPending() then runs what those threads posted last, while the vectors the
        // callbacks write to still exist.
        server.stop();
        // Every connection thread ends (its socket was shut) before the queue goes.
        queue.runUntil([&] { return server.liveThreads() == 0; });
        queue.runPending();
    }

    // Runs `work` on a thread of its own while the main queue turns; gives its result.
    template <class Work>
    auto whileQueueRuns(Work work) {
        // The async policy is needed: a deferred future would report `deferred` from wait_for, not
        // `ready`, and its work would not start until get(). The zero-second wait only polls, so
        // the queue keeps turning.
        auto future = std::async(std::launch::async, std::move(work));
        EXPECT_TRUE(queue.runUntil([&] {
            return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }));
        return future.get();
    }

    // A raw connection, as a peer that does not follow the exchange would make it.
    LocalSocket rawConnection() {
        auto socket = LocalSocket::connect(folder.path() / kStudioMCPSocketFile);
        EXPECT_TRUE(socket);
        return std::move(*socket);
    }
    // Reads until the stream ends; gives what came (an unanswered connection gives "").
    static std::string readToEnd(LocalSocket& socket) {
        std::string bytes;
        char chunk[4096];
        // Both 0 (end of stream) and a negative count (error) end the loop, so a connection that
        // was reset also reads as "". The read blocks the calling thread until the peer closes.
        for (long got; (got = socket.read(chunk, sizeof chunk)) > 0;) {
            bytes.append(chunk, static_cast<std::size_t>(got));
        }
        return bytes;
    }
    // Built anew on each use, because the token changes when the server is started again.
    std::string tokenLine() const { return studioMCPJSONData(json{{"token", server.token()}}) + "\n"; }

    // Members are destroyed in reverse order: the two vectors first, then the server, then the
    // queue it refers to, then the folder. The callbacks must therefore be finished by the end of
    // TearDown.
    ScratchFolder folder;
    ManualMainQueue queue;
    StudioMCPServer server{queue, folder.path()};
    std::vector<int> clientCounts;
    std::vector<std::string> activity;
};

TEST_F(StudioMCPServerFixture, startAndStopKeepTheirFilesAsTheExchangeAsks) {
    const auto socketFile = folder.path() / kStudioMCPSocketFile;
    const auto tokenFile = folder.path() / kStudioMCPTokenFile;
    // Written only so that the check after stop() can show that the socket and token files go
    // while this one stays.
    writeStudioMCPMode(folder.path(), "free");

    struct stat info {};
    ASSERT_EQ(::stat(socketFile.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries; 0600 is read and write for the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(tokenFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(readStudioMCPToken(folder.path()), server.token());
    EXPECT_EQ(server.token().size(), 36u);

    // A copy, so it can still be compared after a later start has replaced the server's token.
    const std::string first = server.token();
    EXPECT_TRUE(server.start()) << "already running";
    EXPECT_EQ(server.token(), first);
    EXPECT_EQ(readStudioMCPToken(folder.path()), first);

    server.stop();
    server.stop(); // nothing
    EXPECT_FALSE(std::filesystem::exists(socketFile));
    EXPECT_FALSE(std::filesystem::exists(tokenFile));
    EXPECT_TRUE(isStudioMCPFreeMode(folder.path())) << "the mode file stays";
    EXPECT_FALSE(StudioMCPConnection::open(folder.path()));

    ASSERT_TRUE(server.start());
    EXPECT_NE(server.token(), first) << "a new token at every start";
}

TEST(StudioMCPServer, aFolderWhoseSocketPathIsTooLongLeavesNothingBehind) {
    ScratchFolder folder;
    ManualMainQueue queue;
    // A directory name of 120 characters is allowed by the file system, but a Unix socket address
    // holds only about a hundred bytes of path, so the directory can be made and the socket
    // cannot.
    const auto deep = folder.path() / std::string(120, 'x');
    std::filesystem::create_directory(deep);
    StudioMCPServer server(queue, deep);
    EXPECT_FALSE(server.start());
    EXPECT_FALSE(server.isRunning());
    EXPECT_FALSE(std::filesystem::exists(deep / kStudioMCPTokenFile));
}

TEST_F(StudioMCPServerFixture, callsRunOnTheMainThreadInOrderWithTheExchangesDefaults) {
    auto connection = StudioMCPConnection::open(folder.path());
    ASSERT_TRUE(connection);
    const auto replies = whileQueueRuns([&] {
        std::vector<std::string> texts;
        texts.push_back(mcpResultText(connection->call("_hello", json{{"client", "Test AI"}})));
        texts.push_back(mcpResultText(connection->call("get_project", json::object())));
        return texts;
    });
    EXPECT_EQ(replies, (std::vector<std::string>{R"(_hello {"client":"Test AI"})", "get_project {}"}));
    EXPECT_EQ(activity, (std::vector<std::string>{"_hello ok", "get_project ok"}));

    // A string id, even of digits, is answered with 0; a missing tool reaches the handler as "";
    // arguments of another type as {}.
    LocalSocket raw = rawConnection();
    // Token and request go out in one write, so the server has to keep the bytes that follow the
    // token line and treat them as the first request.
    ASSERT_TRUE(raw.write(tokenLine() + R"({"id":"7","arguments":[1]})" + "\n"));
    LineReader lines([&](char* into, std::size_t size) { return raw.read(into, size); }, 1 << 20, false);
    const auto reply = whileQueueRuns([&] { return lines.next(); });
    ASSERT_TRUE(reply);
    const json answer = json::parse(*reply);
    EXPECT_EQ(answer.at("id"), 0);
    // The echo handler joins "" + " " + "{}", hence the leading space.
    EXPECT_EQ(mcpResultText(answer.at("result")), " {}");
}

TEST_F(StudioMCPServerFixture, withoutAHandlerEveryCallIsRefusedAndTheConnectionStays) {
    // Cleared after start(), which shows that the handler is looked up when a call comes in and
    // not fixed at the start.
    server.handler = nullptr;
    auto connection = StudioMCPConnection::open(folder.path());
    ASSERT_TRUE(connection);
    const auto first = whileQueueRuns([&] { return connection->call("get_project", json::object()); });
    ASSERT_TRUE(first);
    EXPECT_EQ(mcpResultText(first), kStudioMCPNoStudio);
    EXPECT_EQ(first->at("isError"), true);
    const auto second = whileQueueRuns([&] { return connection->call("list_blocks", json::object()); });
    EXPECT_EQ(mcpResultText(second), kStudioMCPNoStudio) << "the connection is still usable";
    EXPECT_EQ(activity, (std::vector<std::string>{"get_project failed", "list_blocks failed"}));
}

TEST_F(StudioMCPServerFixture, aWrongTokenOrARequestFirstClosesWithoutAReplyAndCountsTheOthers) {
    auto kept = StudioMCPConnection::open(folder.path());
    ASSERT_TRUE(kept);
    // The finished call proves that `kept` is authenticated before the loop, so each refused peer
    // below must report exactly one connection left.
    ASSERT_TRUE(whileQueueRuns([&] { return kept->call("step", json::object()); }));

    for (const std::string& first : {std::string(R"({"token":"0000"})"), std::string(R"({})"),
                                    std::string(R"({"token":7})"),
                                    std::string(R"({"id":1,"tool":"get_project","arguments":{}})")}) {
        SCOPED_TRACE(first);
        clientCounts.clear();
        LocalSocket raw = rawConnection();
        // The second line is a well-formed request. If the server read on after the bad first
        // line, its reply would show up in readToEnd.
        ASSERT_TRUE(raw.write(first + "\n" + R"({"id":2,"tool":"step","arguments":{}})" + "\n"));
        EXPECT_EQ(whileQueueRuns([&] { return readToEnd(raw); }), "");
        // The peer can see its stream end before the count reaches the main queue, so the count is
        // waited for separately.
        queue.runUntil([&] { return !clientCounts.empty(); });
        EXPECT_EQ(clientCounts, std::vector<int>{1}) << "the kept connection is still open";
    }

    // Lines that are not JSON objects before the token are skipped: the token may follow.
    LocalSocket late = rawConnection();
    // An array or a string is valid JSON but is passed over like junk, whereas the objects without
    // the right token in the loop above end the connection.
    ASSERT_TRUE(late.write("not json\n[1,2]\n\"text\"\n" + tokenLine() + R"({"id":5,"tool":"x"})" + "\n"));
    LineReader lines([&](char* into, std::size_t size) { return late.read(into, size); }, 1 << 20, false);
    const auto reply = whileQueueRuns([&] { return lines.next(); });
    ASSERT_TRUE(reply);
    EXPECT_EQ(json::parse(*reply).at("id"), 5);
}

TEST_F(StudioMCPServerFixture, eachEndedConnectionReportsHowManyAreLeft) {
    auto first = StudioMCPConnection::open(folder.path());
    auto second = StudioMCPConnection::open(folder.path());
    ASSERT_TRUE(first && second);
    // Both authenticated before either goes.
    ASSERT_TRUE(whileQueueRuns([&] { return first->call("step", json::object()); }));
    ASSERT_TRUE(whileQueueRuns([&] { return second->call("step", json::object()); }));
    first.reset();
    // Waiting for the first report before dropping the second connection fixes the order;
    // otherwise both could end together and the counts would not have to be 1, then 0.
    queue.runUntil([&] { return clientCounts.size() == 1; });
    second.reset();
    queue.runUntil([&] { return clientCounts.size() == 2; });
    EXPECT_EQ(clientCounts, (std::vector<int>{1, 0}));
}

TEST_F(StudioMCPServerFixture, turningOffShutsALongCallsConnectionAndRefusesWhatComesLater) {
    // A handler that waits until the test lets it finish, like a question to the person.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // A coroutine lambda reads its captures from the lambda object, not from its own frame, so the
    // handler that was called has to outlive the suspended call. The flag is shared so that it
    // lives as long as the handler does.
    server.handler = [release, mainQueue = &queue](std::string, json) -> Task<json> {
        while (!release->load()) {
            co_await sleepFor(*mainQueue, MainQueue::Seconds(0.01));
        }
        co_return studioMCPToolResult("late", false);
    };
    auto connection = StudioMCPConnection::open(folder.path());
    ASSERT_TRUE(connection);
    // Not whileQueueRuns: this call cannot finish by itself, and the test has to go on to stop()
    // while it is pending.
    auto waiting = std::async(std::launch::async, [&] { return connection->call("ask_user", json::object()); });
    queue.runUntil([&] { return queue.activeTimerCount() > 0; }); // the handler is running
    server.stop();
    // The relay sees the end of its stream at once, with the call still running.
    EXPECT_EQ(waiting.wait_for(std::chrono::minutes(2)), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
    release->store(true);
    // Moves past the handler's 0.01 s sleep; it then sees the flag and returns. The activity entry
    // gives the handler's outcome, "ok", although the reply had nowhere to go.
    queue.advance(0.02);
    queue.runPending();
    EXPECT_EQ(activity, std::vector<std::string>{"ask_user ok"});
}

// The manual queue, counting the work posted to it (a request that has reached the main queue).
class CountingMainQueue final : public MainQueue {
public:
    explicit CountingMainQueue(ManualMainQueue& queue)
        : queue_(queue) {}
    void post(Work work) override {
        // Raised before the work is handed on, so a reader may see the count slightly before the
        // work is in the queue. Timers are not counted.
        ++posted;
        queue_.post(std::move(work));
    }
    TimerHandle after(Seconds delay, Work work) override { return queue_.after(delay, std::move(work)); }
    TimerHandle every(Seconds interval, Work work) override { return queue_.every(interval, std::move(work)); }
    Clock::time_point now() const override { return queue_.now(); }
    std::chrono::system_clock::time_point date() const override { return queue_.date(); }
    bool isMainThread() const override { return queue_.isMainThread(); }

    // Atomic because a connection thread posts while the test thread polls.
    std::atomic<int> posted{0};

private:
    ManualMainQueue& queue_;
};

TEST_F(StudioMCPServerFixture, aRequestThatReachesTheMainThreadAfterStopIsRefused) {
    ScratchFolder other;
    CountingMainQueue counting(queue);
    StudioMCPServer late(counting, other.path());
    late.handler = server.handler;
    late.onActivity = server.onActivity;
    ASSERT_TRUE(late.start());
    auto socket = LocalSocket::connect(other.path() / kStudioMCPSocketFile);
    ASSERT_TRUE(socket);
    ASSERT_TRUE(socket->write(studioMCPJSONData(json{{"token", late.token()}}) + "\n" +
                              R"({"id":1,"tool":"get_project","arguments":{}})" + "\n"));
    // The request is posted but the main thread has not run it yet.
    for (int wait = 0; wait < 12'000 && counting.posted.load() == 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(counting.posted.load(), 1);
    late.stop();
    queue.runUntil([&] { return !activity.empty(); });
    EXPECT_EQ(activity, std::vector<std::string>{"get_project failed"});
    EXPECT_EQ(readToEnd(*socket), "") << "the reply cannot be written to a shut connection";
    // TearDown waits only for the fixture's own server, so this one's threads and posted work must
    // be finished here, before `late` and `counting` go out of scope.
    queue.runUntil([&] { return late.liveThreads() == 0; });
    queue.runPending();
}

TEST_F(StudioMCPServerFixture, hostilePeersAreDroppedWithoutHarm) {
    // More than eight open connections: the ninth is closed unanswered.
    std::vector<LocalSocket> open;
    for (int i = 0; i < 8; ++i) {
        open.push_back(rawConnection());
    }
    // Gives the server time to take in the first eight, so that the next one really is the ninth.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    LocalSocket ninth = rawConnection();
    EXPECT_EQ(readToEnd(ninth), "");
    open.clear();
    // Eight reports mean that all the places are free again, so the connections below are not
    // turned away by the limit.
    queue.runUntil([&] { return clientCounts.size() == 8; });

    // A first line longer than 4 KiB closes the connection, without waiting for its end.
    LocalSocket flood = rawConnection();
    const std::string big(64 * 1024, 'a');
    flood.write(big); // may fail part-way once the server has closed
    EXPECT_EQ(readToEnd(flood), "");

    // After the token: a NUL byte, deep nesting, not an object and an overlong line are skipped; the
    // connection stays and answers the next request.
    LocalSocket raw = rawConnection();
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    // The text around the x's takes the line past the limit, whatever its value. Its id 9 would
    // give it away if it were answered.
    const std::string overlong = R"({"id":9,"tool":")" + std::string(kLongestStudioMCPLine, 'x') + "\"}";
    // A write this long can block until the server reads, so it has its own thread while this one
    // turns the queue.
    std::thread writer([&] {
        // The explicit length 22 keeps the NUL and what follows it; without it the string would
        // end after `a`.
        raw.write(tokenLine() + std::string("{\"id\":1,\"tool\":\"a\0b\"}\n", 22) + deep + "\n[]\n" + overlong +
                  "\n" + R"({"id":3,"tool":"step"})" + "\n");
    });
    LineReader lines([&](char* into, std::size_t size) { return raw.read(into, size); }, 1 << 20, false);
    const auto reply = whileQueueRuns([&] { return lines.next(); });
    // Joined before the assertion, since a failed ASSERT returns at once and destroying a joinable
    // thread ends the program.
    writer.join();
    ASSERT_TRUE(reply);
    EXPECT_EQ(json::parse(*reply).at("id"), 3);
}

TEST_F(StudioMCPServerFixture, halfALineAndSilenceEndAtTheTokenWait) {
    server.stop();
    // Set between stop() and start(), so the new start runs with the short wait.
    server.tokenWait = 0.2;
    ASSERT_TRUE(server.start());
    LocalSocket raw = rawConnection();
    ASSERT_TRUE(raw.write(R"({"tok)"));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(readToEnd(raw), "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(1));
}

TEST_F(StudioMCPServerFixture, aResultThatCannotBeEncodedTravelsAsAnEmptyObject) {
    server.handler = [](std::string, json) -> Task<json> {
        // NaN has no form in JSON. The whole result is replaced, the valid "content" included,
        // while the id is kept.
        co_return json{{"content", json::array()}, {"value", std::nan("")}};
    };
    LocalSocket raw = rawConnection();
    ASSERT_TRUE(raw.write(tokenLine() + R"({"id":4,"tool":"check_mix"})" + "\n"));
    LineReader lines([&](char* into, std::size_t size) { return raw.read(into, size); }, 1 << 20, false);
    const auto reply = whileQueueRuns([&] { return lines.next(); });
    EXPECT_EQ(reply, R"({"id":4,"result":{}})");
}

TEST(StudioMCPTokenCheck, collectsLinesUpToTheLimitAndComparesTheWholeToken) {
    {
        StudioMCPTokenCheck check("ABC");
        // The junk line is skipped and the half line `{"tok` is held until the next chunk
        // completes it. What follows the token line stays available through takeRest().
        EXPECT_EQ(check.feed("junk\n{\"tok"), StudioMCPTokenCheck::State::waiting);
        EXPECT_EQ(check.feed("en\":\"ABC\"}\n{\"id\":1}\n"), StudioMCPTokenCheck::State::authenticated);
        EXPECT_EQ(check.takeRest(), "{\"id\":1}\n");
    }
    for (const char* wrong : {"AB", "ABCD", "abc", ""}) {
        StudioMCPTokenCheck check("ABC");
        EXPECT_EQ(check.feed(studioMCPJSONData(json{{"token", wrong}}) + "\n"), StudioMCPTokenCheck::State::refused)
            << wrong;
    }
    StudioMCPTokenCheck check("ABC");
    // Room starts at the limit plus one. Blanks up to the limit leave 1 and the state waiting; one
    // more byte that is not a newline refuses the peer.
    EXPECT_EQ(check.room(), kLongestStudioMCPTokenLine + 1);
    EXPECT_EQ(check.feed(std::string(kLongestStudioMCPTokenLine, ' ')), StudioMCPTokenCheck::State::waiting);
    EXPECT_EQ(check.room(), 1u);
    EXPECT_EQ(check.feed("x"), StudioMCPTokenCheck::State::refused);
    EXPECT_TRUE(sameStudioMCPToken("ABC", "ABC"));
    // Four bytes, the last a NUL: a comparison that stopped at the terminator would wrongly call
    // these equal.
    EXPECT_FALSE(sameStudioMCPToken("ABC", std::string("ABC\0", 4)));
}

} // namespace
} // namespace zav
