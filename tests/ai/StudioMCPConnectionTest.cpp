/*
 * Checks how the relay's side finds the application through an exchange folder and talks to it
 * over a local socket. The folder holds a token file, a mode file and the socket, and the first
 * tests cover which token and mode files are accepted. The connection tests then run a server on a
 * second thread: opening sends the token as the first line, and each call sends one JSON line and
 * waits for the reply with its own id. A scripted server sends broken, foreign and split replies,
 * while the fake application serves the path length test.
 */
#include "ai/StudioMCPConnection.h"
#include "ai/StudioMCPExchange.h"
#include "ai/StudioMCPJSON.h"
#include "helpers/FakeStudioApplication.h"
#include "helpers/ScratchFolder.h"
#include "platform/AtomicFile.h"
#include "platform/LocalSocket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zav {
namespace {

using nlohmann::json;
using testing::FakeStudioApplication;
using testing::ScratchFolder;

TEST(StudioMCPExchange, theTokenIsReadTrimmedOnlyFromASmallRegularFileOfOurOwn) {
    ScratchFolder folder;
    const auto token = folder.path() / kStudioMCPTokenFile;
    EXPECT_FALSE(readStudioMCPToken(folder.path())) << "no file";

    // Blanks, tabs, carriage returns and line feeds are dropped at both ends, while the hyphen
    // inside stays.
    writeFileAtomically(token, " \t0A1B-C\r\n\n", FileAccess::ownerOnly);
    EXPECT_EQ(readStudioMCPToken(folder.path()), "0A1B-C");

    // The byte 0xFF cannot occur in UTF-8, so the whole token is refused rather than mended.
    writeFileAtomically(token, "bad \xff token", FileAccess::ownerOnly);
    EXPECT_FALSE(readStudioMCPToken(folder.path())) << "not UTF-8";

    // A link to a good token file is not followed.
    std::filesystem::remove(token);
    writeFileAtomically(folder.path() / "elsewhere", "ABC", FileAccess::ownerOnly);
    std::filesystem::create_symlink(folder.path() / "elsewhere", token);
    EXPECT_FALSE(readStudioMCPToken(folder.path())) << "symbolic link";

    // A FIFO nobody writes to is refused at once rather than waited on.
    std::filesystem::remove(token);
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would
    // hang the test here.
    ASSERT_EQ(::mkfifo(token.c_str(), 0600), 0);
    EXPECT_FALSE(readStudioMCPToken(folder.path())) << "FIFO";

    // A huge (sparse) file is refused by its size, without being read.
    std::filesystem::remove(token);
    writeFileAtomically(token, "ABC", FileAccess::ownerOnly);
    // Growing the file leaves a hole of zeros, so the test has a file of 1 GB without writing that
    // much. Its first bytes are still the good token ABC, which makes the size the reason for the
    // refusal.
    std::filesystem::resize_file(token, 1ull << 30);
    EXPECT_FALSE(readStudioMCPToken(folder.path())) << "1 GB";

    std::filesystem::remove(token);
    std::filesystem::create_directory(token);
    EXPECT_FALSE(readStudioMCPToken(folder.path())) << "folder";

    // Giving a file to another user takes root rights, so this case is checked only when the tests
    // run as root.
    if (::geteuid() == 0) {
        std::filesystem::remove(token);
        writeFileAtomically(token, "ABC", FileAccess::ownerOnly);
        ASSERT_EQ(::chown(token.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(readStudioMCPToken(folder.path())) << "another user's file";
    }
}

TEST(StudioMCPExchange, onlyModeTextBeginningWithFreeIsFreeMode) {
    ScratchFolder folder;
    EXPECT_FALSE(isStudioMCPFreeMode(folder.path())) << "no mode file";
    struct Case {
        std::string text;
        bool free;
    };
    // The match is a plain, case-sensitive prefix test on untrimmed text: "freedom" counts, "
    // free" does not. The text must also be UTF-8 as a whole, which is why "free\xff" fails
    // although it begins with the right letters.
    for (const Case& c :
         {Case{"free", true}, Case{"free\n", true}, Case{"freedom", true}, Case{"Free", false},
          Case{"guided", false}, Case{"", false}, Case{" free", false}, Case{"free\xff", false}}) {
        writeStudioMCPMode(folder.path(), c.text);
        EXPECT_EQ(isStudioMCPFreeMode(folder.path()), c.free) << c.text;
    }
    struct stat info {};
    // The mask keeps only the permission bits, so the check is that the owner alone can read and
    // write the mode file.
    ASSERT_EQ(::stat((folder.path() / kStudioMCPModeFile).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Writing replaces a planted link instead of writing through it.
    const auto target = folder.path() / "target";
    writeFileAtomically(target, "keep", FileAccess::ownerOnly);
    std::filesystem::remove(folder.path() / kStudioMCPModeFile);
    std::filesystem::create_symlink(target, folder.path() / kStudioMCPModeFile);
    EXPECT_FALSE(isStudioMCPFreeMode(folder.path())) << "a link is not read";
    // After this write the link's target still holds its old text, and the mode file is a regular
    // file that can be read again.
    writeStudioMCPMode(folder.path(), "free");
    EXPECT_EQ(readFile(target), "keep");
    EXPECT_TRUE(isStudioMCPFreeMode(folder.path()));
}

// A server of one connection whose replies the test writes byte by byte as it likes.
class ScriptedApplication {
public:
    // The token is in place before the socket listens, so a client that can connect also finds a
    // token to send. If listening fails, listener_ stays empty, and listening() has to be checked
    // before acceptAndReadLine, which dereferences it.
    explicit ScriptedApplication(const std::filesystem::path& folder) {
        writeFileAtomically(folder / kStudioMCPTokenFile, "TOKEN\n", FileAccess::ownerOnly);
        listener_ = LocalSocket::listen(folder / kStudioMCPSocketFile);
    }
    bool listening() const { return listener_.has_value(); }
    // Accepts the relay's connection and reads its token line.
    std::string acceptAndReadLine() {
        connection_ = listener_->accept();
        return readLine();
    }
    std::string readLine() {
        std::string line;
        char c = 0;
        // Reading one byte at a time leaves whatever follows the line feed in the socket for the
        // next readLine. The end of the connection also ends the loop, and the part read so far is
        // returned.
        while (connection_->read(&c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }
    void write(std::string_view bytes) { connection_->write(bytes); }
    void close() { connection_.reset(); }

private:
    std::optional<LocalSocket> listener_;
    std::optional<LocalSocket> connection_;
};

TEST(StudioMCPConnection, opensWithTheTrimmedTokenAndReassemblesRepliesHoweverTheyArrive) {
    ScratchFolder folder;
    ScriptedApplication application(folder.path());
    ASSERT_TRUE(application.listening());
    std::string tokenLine;
    std::vector<std::string> calls;
    // The server needs its own thread because the calls below wait for its replies. It fills
    // tokenLine and calls, which the test thread may read only after the join.
    std::thread server([&] {
        tokenLine = application.acceptAndReadLine();
        // First call: a line that is not JSON, a reply to another id, one with a string id, then the
        // reply split over three writes with the second call's reply in the same write as its end.
        calls.push_back(application.readLine());
        // None of these four lines may end the first call, which waits for the number 1: the
        // string "1" is a different id.
        application.write(
            "garbage\n[1]\n{\"id\":7,\"result\":{\"x\":0}}\n{\"id\":\"1\",\"result\":{\"x\":0}}\n");
        application.write("{\"id\":1,\"res");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        application.write("ult\":{\"n\":");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The reply to id 2 goes out before the second request has been read. The connection must
        // therefore keep the bytes that follow the first reply, or the second call would wait for
        // a line that has already passed.
        application.write("1}}\n{\"id\":2,\"result\":{\"n\":2}}\n");
        calls.push_back(application.readLine());
        calls.push_back(application.readLine());
        application.write("{\"id\":3}\n");
    });
    auto connection = StudioMCPConnection::open(folder.path());
    ASSERT_TRUE(connection);
    // Asking for the next id does not use it up, since the first call below still goes out with id
    // 1.
    EXPECT_EQ(connection->nextID(), 1);
    EXPECT_EQ(connection->call("one", json::object()), json({{"n", 1}}));
    EXPECT_EQ(connection->call("two", json{{"a", "/"}}), json({{"n", 2}})) << "the second reply was kept";
    EXPECT_EQ(connection->call("three", json::object()), std::nullopt) << "a reply without a result";
    server.join();
    EXPECT_EQ(tokenLine, R"({"token":"TOKEN"})");
    EXPECT_EQ(calls, (std::vector<std::string>{R"({"arguments":{},"id":1,"tool":"one"})",
                                               R"({"arguments":{"a":"\/"},"id":2,"tool":"two"})",
                                               R"({"arguments":{},"id":3,"tool":"three"})"}));
}

TEST(StudioMCPConnection, anApplicationThatGoesAwayEndsTheCall) {
    ScratchFolder folder;
    ScriptedApplication application(folder.path());
    ASSERT_TRUE(application.listening());
    std::thread server([&] {
        application.acceptAndReadLine();
        application.readLine();
        // The line is cut off inside the object and has no line feed, so the call must end because
        // the connection closes and not because a reply was completed.
        application.write("{\"id\":1,\"result\":{\"half\":");
        application.close();
    });
    auto connection = StudioMCPConnection::open(folder.path());
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->call("play", json::object()), std::nullopt);
    server.join();
    // Writing to a connection the other side closed fails without a signal.
    EXPECT_EQ(connection->call("play", json::object()), std::nullopt);
}

TEST(StudioMCPConnection, opensNothingWithoutTokenListenerOrAShortEnoughPath) {
    ScratchFolder folder;
    EXPECT_FALSE(StudioMCPConnection::open(folder.path())) << "no token file";
    writeFileAtomically(folder.path() / kStudioMCPTokenFile, "T", FileAccess::ownerOnly);
    EXPECT_FALSE(StudioMCPConnection::open(folder.path())) << "nobody listens";

    // Folders whose socket path is 103 and 104 bytes long.
    const std::string socketName(kStudioMCPSocketFile);
    for (const std::size_t length : {std::size_t{103}, std::size_t{104}}) {
        // The 2 stands for the separators before and after the added folder. With a folder path of
        // 40 bytes and a socket name of 10, a length of 103 gives 103 - 40 - 2 - 10 = 51 letters.
        // The arithmetic is unsigned, so the scratch folder's path has to be short enough for the
        // result not to wrap.
        const std::size_t padding = length - folder.path().native().size() - 2 - socketName.size();
        const auto deep = folder.path() / std::string(padding, 'd');
        std::filesystem::create_directory(deep);
        ASSERT_EQ((deep / socketName).native().size(), length);
        FakeStudioApplication application(deep);
        // Both ends share the limit: at 103 bytes the application listens and the client connects,
        // at 104 neither does.
        EXPECT_EQ(application.start(), length <= 103) << length;
        // Written for both lengths, so that a missing token is not what refuses the longer path.
        writeFileAtomically(deep / kStudioMCPTokenFile, application.token(), FileAccess::ownerOnly);
        auto connection = StudioMCPConnection::open(deep);
        EXPECT_EQ(connection.has_value(), length <= 103) << length;
        if (connection) {
            EXPECT_TRUE(connection->call("get_project", json::object()));
        }
    }
}

} // namespace
} // namespace zav
