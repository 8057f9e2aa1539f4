/*
 * Drives the hand-off window through its static entry points and checks what it shows, which files
 * it hands on and how long it holds access to the source folder. The current window is
 * process-wide state: a new one replaces the old one, and the fixture closes whatever a test
 * leaves open. Clicks and lookups go through an environment of pointers to a fake workspace, a
 * hand-run main queue and an access counter, where the tests read the outcome. Closed controllers
 * are deleted later, so a test has to call settle() before it checks that one is gone.
 */
#include "delivery/views/NativeEditorHandoff.h"

#include "controls/buttons/NativeButton.h"
#include "controls/text/NativeLabel.h"
#include "delivery/DeliveryTestSupport.h"
#include "design/NativePalette.h"
#include "platform/Failure.h"
#include "platform/FolderBookmark.h"
#include "platform/ManualMainQueue.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>

#include <gtest/gtest.h>

namespace zav {
namespace {

namespace fs = std::filesystem;

// googletest builds a new fixture object for each TEST_F, so the access counts, the recorded
// workspace calls and the library folder start afresh. The current window does not belong to the
// fixture and would otherwise carry over into the next test.
class NativeEditorHandoffTest : public ::testing::Test {
protected:
    // The body of a destructor runs before the members are destroyed. The window therefore goes
    // while the workspace, queue and access that it was given pointers to still exist.
    ~NativeEditorHandoffTest() override {
        NativeEditorHandoff::closeCurrent();
        settle();
    }

    // Lets closed controllers go (they are deleted at the next turn of the event loop).
    static void settle() {
        // No event loop is running in a test, and processEvents alone does not deliver deferred
        // deletes posted outside one. They are sent explicitly here; the null receiver means those
        // of every object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Runs whatever the closing and the deletions have posted in turn.
        QCoreApplication::processEvents();
    }

    // Hands out the addresses of the fixture's own members, so a window made with it must not
    // outlive the fixture.
    NativeEditorHandoff::Environment environment() { return {&workspace_, &main_, &access_}; }

    // Titles count from 1 and name the files: sounds(2) gives "Sound 1" and "Sound 2" with "Sound
    // 1.wav" and "Sound 2.wav" in the library. The four bytes written are enough, as these tests
    // need files that exist and not audio that can be decoded.
    std::vector<NativeEditorAudio> sounds(std::size_t count, const std::string& prefix = "Sound") {
        std::vector<NativeEditorAudio> list;
        for (std::size_t index = 0; index < count; ++index) {
            const std::string title = prefix + " " + std::to_string(index + 1);
            const fs::path file = library_ / (title + ".wav");
            // A repeated call reuses the files, so sounds(1) after sounds(2) names the same "Sound
            // 1.wav" without rewriting it.
            if (!fs::exists(file)) {
                testing::writeText(file, "RIFF");
            }
            list.push_back({title, file});
        }
        return list;
    }

    // Uses a prefix of its own, so "Prepared 1.wav" can lie beside "Sound 1.wav" in the same
    // folder.
    std::vector<NativeEditorAsset> assets(std::size_t count) {
        std::vector<NativeEditorAsset> list;
        for (const NativeEditorAudio& sound : sounds(count, "Prepared")) {
            list.push_back({sound.title, sound.url, 48000, 48000, 2});
        }
        return list;
    }

    // Keeps the window's order, so comparing the result pins the positions too. Other tests click
    // by index: 0 is "Copy files" in the compact window but the Open button in the prepared one.
    static std::vector<QString> buttonTitles(const NativeEditorHandoff& handoff) {
        std::vector<QString> titles;
        for (const NativeButton* button : handoff.buttons()) {
            titles.push_back(button->title());
        }
        return titles;
    }

