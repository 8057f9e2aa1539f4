/*
 * Runs sendToEditor with a real NativeHandoffPresenter and checks both the message that a send
 * returns and the window it leaves open. The send is a job on a hand-run main queue, which the
 * test turns until the job is done. The presenter gets the same workspace, queue and access as the
 * test, so the access count shows when a replaced window has let go of its folder.
 */
#include "delivery/views/NativeHandoffPresenter.h"

#include "TestSounds.h"
#include "delivery/DeliveryTestSupport.h"
#include "platform/FolderBookmark.h"
#include "platform/ManualMainQueue.h"
#include "platform/Workspace.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>

namespace zav {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sends through the real windows: a drag editor gets the compact window, CapCut its prepared window over
// the copies, and a newer send replaces the window.
TEST(NativeHandoffPresenterTest, SendsShowTheirHandoffWindows) {
    testing::TemporaryFolder root("presenter");
    ManualMainQueue main;
    FakeWorkspace workspace;
    FolderAccess access;
    // Declared after the objects it points to, so it is destroyed before them.
    NativeHandoffPresenter presenter({&workspace, &main, &access});
    EditorSendServices services;
    services.handoff = &presenter;
    services.workspace = &workspace;
    services.applicationFolder = root / "ZAV Library";

    const fs::path file = root / "library" / "Door.wav";
    ASSERT_TRUE(test_sounds::writeSound(file, test_sounds::sine(2, 960, 48000, 440, 0.5f), 48000,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    auto send = [&](NativeEditorDestination destination) {
        Job<SpotResult> job =
            spawn(main, sendToEditor({{"Door", file}}, destination, true, root / "library", services));
        EXPECT_TRUE(main.runUntil([&] { return job.isDone(); }, 60s));
        return job.result();
    };

    EXPECT_EQ(send(NativeEditorDestination::resolve).message, "Ready to drag into DaVinci Resolve");
    NativeEditorHandoff* compact = NativeEditorHandoff::current();
    ASSERT_NE(compact, nullptr);
    EXPECT_FALSE(compact->isPrepared());
    EXPECT_EQ(compact->dragArea().access()->root(), root / "library");
    EXPECT_EQ(access.openCount(), 1);

    EXPECT_EQ(send(NativeEditorDestination::capCut).message, "1 sound ready for CapCut");
    // Delivers the deletion of the replaced compact window; until then its access may still be
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    NativeEditorHandoff* prepared = NativeEditorHandoff::current();
    ASSERT_NE(prepared, nullptr);
    EXPECT_TRUE(prepared->isPrepared());
    // The source is "Door.wav", so the numbered name shows that the window lists the copy and not
    // the original.
    EXPECT_EQ(prepared->files()[0].url.filename(), "01-Door.wav");
    EXPECT_EQ(access.openCount(), 0); // the compact window went, and its access with it

    NativeEditorHandoff::closeCurrent();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(NativeEditorHandoff::current(), nullptr);
}

} // namespace
} // namespace zav
