#include "PrivateSoundServer.h"
#include "RunningApplication.h"
#include "RunningStudioAISteps.h"
#include "ScopedVariable.h"
#include "TestAudioSink.h"

#include "model/NativeLibraryModel.h"
#include "shell/NativeWindowController.h"
#include "platform/AudioDevice.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <gtest/gtest.h>

// The program started on a sound server without any output (a minimal server, a remote session): the
// window opens, the program reads the sinkless server as it always does and lives, playing says there is
// no output device, and an output that appears later plays the next sound without a restart. Run as a
// process of its own (app.SoundlessStart), so that this is the program's first start.
namespace zav::app_test {
namespace {

TEST(SoundlessStart, theWindowOpensOnAServerWithoutAnOutputAndPlayingSaysSo) {
    if (!test_audio::testSink()) {
        GTEST_SKIP() << test_audio::kNoSinkReason;
    }
    test_audio::PrivateSoundServer server({"module-null-source source_name=zav_start_microphone rate=48000"});
    ASSERT_TRUE(server.running()) << "the private sound server did not start";
    ScopedVariable address("PULSE_SERVER", server.address());
    auto running = std::make_unique<RunningApplication>(); // throws when the window never shows
    running->walkFirstRunSetup();
    ASSERT_TRUE(running->waitForOutputReadings()) << "the program reads the server without a sink";

    QTableView* list = running->soundList();
    ASSERT_NE(list, nullptr);
    NativeLibraryModel& model = running->window().model();
    const auto clickRow = [&](int row) {
        running->click(*list->viewport(), list->visualRect(list->model()->index(row, 1)).center());
        return running->waitFor([&] { return list->currentIndex().row() == row; });
    };
    ASSERT_TRUE(clickRow(0));
    EXPECT_TRUE(running->waitFor([&] { return model.status().find(kNoOutputDeviceMessage) != std::string::npos; }))
        << "status: " << model.status();
    EXPECT_FALSE(model.isPlaying());
    EXPECT_TRUE(clickRow(1)) << "the window answers";
    // Studio's Play says the same, and runs no playhead over silence.
    studioPlayWithoutAnOutputSteps(*running);
    running->window().showScreen(QStringLiteral("explorer"));

    ASSERT_TRUE(server.loadModule("module-null-sink", {"sink_name=zav_start_sink", "rate=48000"}));
    ASSERT_TRUE(running->waitForOutputReadings());
    EXPECT_GT(running->levelPlayedOn("zav_start_sink", [&] { EXPECT_TRUE(clickRow(2)); }), 0.01)
        << "status: " << model.status();
    model.stopPlayback();
    running.reset();
}

} // namespace
} // namespace zav::app_test