    testing::TemporaryFolder library_{"handoff-library"};
    FakeWorkspace workspace_;
    // Work posted here waits until runPending(), which lets a test look at the window both before
    // and after a result arrives.
    ManualMainQueue main_;
    FolderAccess access_;
};

TEST_F(NativeEditorHandoffTest, PresentRefusesAnythingButExistingRegularFilesAndKeepsTheOpenWindow) {
    // Opens the window that the refused calls below must leave alone; it holds the one access
    // counted here.
    NativeEditorHandoff::present(sounds(2), NativeEditorDestination::resolve, library_.path(), environment());
    NativeEditorHandoff* open = NativeEditorHandoff::current();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(access_.openCount(), 1);

    // A folder with a sound's name passes a test for existence or for the extension, so it takes a
    // check of the file type to refuse it.
    fs::create_directories(library_ / "A folder.wav");
    const std::vector<std::vector<NativeEditorAudio>> refused = {
        {},
        {{"Gone", library_ / "deleted.wav"}},
        {{"Folder", library_ / "A folder.wav"}},
        {{"Device", "/dev/null"}},
        {{"Relative", "relative.wav"}},
        {sounds(1)[0], {"Gone", library_ / "deleted.wav"}},
    };
    // A list is refused as a whole: the last one starts with a good sound and still fails because
    // its second file is missing. The empty list gets the same message as the others.
    for (const auto& list : refused) {
        SCOPED_TRACE(list.size());
        // Caught by hand so that the message can be compared as well as the type. ADD_FAILURE does
        // not end the test, so the remaining lists are still tried.
        try {
            NativeEditorHandoff::present(list, NativeEditorDestination::finalCut, library_.path(),
                                         environment());
            ADD_FAILURE() << "present accepted the sounds";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.message(), "A selected sound is unavailable. Check its source folder.");
        }
        // A deletion scheduled by the refused call would run here, so the checks below see the
        // lasting state and not a window that is about to go.
        settle();
        EXPECT_EQ(NativeEditorHandoff::current(), open);
        EXPECT_TRUE(open->window().isVisible());
    }
    // Each refused call's access ended with it; only the open window's remains.
    EXPECT_EQ(access_.openCount(), 1);
}

TEST_F(NativeEditorHandoffTest, TheCompactWindowIsASmallFloatingPanelReadyToDrag) {
    NativeEditorHandoff::present(sounds(3), NativeEditorDestination::finalCut, std::nullopt, environment());
    NativeEditorHandoff& handoff = *NativeEditorHandoff::current();
    QWidget& window = handoff.window();

    EXPECT_EQ(window.windowTitle(), "Direct Drop");
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Showing without activating leaves the keyboard focus where it was, and the two flags above
    // keep the panel floating over other windows while files are dragged out of it.
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window.width(), 420);
    // 470 is the height of the prepared window, so the compact form has to stay below it with
    // three files.
    EXPECT_LT(window.height(), 470);
    EXPECT_FALSE(handoff.isPrepared());
    // The compact form has no explanation label, so code that reads it has to check for null
    // first.
    EXPECT_EQ(handoff.explanation(), nullptr);
    EXPECT_EQ(handoff.message(), "Ready to drag");
    EXPECT_EQ(buttonTitles(handoff), (std::vector<QString>{"Copy files", "Reveal files", "Done"}));
    EXPECT_EQ(handoff.dragArea().headlineLabel().text(), "Drag onto your timeline");
    EXPECT_EQ(handoff.dragArea().urls().size(), 3u);
    EXPECT_EQ(handoff.fileLabels().size(), 3u);
    EXPECT_EQ(handoff.fileLabels()[2]->text(), "Sound 3");
    EXPECT_EQ(handoff.fileLabels()[2]->toolTip(), "Sound 3");
    // A long title is cut in the middle to fit the label, which is why the tooltip above repeats
    // it in full.
    EXPECT_EQ(handoff.fileLabels()[2]->lineBreakMode(), LineBreakMode::truncateMiddle);
    // No access was asked for, so none is held.
    EXPECT_EQ(handoff.dragArea().access()->root(), std::nullopt);
    EXPECT_EQ(access_.grantedCount(), 0);

    // A source folder whose access is refused still gives the window, holding nothing.
    NativeEditorHandoff::present(sounds(1), NativeEditorDestination::resolve, library_ / "gone",
                                 environment());
    // The second present replaced the controller that the references above were bound to, so these
    // checks ask for the current one again.
    EXPECT_EQ(NativeEditorHandoff::current()->dragArea().access()->root(), std::nullopt);
    // Unlike a missing sound, a refused folder does not make present throw; it is only counted.
    EXPECT_EQ(access_.refusedCount(), 1);
    EXPECT_EQ(access_.grantedCount(), 0);
}

