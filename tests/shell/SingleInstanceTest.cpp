/*
 * Tests how a second launch hands its files to the copy already running. The first to claim a
 * folder becomes the primary and listens on a local socket; a later one becomes the secondary and
 * forwards its message there. The encoding is tested alone first, then the exchange with client
 * calls on threads of their own, because the test's thread has to run the event loop for the first
 * copy to answer.
 */
#include "shell/SingleInstance.h"
#include "model/ModelTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>

#include <filesystem>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zav {
namespace {

// Runs the event loop until `done` or 10 s passed.
bool pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Asked once more, so a condition that came true in the last round before the time limit still
    // counts.
    return done();
}

TEST(SingleInstance, messagesSurviveTheirEncoding) {
    const SingleInstance::Message message{{"/home/me/Trailer.zavproj", "/tmp/a “quoted” name.zavproj"}};
    EXPECT_EQ(SingleInstance::decode(SingleInstance::encode(message)), message);
    // A launch without files is a valid message and must not be confused with a garbled one.
    EXPECT_EQ(SingleInstance::decode(SingleInstance::encode({})), SingleInstance::Message{});
}

TEST(SingleInstance, garbledMessagesAreRefused) {
    // Each entry breaks the format in its own way. A message is one JSON object closed by a line
    // end, with the command "activate" and a list of texts as files; valid JSON of another shape,
    // such as a bare list, is refused too.
    const std::vector<QByteArray> garbled = {
        "",
        "\n",
        "activate\n",
        "{\"command\":\"activate\",\"files\":[]}",       // no line end: truncated
        "{\"command\":\"quit\",\"files\":[]}\n",         // another command
        "{\"command\":\"activate\",\"files\":\"/a\"}\n", // files not a list
        "{\"command\":\"activate\",\"files\":[1,2]}\n",  // files not text
        "[\"activate\"]\n",
        "{\"command\":\"activate\",\"files\":[\"/a\"]\n", // cut JSON
        QByteArray(SingleInstance::kMessageLimit + 1, 'x') + '\n',
    };
    for (const QByteArray& bytes : garbled) {
        EXPECT_FALSE(SingleInstance::decode(bytes).has_value()) << bytes.left(60).toStdString();
    }
}

TEST(SingleInstance, aSecondCopyHandsItsFilesToTheFirst) {
    const auto folder = testing::makeTemporaryFolder("instance") / "runtime";
    SingleInstance first(folder);
    ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    // The lock file may be read and written by its owner alone; the mask keeps just the permission
    // bits for the comparison.
    EXPECT_EQ(std::filesystem::status(folder / "zav-library.lock").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::vector<SingleInstance::Message> received;
    first.onMessage = [&](const SingleInstance::Message& message) { received.push_back(message); };

    SingleInstance second(folder);
    EXPECT_EQ(second.claim(), SingleInstance::Role::secondary);

    // A garbled message first: it is dropped and the copy still listens.
    std::atomic<bool> garbledSent = false;
    std::thread garbler([&] {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(first.socketPath().string()));
        if (socket.waitForConnected(5000)) {
            socket.write("{not json\n");
            socket.waitForBytesWritten(5000);
            socket.waitForReadyRead(5000);
        }
        // Set whether or not the connection succeeded, so the loop below does not depend on it.
        garbledSent = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return garbledSent.load(); }));
    garbler.join();
    EXPECT_TRUE(received.empty());

    // -1 means still under way, 0 refused and 1 accepted, so the loop can tell a failed forward
    // from an unfinished one.
    std::atomic<int> answered = -1;
    std::thread launcher([&] { answered = second.forward({{"/music/Trailer.zavproj"}}) ? 1 : 0; });
    EXPECT_TRUE(pumpUntil([&] { return answered.load() >= 0; }));
    launcher.join();
    EXPECT_EQ(answered.load(), 1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].files, std::vector<std::string>{"/music/Trailer.zavproj"});
}

TEST(SingleInstance, withNoCopyRunningForwardingFails) {
    // Nobody has claimed this new folder, so no copy listens there and forward must return false
    // instead of reporting the files as handed over.
    SingleInstance alone(testing::makeTemporaryFolder("instance") / "runtime");
    EXPECT_FALSE(alone.forward({}, 200));
}

} // namespace
} // namespace zav
