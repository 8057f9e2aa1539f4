/*
 * Runs a local socket through real files: it listens, connects, moves bytes both ways and checks
 * which paths give nothing. The fixture makes a fresh folder for each test and removes it
 * afterwards. Because accept and read block, the accepting side runs on a second thread, while the
 * test's own thread connects or shuts the listener down and then joins before looking at what the
 * other thread stored.
 */
#include "platform/LocalSocket.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zav {
namespace {

class LocalSocketTest : public ::testing::Test {
protected:
    LocalSocketTest() {
        std::string pattern = "/tmp/zav-socket-XXXXXX";
        // mkdtemp replaces the X's in place, so the string names the real folder only after this
        // call.
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    ~LocalSocketTest() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
};

TEST_F(LocalSocketTest, aConnectionOfOurOwnUserCarriesBytesBothWaysAndSeesTheEnd) {
    const auto path = folder_ / "s.sock";
    ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644)); // a stale file of that name is replaced
    auto listener = LocalSocket::listen(path);
    ASSERT_TRUE(listener);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The stale file was made without any group or other write bit but readable by all; 0600 shows
    // that the socket's own mode counts and nobody else may connect.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::string heard;
    std::thread server([&] {
        auto connection = listener->accept();
        ASSERT_TRUE(connection);
        EXPECT_EQ(connection->peerUser(), ::geteuid());
        char buffer[16];
        long got = 0;
        // The loop ends when read gives 0, which needs the client to shut down its writing side.
        // Without that, this side would wait for more bytes while the client waits for the answer.
        while ((got = connection->read(buffer, sizeof buffer)) > 0) {
            heard.append(buffer, static_cast<std::size_t>(got));
        }
        EXPECT_TRUE(connection->write("bye\n"));
    });
    auto client = LocalSocket::connect(path);
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->write(std::string(100000, 'x') + "\n"));
    ::shutdown(client->descriptor(), SHUT_WR);
    char buffer[8] = {};
    EXPECT_EQ(client->read(buffer, sizeof buffer), 4);
    // The server thread fills the string without a lock, so it may be read only after this join.
    // The join also means that the accepted connection, a local of that thread, is gone, and the
    // next read meets the end.
    server.join();
    EXPECT_EQ(heard.size(), 100001u);
    EXPECT_EQ(client->read(buffer, sizeof buffer), 0);
    // The other side is gone: writing fails (no SIGPIPE kills the test).
    EXPECT_FALSE(client->write("more") && client->write(std::string(1 << 20, 'y')));
}

TEST_F(LocalSocketTest, pathsLongerThan103BytesAndMissingListenersGiveNothing) {
    for (const std::size_t length : {std::size_t{103}, std::size_t{104}, std::size_t{200}}) {
        // One byte goes to the slash: with the 22-byte folder name, a length of 103 leaves 80
        // bytes of padding.
        const std::size_t padding = length - folder_.native().size() - 1;
        const auto path = folder_ / std::string(padding, 's');
        ASSERT_EQ(path.native().size(), length);
        auto listener = LocalSocket::listen(path);
        EXPECT_EQ(listener.has_value(), length <= LocalSocket::kLongestPath) << length;
        EXPECT_EQ(LocalSocket::connect(path).has_value(), length <= LocalSocket::kLongestPath) << length;
        std::filesystem::remove(path);
    }
    EXPECT_FALSE(LocalSocket::connect(folder_ / "nobody.sock"));
    EXPECT_FALSE(LocalSocket::connect(""));
}

TEST_F(LocalSocketTest, shuttingTheListenerDownWakesAnAccept) {
    auto listener = LocalSocket::listen(folder_ / "w.sock");
    ASSERT_TRUE(listener);
    std::optional<LocalSocket> accepted;
    std::thread waiter([&] { accepted = listener->accept(); });
    // The pause makes it likely that the waiter is already blocked in accept when the shutdown
    // comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    listener->shutdown();
    waiter.join();
    EXPECT_FALSE(accepted);
}

} // namespace
} // namespace zav