TEST_F(NativeEditorHandoffTest, TheListShowsAtMostFourLabelsAndScrollsBeyond) {
    EXPECT_EQ(handoffListHeight(false, {15.2, 15.2, 15.2, 15.2, 15.2}), 85); // ⌈4 × 15.2 + 3 × 8⌉
    // Two labels take 2 × 15 and one gap of 8, which makes 38; a single label has no gap and stays
    // at 15.
    EXPECT_EQ(handoffListHeight(false, {15, 15}), 38);
    EXPECT_EQ(handoffListHeight(false, {15}), 15);
    // The first argument selects the prepared form, whose list is 110 high here where the compact
    // form gives 38 for the same two labels.
    EXPECT_EQ(handoffListHeight(true, {15, 15}), 110);
    // Four labels still fit in the compact list and the fifth brings the scroller; the prepared
    // form shows it even for one.
    EXPECT_FALSE(handoffListShowsScroller(false, 4));
    EXPECT_TRUE(handoffListShowsScroller(false, 5));
    EXPECT_TRUE(handoffListShowsScroller(true, 1));

    // Counts on both sides of the limit: the list has the same height for four and five files, and
    // only the scroll bar differs.
    for (const std::size_t count : {std::size_t{4}, std::size_t{5}}) {
        SCOPED_TRACE(count);
        NativeEditorHandoff::present(sounds(count), NativeEditorDestination::resolve, std::nullopt,
                                     environment());
        NativeEditorHandoff& handoff = *NativeEditorHandoff::current();
        const int label = handoff.fileLabels()[0]->sizeHint().height();
        // With labels 15 high this is 4 × 15 + 3 × 8 = 84. The label's height is a whole number
        // here, so nothing is rounded up.
        EXPECT_EQ(handoff.fileList().height(), 4 * label + 3 * 8);
        EXPECT_EQ(handoff.fileList().verticalScrollBarPolicy(),
                  count > 4 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
}

TEST_F(NativeEditorHandoffTest, ANewWindowReplacesTheOldOneAndClosingEndsTheAccess) {
    NativeEditorHandoff::present(sounds(1), NativeEditorDestination::resolve, library_.path(), environment());
    // A QPointer turns null when its object is destroyed, so it can show that the controller was
    // really deleted; a plain pointer would keep its old value.
    QPointer<NativeEditorHandoff> first = NativeEditorHandoff::current();
    NativeEditorHandoff::present(sounds(2), NativeEditorDestination::finalCut, library_.path(),
                                 environment());
    QPointer<NativeEditorHandoff> second = NativeEditorHandoff::current();
    settle();
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second->target(), NativeEditorDestination::finalCut);
    // Two windows were granted access and one grant has been stopped, which leaves the second
    // window's.
    EXPECT_EQ(access_.openCount(), 1);
    EXPECT_EQ(access_.stoppedCount(), 1);

    // Done closes the window; the controller and its card go, and the folder's access ends.
    second->buttons().back()->click();
    settle();
    EXPECT_EQ(NativeEditorHandoff::current(), nullptr);
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(access_.openCount(), 0);

    // The window's own close button does the same.
    NativeEditorHandoff::present(sounds(1), NativeEditorDestination::resolve, library_.path(), environment());
    NativeEditorHandoff::current()->window().close();
    settle();
    EXPECT_EQ(NativeEditorHandoff::current(), nullptr);
    EXPECT_EQ(access_.openCount(), 0);
}

TEST_F(NativeEditorHandoffTest, CopyAndRevealHandTheFilesOnInOrder) {
    const auto list = sounds(3);
    NativeEditorHandoff::present(list, NativeEditorDestination::resolve, std::nullopt, environment());
    NativeEditorHandoff& handoff = *NativeEditorHandoff::current();

    handoff.buttons()[0]->click();
    // The clipboard keeps ownership of this object, so the test only reads from it and does not
    // delete it.
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    const QList<QUrl> urls = copied->urls();
    ASSERT_EQ(urls.size(), 3);
    // The file manager format is the word "copy" followed by one encoded URL per line, with a
    // newline before each URL and none at the end. Encoding matters because the titles contain a
    // space: "Sound 1.wav" has to appear as "Sound%201.wav".
    QByteArray gnome("copy");
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(urls[index].toLocalFile().toStdString(), list[std::size_t(index)].url.string());
        gnome += "\n" + urls[index].toEncoded();
    }
    EXPECT_EQ(copied->data("x-special/gnome-copied-files"), gnome);
    EXPECT_EQ(handoff.message(), "Audio files copied");

    handoff.buttons()[1]->click();
    // The three files arrive in one request and not in three, so they can be revealed together.
    ASSERT_EQ(workspace_.revealed.size(), 1u);
    EXPECT_EQ(workspace_.revealed[0], (std::vector<fs::path>{list[0].url, list[1].url, list[2].url}));
}

TEST_F(NativeEditorHandoffTest, ThePreparedWindowExplainsAndOffersTheEditor) {
    // CapCut is not installed: Open is there but disabled, and the message says so.
    NativeEditorHandoff::presentPrepared(NativeEditorDestination::capCut, assets(2), environment());
    NativeEditorHandoff* handoff = NativeEditorHandoff::current();
    ASSERT_NE(handoff, nullptr);
    EXPECT_TRUE(handoff->isPrepared());
    // Qt::Tool is made of several bits and testFlag needs them all, so the bit that it shares with
    // an ordinary window does not count as a match.
    EXPECT_FALSE(handoff->window().windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(handoff->window().size(), QSize(620, 470));
    ASSERT_NE(handoff->explanation(), nullptr);
    EXPECT_EQ(handoff->explanation()->text(),
              "Open a project, then drag these files into its media area or timeline.");
    EXPECT_EQ(buttonTitles(*handoff),
              (std::vector<QString>{"Open CapCut", "Copy files", "Reveal files", "Done"}));
    // The Open button keeps its place at index 0 even when it is disabled, which moves the other
    // three along by one.
    EXPECT_FALSE(handoff->buttons()[0]->isEnabled());
    EXPECT_EQ(handoff->buttons()[0]->treatment(), ButtonTreatment::primary);
    EXPECT_EQ(handoff->message(),
              "CapCut is not installed. These WAV files are ready to import when it is available.");
    EXPECT_EQ(handoff->fileList().height(), 110);
    EXPECT_EQ(handoff->fileList().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(handoff->dragArea().headlineLabel().text(), "Drag audio into your editor");
    EXPECT_EQ(handoff->dragArea().assets().size(), 2u);
    EXPECT_EQ(handoff->files()[1].title, "Prepared 2");
    // With no application found, presenting the window must not try to open anything.
    EXPECT_TRUE(workspace_.openedApplications.empty());

    // Installed: the editor is opened at once, and then the message says to drag into it.
    const fs::path capCut = library_ / "CapCut.app";
    // The fake pairs an application identifier with a path. Nothing is created at that path; the
    // test only compares it with the one the window asks to open.
    workspace_.installed.emplace_back("com.lveditor.draft", capCut);
    NativeEditorHandoff::presentPrepared(NativeEditorDestination::capCut, assets(1), environment());
    handoff = NativeEditorHandoff::current();
    // The request to open has been made, but its result is still waiting in the queue, so the
    // first message stands until runPending() delivers it.
    EXPECT_EQ(handoff->message(), "Prepared audio is stored locally and kept for editor links.");
    EXPECT_TRUE(handoff->buttons()[0]->isEnabled());
    EXPECT_EQ(workspace_.openedApplications, std::vector<fs::path>{capCut});
    main_.runPending();
    EXPECT_EQ(handoff->message(), "Drag the audio into CapCut.");

    // An editor that cannot be opened says so; a result that arrives after the window went is dropped.
    workspace_.accepts = false;
    // The same window tries again; only the fake's answer has changed.
    handoff->buttons()[0]->click();
    main_.runPending();
    EXPECT_EQ(handoff->message(), "CapCut could not be opened.");
    // The order is the point: the result is queued, the controller is closed and deleted by
    // settle(), and only then does the queue deliver. The pointer is stale from there on, so the
    // last check goes through current().
    handoff->openApplication();
    handoff->close();
    settle();
    main_.runPending();
    EXPECT_EQ(NativeEditorHandoff::current(), nullptr);
}

// The window drawn at twice its size, as on a 2× screen.
QImage shotOf(QWidget& window) {
    // A 420 wide window gives 840 pixels; with the ratio of 2 set below, the image still measures
    // 420 in the window's own units, so render fills it at double detail.
    QImage image(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage holds uninitialised memory, so it is cleared before anything is drawn over it.
    image.fill(Qt::transparent);
    window.render(&image);
    return image;
}

// The compact window for DaVinci Resolve with five files (the list scrolls) and the prepared window for
// CapCut when it is not installed, in light (above) and dark (below); written as handoff-window.png for a
// person to look at.
TEST_F(NativeEditorHandoffTest, RendersBothFormsInBothAppearances) {
    // The palette's mode is shared by the whole process, so it is put back after the loop for the
    // tests that follow.
    const NativePalette::Mode savedMode = NativePalette::mode();
    std::vector<NativeEditorAudio> five = {{"Door slam, heavy wooden door in a stone hallway", {}},
                                           {"Footsteps on gravel", {}},
                                           {"Wind gust", {}},
                                           {"Glass break — close", {}},
                                           {"Crowd murmur, small café", {}}};
    for (std::size_t index = 0; index < five.size(); ++index) {
        // Files are named by index, which keeps the dash and the accented letter of the titles out
        // of the paths.
        five[index].url = library_ / ("sound-" + std::to_string(index) + ".wav");
        testing::writeText(five[index].url, "RIFF");
    }
    std::vector<NativeEditorAsset> prepared;
    for (std::size_t index = 0; index < five.size(); ++index) {
        prepared.push_back({five[index].title, five[index].url, 48000, 48000, 2});
    }

    const int gap = 16;
    std::vector<QImage> shots;
    for (const NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        // Set before the windows are made, so that both are built and drawn in this appearance.
        NativePalette::setMode(mode);
        NativeEditorHandoff::present(five, NativeEditorDestination::resolve, std::nullopt, environment());
        // Taken before the prepared window replaces this one. The list ends up as light compact,
        // light prepared, dark compact, dark prepared, so row r uses the entries 2r and 2r + 1.
        shots.push_back(shotOf(NativeEditorHandoff::current()->window()));
        NativeEditorHandoff::presentPrepared(NativeEditorDestination::capCut, prepared, environment());
        shots.push_back(shotOf(NativeEditorHandoff::current()->window()));
        NativeEditorHandoff::closeCurrent();
        settle();
    }
    NativePalette::setMode(savedMode);

    const QSize compact = shots[0].deviceIndependentSize().toSize();
    const QSize large = shots[1].deviceIndependentSize().toSize();
    const int rowHeight = std::max(compact.height(), large.height());
    // The three gaps are the two outer margins and the space between: 420 + 620 + 3 × 16 = 1088
    // units across, or 2176 pixels.
    QImage sheet(QSize(compact.width() + large.width() + 3 * gap, 2 * rowHeight + 3 * gap) * 2,
                 QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    sheet.fill(QColor("#808080"));
    QPainter painter(&sheet);
    for (int row = 0; row < 2; ++row) {
        // With a row height of 470 the rows start at 16 and 502.
        const int top = gap + row * (rowHeight + gap);
        painter.drawImage(QPointF(gap, top), shots[std::size_t(row * 2)]);
        painter.drawImage(QPointF(2 * gap + compact.width(), top), shots[std::size_t(row * 2 + 1)]);
    }
    // Painting has to be finished before the sheet is saved.
    painter.end();
    EXPECT_EQ(compact.width(), 420);
    EXPECT_EQ(large, QSize(620, 470));
    EXPECT_TRUE(sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath("handoff-window.png")));
}

} // namespace
} // namespace zav
