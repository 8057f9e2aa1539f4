// The panel sending sounds out, on a fake desktop, model and send: Ctrl+Return to one editor or through
// the chooser, the notice's problems, dragging rows out with the folder held open, the result menu, Save
// to Downloads and Copy.
#include "quicksearch/NativeQuickSearch.h"

#include "QtTestSupport.h"
#include "controls/menus/NativeCommandMenu.h"
#include "delivery/views/SoundDragData.h"
#include "model/QuickSearchLog.h"
#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/NumberFormat.h"
#include "platform/SystemLog.h"
#include "platform/ThreadPool.h"
#include "quicksearch/NativeQuickDropChooser.h"
#include "quicksearch/NativeQuickSearchCard.h"
#include "quicksearch/NativeQuickSearchPanel.h"
#include "quicksearch/NativeQuickTable.h"
#include "quicksearch/QuickSearchClicks.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <stdlib.h>

namespace zav {
namespace {

using D = NativeEditorDestination;

// Stands in for the desktop with fixed answers. The panel owns it, while tests steer it through
// the fixture's raw pointer: they change front, active and running, and read back handedBack.
class FakeDesktop final : public QuickSearchDesktop {
public:
    // False by default, so a drag that ends hands nothing back unless a test sets this first.
    bool active = false;
    // Holds the process number of the default front application, so that editor counts as still
    // running until a test clears the list.
    std::vector<long long> running = {42};
    // Names in the order they were handed back. A refused hand-back is seen as a size that did not
    // grow.
    std::vector<std::string> handedBack;

    std::optional<Application> frontmostApplication() const override { return front; }
    // Differs from the front application's 42, so the panel does not take the editor in front for
    // itself.
    long long ownProcess() const override { return 7; }
    bool isApplicationActive() const override { return active; }
    bool isRunning(long long process) const override {
        return std::find(running.begin(), running.end(), process) != running.end();
    }
    bool buttonHeld() const override { return false; }
    // A single screen whose top, 900, agrees with desktopTop(), so positions work out the same on
    // whatever machine runs the tests.
    std::optional<QuickSearchLayout::UpFrame> screenUnderPointer() const override {
        return QuickSearchLayout::UpFrame{0, 0, 1440, 900};
    }
    double desktopTop() const override { return 900; }
    bool otherWindowVisible() const override { return false; }
    void handBack(const Application& application) override { handedBack.push_back(application.name); }

    // Process 42 here must match the entry in running. A test that puts another editor in front
    // changes this before showing the panel.
    std::optional<Application> front = Application{42, "Premiere Pro", "com.adobe.PremierePro.25"};
};

// Access to the library folder, counted.
class CountingAccess final : public FolderAccess {
protected:
    // Every folder is granted, so openCount() changes with the panel's own starts and ends and
    // never because a folder was refused.
    bool grants(const std::filesystem::path&) override { return true; }
};

// One call of the sendToEditor hook, kept so a test can look at it after the panel has closed.
struct Send {
    D destination;
    std::vector<std::string> ids;
    // Empty when the send is not bound to one process. The tests expect that for Final Cut Pro and
    // DaVinci Resolve, and a number for Premiere Pro and After Effects.
    std::optional<std::int32_t> pid;
    // Kept rather than called at the send, so a test can change the running editors first and then
    // ask whether the send would still be valid.
    std::function<bool()> check;
};

// The arguments of one reportActivity call. The text is stored as the user would read it, so tests
// compare whole messages, including plural forms and grouped digits.
struct Activity {
    std::string id, title, message;
    bool succeeded;
    std::vector<std::string> details;
};

// Builds a panel whose hooks read from and record into the fixture's own members. The hooks
// capture this, so the panel has to go before those members do, which TearDown sees to. Time on
// the main queue moves when a test moves it, but copies run on a real worker thread.
class NativeQuickSearchSendingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Entries still waiting to be written would otherwise land in the log after it is removed
        // and be read as this test's own.
        QuickSearchLog::flush();
        // The log may not exist yet. With an error code, remove() reports that quietly instead of
        // throwing.
        std::error_code ignored;
        std::filesystem::remove(logsFolder() / std::string(QuickSearchLog::kFileName), ignored);
        // mkdtemp() overwrites the six X's in place, so it needs a writable buffer and not a
        // literal. Each test gets a folder of its own.
        std::string pattern = (std::filesystem::temp_directory_path() / "zav-qs-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(folder / "Library");
        std::filesystem::create_directories(folder / "Downloads");

        auto fake = std::make_unique<FakeDesktop>();
        // Taken before the move, since the unique pointer is empty afterwards. It is valid as long
        // as the panel lives and must not be used once search is reset.
        desktop = fake.get();
        QuickSearchModel hooks;
        hooks.stateValue = [](const std::string&) -> const nlohmann::json* { return nullptr; };
        search = std::make_unique<NativeQuickSearch>(hooks, std::move(fake));
        // The fake queue lets a test step over waits such as the ten seconds of folder access
        // without sleeping.
        search->sendQueue = &queue;
        // Copies really run on the pool's thread and their outcome comes back through the queue,
        // which is why the save tests pump the queue with runUntil() instead of checking at once.
        search->copyExecutor = &pool.executor(TaskPriority::utility);
        QuickSearchSendModel& s = search->sending;
        // Reads editors afresh at every call, so a test can make an editor start, quit or restart
        // between two steps by assigning the member.
        s.runningDropProcesses = [this] { return editors; };
        // Nothing is sent anywhere. The sounds are reduced to their ids in the order received,
        // which is enough to check both selection and order.
        s.sendToEditor = [this](D destination, std::vector<LibrarySnapshot::Item> sounds,
                                std::optional<std::int32_t> pid, std::function<bool()> check) {
            Send send{destination, {}, pid, std::move(check)};
            for (const auto& sound : sounds) {
                send.ids.push_back(sound.id);
            }
            sends.push_back(std::move(send));
        };
        // Paths are keyed by sound id and built without looking at the disk, so a sound whose file
        // was deleted still gets one. filesUnavailable stands for a model that can give no files
        // at all, which is a different failure.
        s.dragFileURLs =
            [this](const QuickSearchSendModel::Items& sounds) -> std::optional<LibrarySending::Paths> {
            if (filesUnavailable) {
                return std::nullopt;
            }
            LibrarySending::Paths paths;
            for (const auto& sound : sounds) {
                paths[sound.id] = folder / "Library" / sound.file;
            }
            return paths;
        };
        // The drop point is ignored. What tests check is which sounds were dragged and whether
        // they were dropped.
        s.recordDraggedSounds = [this](const std::vector<std::string>& ids, NativeDragOperation operation,
                                       DesktopHost::ScreenPoint) { recorded.emplace_back(ids, operation); };
        // startAccessing() raises the open count and the returned scope carries that access until
        // it ends. A drag test can therefore follow openCount() to see how long the folder is
        // held.
        s.accessSourceRoot = [this]() -> std::optional<FolderAccessScope> {
            if (!access.startAccessing(folder / "Library")) {
                return std::nullopt;
            }
            return FolderAccessScope(access, folder / "Library");
        };
        s.playSound = [this](const LibrarySnapshot::Item& sound) { played.push_back(sound.id); };
        s.defaultEditor = [] { return D::premiere; };
        // The id "voice" is the one sound treated as not belonging to the library, which takes
        // "Similar sounds" off its menu.
        s.isLibraryItem = [](const std::string& id) { return id != "voice"; };
        s.showSimilarSounds = [this](const LibrarySnapshot::Item& sound) { similar.push_back(sound.id); };
        // Receives the path relative to the library, such as "Pack/Sound a.wav", and not the
        // location of the file on disk.
        s.revealInFinder = [this](const std::string& rel) { revealed.push_back(rel); };
        s.reportActivity = [this](const std::string& id, const std::string& title, const std::string& message,
                                  bool ok, std::vector<std::string> details) {
            activities.push_back({id, title, message, ok, std::move(details)});
        };
        s.downloadsFolder = [this] { return folder / "Downloads"; };
        s.fallbackFolder = [this] { return folder / "Private"; };
    }

    // The order matters: first the panel, then the worker, then the queue's delayed work, and the
    // folder last, because each earlier step may still use what the later ones end.
    void TearDown() override {
        // Destroys the panel while the members its hooks capture still exist. The fake desktop
        // goes with it.
        search.reset();
        // A copy still running would write into the folder while it is being removed.
        pool.waitUntilIdle();
        // A drag's folder access is still held on the queue: let it end while the access it ends lives.
        queue.advance(QuickSearchSending::kAccessHoldSeconds + 1);
        queue.runPending();
        test::runPostedEvents();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Flushes before reading, since entries may still be on their way to the file. Each text is
    // the line without its first word: "T Closed: sent" gives "Closed: sent". A line without a
    // space stays whole, because find() then returns npos and adding 1 wraps to 0.
    static std::vector<std::string> logTexts() {
        QuickSearchLog::flush();
        std::vector<std::string> texts;
        std::istringstream lines(readFile(logsFolder() / std::string(QuickSearchLog::kFileName)));
        std::string line;
        while (std::getline(lines, line)) {
            texts.push_back(line.substr(line.find(' ') + 1));
        }
        return texts;
    }
    // Looks for a whole text anywhere in the log. Tests that care about the order compare the last
    // entries of logTexts() instead.
    static bool logged(const std::string& text) {
        const auto texts = logTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // The id "a" gives the name "Sound a", the file "Sound a.wav" and the relative path
    // "Pack/Sound a.wav". The file itself is written straight into Library, where the dragFileURLs
    // hook looks for it. Asking for the same id again rewrites the same file, so repeated calls
    // are harmless.
    LibrarySnapshot::Item sound(const std::string& id, bool withFile = true) const {
        LibrarySnapshot::Item item;
        item.id = id;
        item.name = "Sound " + id;
        item.file = item.name + ".wav";
        item.rel = "Pack/" + item.file;
        if (withFile) {
            std::ofstream(folder / "Library" / item.file) << "RIFF " << id;
        }
        return item;
    }
    // Ids run from "s0" to "s" followed by count - 1, so every sound has a file name of its own.
    std::vector<LibrarySnapshot::Item> sounds(int count) const {
        std::vector<LibrarySnapshot::Item> items;
        for (int i = 0; i < count; ++i) {
            items.push_back(sound("s" + std::to_string(i)));
        }
        return items;
    }
    // Shows the panel with results a–d: two close matches, then a divider, then two similar ones.
    void showResults() {
        // Shown before the content is given, as the results go to a panel that is already open.
        search->show();
        QuickSearchContent content;
        for (const char* id : {"a", "b", "c", "d"}) {
            content.results.push_back(sound(id));
        }
        // The divider takes a table row of its own between the two groups: a is row 0, b row 1,
        // the divider row 2, c row 3 and d row 4. Row numbers throughout these tests count it.
        content.matchCount = 2;
        content.similarCount = 2;
        search->showContent(content, "door");
        // Lets work that Qt posted while showing the content run before a test looks at the
        // widgets.
        test::runPostedEvents();
    }
    // Returned as a plain widget so it compares directly with focusWidget(). Tests that need its
    // text cast it back to QLineEdit.
    QWidget& field() const { return static_cast<QWidget&>(search->card().field()); }
    // A key goes where the panel's keyboard is.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Null when no widget in the panel has taken the focus, in which case the key goes to the
        // field. With a chooser button focused the key goes to that button, so the route a real
        // key takes is tested too.
        QWidget* focus = search->panel().focusWidget();
        QTest::keyClick(focus != nullptr ? focus : &field(), key, modifiers);
    }
    // Empty when no chooser shows, so tests that must tell the two apart check dropChooser()
    // itself.
    std::vector<std::string> chooserTitles() const {
        std::vector<std::string> titles;
        if (search->dropChooser() != nullptr) {
            for (const auto* button : search->dropChooser()->buttons()) {
                titles.push_back(button->title().toStdString());
            }
        }
        return titles;
    }

    std::filesystem::path folder;
    // Declared before search, as are the pool and the access, so that even without TearDown they
    // would be destroyed after the panel that uses them.
    ManualMainQueue queue;
    ThreadPool pool{1};
    CountingAccess access;
    // Not owned; it points into the panel.
    FakeDesktop* desktop = nullptr;
    std::unique_ptr<NativeQuickSearch> search;
    // Pairs of bundle identifier and process number, read live by the panel. Set it before showing
    // the panel when the footer's text matters.
    std::vector<RunningEditor> editors;
    std::vector<Send> sends;
    std::vector<std::pair<std::vector<std::string>, NativeDragOperation>> recorded;
    std::vector<std::string> played, similar, revealed;
    std::vector<Activity> activities;
    bool filesUnavailable = false;
};

// Covers the direct path with one editor: the send, the log order and the check that goes along
// with the send. Rows 0, 1 and 3 are a, b and c, because row 2 is the divider.
TEST_F(NativeQuickSearchSendingTest, ctrlReturnSendsTheSelectionToTheOneEditorAndCloses) {
    editors = {{"com.adobe.PremierePro.25", 4242}};
    showResults();
    search->table().selectRows({0, 1, 3});
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].destination, D::premiere);
    EXPECT_EQ(sends[0].ids, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(sends[0].pid, 4242);
    EXPECT_FALSE(search->panel().isVisible());
    const auto texts = logTexts();
    // Guards the index below: with fewer than two entries, size() - 2 would wrap round to a huge
    // unsigned number.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Direct Drop requested (Premiere Pro, 3)");
    EXPECT_EQ(texts.back(), "Closed: Direct Drop");

    // The check the model carries answers for the processes bound at the send.
    ASSERT_TRUE(sends[0].check);
    // Each call looks at the running processes anew. 4242 is still there, then there beside Final
    // Cut Pro, and finally replaced by 5151. The last has the same bundle identifier, so it is the
    // process number that decides.
    EXPECT_TRUE(sends[0].check());
    editors = {{"com.adobe.PremierePro.25", 4242}, {"com.apple.FinalCut", 9}};
    EXPECT_TRUE(sends[0].check()) << "another editor does not matter";
    editors = {{"com.adobe.PremierePro.25", 5151}};
    EXPECT_FALSE(sends[0].check()) << "Premiere Pro restarted";
}

// The hint names an editor when there is exactly one to choose. Two editors, none, or an
// application that is not a Direct Drop destination all give the general text, and the accessible
// name has to follow the tool tip.
TEST_F(NativeQuickSearchSendingTest, theFooterNamesTheOneEditorDirectDropWouldUse) {
    struct Case {
        std::vector<RunningEditor> editors;
        QString text;
        QString toolTip;
    };
    const std::vector<Case> cases = {
        {{{"com.adobe.PremierePro.25", 4242}},
         "Drop to Premiere Pro",
         "Drop to Premiere Pro \u00B7 Premiere Pro"},
        {{{"com.adobe.PremierePro.25", 4242}, {"com.apple.FinalCut", 9}},
         "Direct Drop",
         "Direct Drop \u00B7 Choose an open editor"},
        {{}, "Direct Drop", "Direct Drop \u00B7 Choose an open editor"},
        {{{"com.lveditor.draft", 7}}, "Direct Drop", "Direct Drop \u00B7 Choose an open editor"},
    };
    for (const Case& c : cases) {
        // Set before the panel is shown again, so that the footer is built from this case's
        // editors.
        editors = c.editors;
        showResults();
        const QLabel& hint = *search->card().footer().sendHint;
        EXPECT_EQ(hint.text(), c.text) << c.editors.size() << " editors";
        EXPECT_EQ(hint.toolTip(), c.toolTip);
        EXPECT_EQ(hint.accessibleName(), c.toolTip);
        search->close("Escape");
        test::runPostedEvents();
    }
}

// Each case starts a Direct Drop with a given number of sounds. Either nothing is sent and the
// notice says why, or one send goes out and the panel closes.
TEST_F(NativeQuickSearchSendingTest, problemsShowInTheNoticeAndKeepThePanelOpen) {
    struct Case {
        std::string name;
        std::vector<RunningEditor> editors;
        int sounds;
        std::optional<std::string> problem; // none: sent
        std::optional<std::int32_t> pid;
    };
    // The cases sit on the limits. After Effects takes 50 sounds but not 51, while Final Cut Pro
    // takes 80. Two running Premiere Pros are a problem, but two DaVinci Resolves are sent without
    // a process number. Kdenlive and CapCut count as no editor at all.
    const std::vector<Case> cases = {
        {"nothing runs",
         {{"org.kde.kdenlive", 5}, {"com.capcut.CapCut", 6}},
         1,
         "Open an editor to use Direct Drop",
         {}},
        {"two Premiere Pro",
         {{"com.adobe.premierepro", 5}, {"com.adobe.PremierePro.24", 6}},
         3,
         "Keep one Premiere Pro open to use Direct Drop, or drag the sounds.",
         {}},
        {"51 to After Effects",
         {{"com.adobe.AfterEffects", 5}},
         51,
         "Choose 50 sounds or fewer, or drag the full selection.",
         {}},
        {"80 to Final Cut Pro", {{"com.apple.FinalCut", 5}}, 80, std::nullopt, std::nullopt},
        {"50 to After Effects", {{"com.adobe.AfterEffects", 5}}, 50, std::nullopt, 5},
        {"DaVinci Resolve twice",
         {{"com.blackmagic-design.DaVinciResolve", 5}, {"com.blackmagic-design.davinciresolvelite", 6}},
         2,
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        // The list is shared by all the cases, so a send left from the last one would make the
        // next look sent.
        sends.clear();
        editors = c.editors;
        search->show();
        // Passes the sounds directly, so the case does not depend on results or on a selection in
        // the table.
        search->startDirectDrop(sounds(c.sounds));
        if (c.problem) {
            EXPECT_TRUE(sends.empty()) << c.name;
            EXPECT_TRUE(search->panel().isVisible()) << c.name;
            EXPECT_EQ(search->noticeText(), c.problem) << c.name;
            EXPECT_EQ(search->card().noticeLabel().text().toStdString(), *c.problem) << c.name;
            EXPECT_FALSE(search->card().noticeLabel().isHidden()) << c.name;
        } else {
            // Must stop the test on failure, because the lines after it index the first send.
            ASSERT_EQ(sends.size(), 1u) << c.name;
            EXPECT_EQ(sends[0].ids.size(), static_cast<std::size_t>(c.sounds)) << c.name;
            EXPECT_EQ(sends[0].pid, c.pid) << c.name;
            EXPECT_FALSE(search->panel().isVisible()) << c.name;
            EXPECT_FALSE(search->sendProblem()) << c.name;
        }
        // Runs after sent cases too, where the panel is already closed, so closing twice has to be
        // harmless.
        search->close("closed");
        EXPECT_FALSE(search->sendProblem()) << "closing clears the problem: " << c.name;
    }
}

TEST_F(NativeQuickSearchSendingTest, gotItClearsTheProblemAndRefocusesTheField) {
    editors = {};
    showResults();
    // Moves the keyboard off the field first. Otherwise finding it there at the end would prove
    // nothing.
    search->table().setFocus();
    search->startDirectDrop(sounds(1));
    ASSERT_TRUE(search->sendProblem());
    QTest::mouseClick(&search->card().noticeButton(), Qt::LeftButton);
    EXPECT_FALSE(search->sendProblem());
    EXPECT_FALSE(search->noticeText());
    EXPECT_EQ(search->panel().focusWidget(), &field());

    // Nothing selected: Ctrl+Return does nothing at all.
    search->table().clearSelection();
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(search->sendProblem());
    EXPECT_TRUE(search->panel().isVisible());
}

// Walks through the chooser from opening to sending: order, names, place, keys and the final send.
// After Effects comes first in editors, so finding DaVinci Resolve on top shows that the editor in
// front was moved up.
TEST_F(NativeQuickSearchSendingTest, theChooserOffersTheFrontmostEditorFirstAndFollowsTheKeys) {
    editors = {{"com.adobe.AfterEffects", 11}, {"com.blackmagic-design.DaVinciResolveStudio", 12}};
    // Process 12 is the same one that editors lists for DaVinci Resolve.
    desktop->front =
        QuickSearchDesktop::Application{12, "DaVinci Resolve", "com.blackmagic-design.DaVinciResolveStudio"};
    showResults();
    // Rows 0 and 4 are a and d. The chooser has to keep this selection until a destination is
    // chosen, as the send at the end shows.
    search->table().selectRows({0, 4});
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_NE(search->dropChooser(), nullptr);
    EXPECT_TRUE(sends.empty());
    EXPECT_EQ(chooserTitles(), (std::vector<std::string>{"DaVinci Resolve", "After Effects"}));
    // Valid while this chooser shows. Sending closes it, so the reference is not used after the
    // last Return.
    NativeQuickDropChooser& chooser = *search->dropChooser();
    EXPECT_EQ(chooser.objectName(), "quickSearchDropChooser");
    EXPECT_EQ(chooser.accessibleName(), "Direct Drop destination");
    EXPECT_EQ(chooser.buttons()[0]->toolTip(), "Drag sounds into DaVinci Resolve");
    EXPECT_EQ(chooser.buttons()[1]->toolTip(), "Drop selected sounds onto the timeline");

    // 218 wide, 12 + 30 + 8 + 30 + 12 high, centred on the hint, 8 above the footer.
    QWidget& root = *search->card().parentWidget();
    // Mapped to the card's parent so that the trigger can be compared with the chooser's geometry
    // in the same coordinates.
    const QRect trigger(search->card().dropTrigger()->mapTo(&root, QPoint(0, 0)),
                        search->card().dropTrigger()->size());
    const int anchorTop = search->card().dropAnchor()->mapTo(&root, QPoint(0, 0)).y();
    EXPECT_EQ(chooser.size(), QSize(218, 92));
    // QRect::center() rounds to whole pixels, so two rectangles centred on each other can differ
    // by one.
    EXPECT_LE(std::abs(chooser.geometry().center().x() - trigger.center().x()), 1);
    // QRect::bottom() is the last row inside the rectangle, one less than its lower edge: a top of
    // 100 and a height of 92 give 191, with the edge at 192.
    EXPECT_EQ(chooser.geometry().bottom() + 1, anchorTop - 8);

    // Ctrl+Return while it shows does nothing; the keys choose, Up stops at the first.
    press(Qt::Key_Return, Qt::ControlModifier);
    // Comparing addresses shows that the same chooser stayed, and was not replaced by an equal
    // one.
    EXPECT_EQ(search->dropChooser(), &chooser);
    press(Qt::Key_Down);
    // Nothing is chosen when the chooser opens, so the first Down lands on index 0 and does not
    // skip to 1.
    EXPECT_EQ(search->chosenDropIndex(), 0u);
    EXPECT_EQ(chooser.buttons()[0]->treatment(), ButtonTreatment::primary);
    EXPECT_EQ(chooser.buttons()[1]->treatment(), ButtonTreatment::quiet);
    press(Qt::Key_Tab);
    EXPECT_EQ(search->chosenDropIndex(), 1u);
    EXPECT_EQ(chooser.buttons()[0]->treatment(), ButtonTreatment::quiet);
    EXPECT_EQ(chooser.buttons()[1]->treatment(), ButtonTreatment::primary);
    press(Qt::Key_Down);
    EXPECT_EQ(search->chosenDropIndex(), 1u) << "stops at the last";
    press(Qt::Key_Return);
    ASSERT_EQ(sends.size(), 1u);
    // Index 1 is After Effects in the chooser's order, and 11 is its process number.
    EXPECT_EQ(sends[0].destination, D::afterEffects);
    EXPECT_EQ(sends[0].ids, (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(sends[0].pid, 11);
    EXPECT_FALSE(search->panel().isVisible());
    EXPECT_TRUE(logged("Direct Drop requested (After Effects, 2)"));
}

// Checks the three ways out of the chooser that send nothing: Escape, a key it does not use, and
// closing the panel. The first two leave the panel open.
TEST_F(NativeQuickSearchSendingTest, escapeDismissesOnlyTheChooserAndOtherKeysGoOn) {
    editors = {{"com.adobe.AfterEffects", 11}, {"com.apple.FinalCut", 12}};
    showResults();
    search->startDirectDrop(sounds(2));
    ASSERT_NE(search->dropChooser(), nullptr);
    press(Qt::Key_Escape);
    EXPECT_EQ(search->dropChooser(), nullptr);
    EXPECT_TRUE(search->panel().isVisible());
    // The sounds held for the chooser go with it, so a later drop cannot pick up an old selection.
    EXPECT_TRUE(search->dropSelection().empty());
    EXPECT_EQ(search->panel().focusWidget(), &field());

    static_cast<QLineEdit&>(field()).setText("door");
    search->startDirectDrop(sounds(2));
    press(Qt::Key_Up);
    EXPECT_EQ(search->chosenDropIndex(), 1u) << "Up from nothing chooses the last";
    // If the field still had the keyboard, the typed letter would reach it directly and the test
    // would not show that the chooser passes keys on.
    ASSERT_NE(search->panel().focusWidget(), &field()) << "the chosen button took the keyboard";
    QTest::keyClicks(search->panel().focusWidget(), "x");
    EXPECT_EQ(search->dropChooser(), nullptr);
    EXPECT_EQ(static_cast<QLineEdit&>(field()).text(), "doorx") << "the key went on to the field";

    // Closing the panel removes a chooser without sending.
    search->startDirectDrop(sounds(2));
    search->close("Escape");
    EXPECT_EQ(search->dropChooser(), nullptr);
    EXPECT_TRUE(sends.empty());
}

// Presses are given to handleClick() in global coordinates, marked as coming from the panel's
// window, so no real mouse is needed.
TEST_F(NativeQuickSearchSendingTest, aPressInThePanelOutsideTheChooserDismissesIt) {
    editors = {{"com.adobe.AfterEffects", 11}, {"com.apple.FinalCut", 12}};
    showResults();
    search->startDirectDrop(sounds(2));
    ASSERT_NE(search->dropChooser(), nullptr);
    const NativeQuickDropChooser& chooser = *search->dropChooser();
    const QPoint inside = chooser.mapToGlobal(QPoint(chooser.width() / 2, chooser.height() / 2));
    search->handleClick({ClickSource::panelWindow, inside});
    EXPECT_EQ(search->dropChooser(), &chooser) << "a press on the chooser keeps it";

    // Twenty pixels up and left of the chooser's corner. Computed before the press, because the
    // press takes the chooser away.
    const QPoint outside = chooser.mapToGlobal(QPoint(-20, -20));
    search->handleClick({ClickSource::panelWindow, outside});
    EXPECT_EQ(search->dropChooser(), nullptr);
    EXPECT_TRUE(search->panel().isVisible()) << "the panel stays open";
    EXPECT_TRUE(search->dropSelection().empty());
    EXPECT_EQ(search->panel().focusWidget(), &field());
    EXPECT_TRUE(sends.empty());
}

// The processes are read again at the moment of choosing, so a chooser that has gone stale leads
// to a new chooser or a notice and not to a send.
TEST_F(NativeQuickSearchSendingTest, editorsThatChangedRebuildOrCloseTheChooser) {
    editors = {{"com.adobe.AfterEffects", 11}, {"com.adobe.premierepro", 12}, {"com.apple.FinalCut", 13}};
    showResults();
    search->startDirectDrop(sounds(3));
    ASSERT_EQ(chooserTitles().size(), 3u);

    // After Effects quit while the chooser showed: choosing it rebuilds the chooser without it.
    editors = {{"com.adobe.premierepro", 12}, {"com.apple.FinalCut", 13}};
    // The click replaces the chooser whose button was clicked. Fetch it again through
    // dropChooser() afterwards and never keep a pointer across this line.
    search->dropChooser()->buttons()[0]->click();
    EXPECT_TRUE(sends.empty());
    EXPECT_EQ(chooserTitles(), (std::vector<std::string>{"Premiere Pro", "Final Cut Pro"}));
    // The rebuilt chooser still holds the three sounds, so the user does not have to select them
    // again.
    EXPECT_EQ(search->dropSelection().size(), 3u);
    search->chooseDropDestination(D::afterEffects);
    EXPECT_TRUE(sends.empty()) << "no longer offered";

    // Every editor quit: the chooser closes with the problem.
    editors = {};
    // Premiere Pro was offered by the chooser that shows, but by now nothing runs at all, so there
    // is nothing to rebuild with.
    search->chooseDropDestination(D::premiere);
    EXPECT_EQ(search->dropChooser(), nullptr);
    EXPECT_EQ(search->noticeText(), "Open an editor to use Direct Drop");
    EXPECT_TRUE(sends.empty());
    EXPECT_EQ(search->panel().focusWidget(), &field());

    // A button click sends when nothing changed.
    editors = {{"com.adobe.premierepro", 12}, {"com.apple.FinalCut", 13}};
    search->startDirectDrop(sounds(2));
    EXPECT_FALSE(search->sendProblem()) << "a new Direct Drop clears the old problem";
    search->dropChooser()->buttons()[1]->click();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].destination, D::finalCut);
    // Final Cut Pro runs as process 13, yet the send carries no process number.
    EXPECT_EQ(sends[0].pid, std::nullopt);
}

TEST_F(NativeQuickSearchSendingTest, aRowDragsItselfOrTheSelectionButNeverADivider) {
    showResults();
    search->table().selectRows({0, 1});
    // Gives the sound ids in a row's drag data. The marker "(none)" keeps a row with no payload
    // apart from a payload that holds no ids.
    const auto payloadIDs = [this](int row) {
        auto payload = search->dragPayload(row);
        return payload ? soundIDsFromDragData(*payload->data) : std::vector<std::string>{"(none)"};
    };
    EXPECT_EQ(payloadIDs(3), (std::vector<std::string>{"c"})) << "an unselected row drags alone";
    EXPECT_EQ(payloadIDs(1), (std::vector<std::string>{"a", "b"})) << "a selected row drags the selection";
    EXPECT_EQ(payloadIDs(2), (std::vector<std::string>{"(none)"})) << "the divider";
    // Far past the last row, 4, so an index out of range has to give no payload.
    EXPECT_EQ(payloadIDs(17), (std::vector<std::string>{"(none)"}));

    // Row 4 is d, which is not selected, so the payload holds its one file.
    auto payload = search->dragPayload(4);
    ASSERT_TRUE(payload);
    ASSERT_EQ(payload->data->urls().size(), 1);
    EXPECT_EQ(payload->data->urls()[0].toLocalFile().toStdString(),
              (folder / "Library" / "Sound d.wav").string());

    // Row 1 gave a payload just before, so the missing files are the only thing that changed.
    filesUnavailable = true;
    EXPECT_EQ(payloadIDs(1), (std::vector<std::string>{"(none)"})) << "the model gave no files";
    filesUnavailable = false;

    // The same table now lists suggestions, so row 0 exists but stands for no sound.
    QuickSearchContent suggesting;
    suggesting.isSuggesting = true;
    suggesting.suggestions = {{"pool", "Doors", 3}};
    search->showContent(suggesting, "do");
    EXPECT_EQ(payloadIDs(0), (std::vector<std::string>{"(none)"})) << "suggestions are not dragged";
}

// Calls the two ends of a drag directly and steps the queue by hand. The panel lets go of its hold
// at once when a drag ends, but the access stays open ten seconds longer, so openCount() and
// holdsDragRoot() differ in between.
TEST_F(NativeQuickSearchSendingTest, aDragHoldsTheFolderTenSecondsAndLogsItsEnd) {
    showResults();
    search->dragWillBegin({sound("a")});
    EXPECT_TRUE(search->isDragging);
    EXPECT_TRUE(search->holdsDragRoot());
    EXPECT_EQ(access.openCount(), 1);
    EXPECT_EQ(logTexts().back(), "Drag began with 1 sound");

    // Cancelled: logged as not dropped, the panel stays, the access outlives the drag by 10 s.
    search->dragEnded(QPointF(5, 5), NativeDragOperation::none);
    EXPECT_FALSE(search->isDragging);
    EXPECT_FALSE(search->holdsDragRoot());
    EXPECT_EQ(logTexts().back(), "Drag ended (not dropped)");
    EXPECT_TRUE(search->panel().isVisible());
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].first, std::vector<std::string>{"a"});
    EXPECT_EQ(recorded[0].second, NativeDragOperation::none);
    EXPECT_TRUE(search->draggedItems().empty());

    // A second drag within the 10 s takes its own access, which the first one's release leaves alone.
    queue.advance(6);
    search->dragWillBegin({sound("b"), sound("c")});
    EXPECT_EQ(logTexts().back(), "Drag began with 2 sounds");
    EXPECT_EQ(access.openCount(), 2);
    queue.advance(3.9);
    EXPECT_EQ(access.openCount(), 2);
    queue.advance(0.2);
    EXPECT_EQ(access.openCount(), 1) << "the first drag's access ended 10 s after its end";
    EXPECT_TRUE(search->holdsDragRoot());

    // Dropped on the card: logged, the panel stays open.
    const QRect frame = search->panel().geometry();
    search->dragEnded(QPointF(frame.center()), NativeDragOperation::copy);
    EXPECT_EQ(logTexts().back(), "Drag ended (dropped)");
    EXPECT_TRUE(search->panel().isVisible());
    // Exactly ten seconds after the second drag ended, which is already enough to end its access.
    queue.advance(10);
    EXPECT_EQ(access.openCount(), 0);

    // Dropped outside the card (in the halo's margin counts as outside): closed with "dropped".
    search->dragWillBegin({sound("d")});
    // Forty pixels in from the window's left edge is still inside the window but outside the
    // visible card, so the window's rectangle alone cannot decide this.
    search->dragEnded(QPointF(frame.left() + 40, frame.center().y()), NativeDragOperation::copy);
    EXPECT_FALSE(search->panel().isVisible());
    EXPECT_EQ(logTexts().back(), "Closed: dropped");
    EXPECT_EQ(recorded.back().second, NativeDragOperation::copy);
    queue.advance(10);
    EXPECT_EQ(access.openCount(), 0);
}

TEST_F(NativeQuickSearchSendingTest, afterADragTheKeyboardGoesBackToTheEditorStillRunning) {
    showResults(); // shown over Premiere Pro (42)
    // The panel's own application is active, so there is a keyboard to give back when the drag
    // ends.
    desktop->active = true;
    search->dragWillBegin({sound("a")});
    // Far off every screen and not dropped: the hand-back does not depend on the sound having been
    // taken.
    search->dragEnded(QPointF(-5000, -5000), NativeDragOperation::none);
    EXPECT_EQ(desktop->handedBack, std::vector<std::string>{"Premiere Pro"});
    EXPECT_TRUE(search->handingBack());
    // The handing-back state ends by itself on the queue, within a quarter of a second.
    queue.advance(0.25);
    EXPECT_FALSE(search->handingBack());

    // The editor quit meanwhile: nothing is handed back.
    desktop->running.clear();
    search->dragWillBegin({sound("a")});
    search->dragEnded(QPointF(-5000, -5000), NativeDragOperation::none);
    EXPECT_EQ(desktop->handedBack.size(), 1u);
    EXPECT_FALSE(search->handingBack());
}

// One menu is filled again and again. Each fill has to replace the entries of the one before, as
// the exact lists show, and may change the table's selection to fit the clicked row.
TEST_F(NativeQuickSearchSendingTest, theMenuFollowsTheClickedRowAndTheSelection) {
    showResults();
    QMenu menu;
    // Separators appear as a dash, so that their place is compared along with the titles.
    const auto titles = [&menu] {
        std::vector<std::string> out;
        for (QAction* action : menu.actions()) {
            out.push_back(action->isSeparator() ? "—" : action->text().toStdString());
        }
        return out;
    };
    // Rows 0, 3 and 4 are a, c and d, three sounds, hence the counts in the titles. "Similar
    // sounds" is offered for a single sound and is missing here.
    search->table().selectRows({0, 3, 4});
    ASSERT_TRUE(search->fillResultMenu(menu, 3));
    EXPECT_EQ(search->selectedRows(), (std::vector<int>{0, 3, 4})) << "inside the selection: kept";
    EXPECT_EQ(titles(), (std::vector<std::string>{"Play first", "Drop to Premiere Pro", "—",
                                                  "Save 3 to Downloads", "Copy 3 sounds", "Show in Files"}));

    ASSERT_TRUE(search->fillResultMenu(menu, 1));
    EXPECT_EQ(search->selectedRows(), (std::vector<int>{1})) << "outside it: replaced";
    EXPECT_EQ(titles(), (std::vector<std::string>{"Play", "Drop to Premiere Pro", "—", "Similar sounds",
                                                  "Save to Downloads", "Copy", "Show in Files"}));

    EXPECT_FALSE(search->fillResultMenu(menu, 2)) << "the divider";
    // The menu is emptied even when the fill is refused, so entries for the row before cannot be
    // run by mistake.
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_EQ(search->selectedRows(), (std::vector<int>{1}));

    // A sound that is not one of the library's items has no similar sounds.
    QuickSearchContent content;
    content.results = {sound("voice")};
    search->showContent(content, "hello");
    ASSERT_TRUE(search->fillResultMenu(menu, 0));
    // Index 3 comes after Play, the drop and the separator. For a library sound "Similar sounds"
    // stands there, so finding the save entry shows it was left out.
    EXPECT_EQ(titles()[3], "Save to Downloads");
}

TEST_F(NativeQuickSearchSendingTest, menuActionsPlaySendShowAndRevealWithTheirCloseReasons) {
    // Fills a fresh menu for the row and runs the entry with the given title. It returns right
    // after running it and fails the test when no entry matches.
    const auto run = [this](int row, const std::string& title) {
        QMenu menu;
        EXPECT_TRUE(search->fillResultMenu(menu, row));
        for (QAction* action : menu.actions()) {
            if (action->text().toStdString() == title) {
                // Runs the entry's action directly, without showing a menu. The cast relies on
                // titled entries being NativeStudioMenuItem.
                static_cast<NativeStudioMenuItem*>(action)->run();
                return;
            }
        }
        ADD_FAILURE() << title;
    };
    showResults();
    // Rows 3 and 4 are c and d. The click is on d, but "Play first" has to play c, the first of
    // the selection.
    search->table().selectRows({3, 4});
    run(4, "Play first");
    EXPECT_EQ(played, std::vector<std::string>{"c"});
    EXPECT_TRUE(search->startedPlayback);
    EXPECT_TRUE(search->panel().isVisible());

    // Playing left the panel and its selection as they were, so both sounds go out. The close
    // reason is "sent" here, where Ctrl+Return logs "Direct Drop".
    run(3, "Drop to Premiere Pro");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].ids, (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(logTexts().back(), "Closed: sent");

    // The send closed the panel, so it is shown again for each action that closes it.
    showResults();
    run(1, "Similar sounds");
    EXPECT_EQ(similar, std::vector<std::string>{"b"});
    EXPECT_EQ(logTexts().back(), "Closed: similar sounds");

    showResults();
    run(0, "Show in Files");
    EXPECT_EQ(revealed, std::vector<std::string>{"Pack/Sound a.wav"});
    EXPECT_EQ(logTexts().back(), "Closed: revealed in Files");
}

// Sends real context menu events to the table, unlike the tests that call fillResultMenu()
// themselves, so the step from a click to a row is covered as well.
TEST_F(NativeQuickSearchSendingTest, aSecondaryClickOpensTheMenuOnlyOnASound) {
    showResults();
    test::showActive(search->panel());
    NativeQuickTable& table = search->table();
    // Gives the list room for its rows. The clicks are aimed at the middle of visualRect(), which
    // needs rows that are laid out.
    search->card().setListHeight(260);
    test::runPostedEvents();
    ASSERT_TRUE(table.isVisible());
    const auto clickRow = [&table](int row) {
        const QPoint point = table.visualRect(table.model()->index(row, 0)).center();
        // The event goes to the viewport, whose coordinates visualRect() uses. The global point
        // says where on the screen the click was.
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, table.viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(table.viewport(), &event);
    };
    clickRow(2);
    EXPECT_EQ(NativeCommandMenu::current(), nullptr) << "a divider opens no menu";
    clickRow(3);
    ASSERT_NE(NativeCommandMenu::current(), nullptr);
    EXPECT_EQ(search->selectedRows(), std::vector<int>{3});
    // The open menu belongs to no test member, so it is dismissed here and not left for the next
    // test.
    NativeCommandMenu::dismissCurrent(false);
    test::runPostedEvents();
}

// Follows four saves through the pool and back: taken names, a file that is gone, no Downloads
// folder and no files at all. The callback runs in each of them, also when nothing was written.
TEST_F(NativeQuickSearchSendingTest, saveToDownloadsNamesFreelyAndReportsTheOutcome) {
    setFormattingLocale("en_US");
    showResults();
    // With "Sound a.wav" and "Sound a 2.wav" both taken, the next free name is "Sound a 3.wav".
    // Nothing may be overwritten.
    std::ofstream(folder / "Downloads" / "Sound a.wav") << "older";
    std::ofstream(folder / "Downloads" / "Sound a 2.wav") << "older";
    std::optional<std::vector<std::filesystem::path>> written;
    search->quickSaveToDownloads({sound("a"), sound("b")}, [&](auto files) { written = std::move(files); });
    // The copy runs on another thread, so the queue is pumped until the callback has filled
    // written.
    ASSERT_TRUE(queue.runUntil([&] { return written.has_value(); }));
    EXPECT_EQ(*written, (std::vector<std::filesystem::path>{folder / "Downloads" / "Sound a 3.wav",
                                                            folder / "Downloads" / "Sound b.wav"}));
    ASSERT_EQ(activities.size(), 1u);
    EXPECT_EQ(activities[0].id, "quick-save");
    EXPECT_EQ(activities[0].title, "Saving to Downloads\u2026");
    EXPECT_EQ(activities[0].message, "Saved 2 sounds to Downloads");
    EXPECT_TRUE(activities[0].succeeded);
    EXPECT_EQ(logTexts().back(), "Saved 2 to Downloads");
    EXPECT_TRUE(search->panel().isVisible());

    // One of three files was deleted before the copy: a failed activity, the log counts what was written.
    written.reset();
    // Created and then deleted, so the model still gives a path and the copy itself is what fails.
    // The other two files must be written all the same.
    const auto gone = sound("gone");
    std::filesystem::remove(folder / "Library" / gone.file);
    search->quickSaveToDownloads({sound("x"), gone, sound("y")},
                                 [&](auto files) { written = std::move(files); });
    ASSERT_TRUE(queue.runUntil([&] { return written.has_value(); }));
    EXPECT_EQ(written->size(), 2u);
    EXPECT_EQ(activities.back().message, "Saved 2 of 3 to Downloads");
    EXPECT_FALSE(activities.back().succeeded);
    EXPECT_EQ(logTexts().back(), "Saved 2 to Downloads");

    // Without Downloads the copies go to the private fallback, and the detail says where.
    written.reset();
    // Replaces the hook after the panel was built, which works because the panel reads its hooks
    // when it saves.
    search->sending.downloadsFolder = []() -> std::filesystem::path {
        throw std::filesystem::filesystem_error("no Downloads",
                                                std::make_error_code(std::errc::read_only_file_system));
    };
    std::filesystem::create_directories(folder / "Private");
    search->quickSaveToDownloads({sound("z")}, [&](auto files) { written = std::move(files); });
    ASSERT_TRUE(queue.runUntil([&] { return written.has_value(); }));
    EXPECT_EQ(*written, std::vector<std::filesystem::path>{folder / "Private" / "Sound z.wav"});
    // The message still names Downloads. The real place is told in the details, checked next.
    EXPECT_EQ(activities.back().message, "Saved 1 sound to Downloads");
    ASSERT_EQ(activities.back().details.size(), 1u);
    EXPECT_NE(activities.back().details[0].find((folder / "Private").string()), std::string::npos);

    // The model gave no files: nothing copied, the partial form.
    written.reset();
    // No path for any sound, so the count starts and ends at 0 of 2 and the callback gets an empty
    // list.
    filesUnavailable = true;
    search->quickSaveToDownloads({sound("p"), sound("q")}, [&](auto files) { written = std::move(files); });
    ASSERT_TRUE(queue.runUntil([&] { return written.has_value(); }));
    EXPECT_TRUE(written->empty());
    EXPECT_EQ(activities.back().message, "Saved 0 of 2 to Downloads");
    setFormattingLocale("");
}

// The message groups digits by the locale set here, while the log keeps plain digits: "1,500"
// beside "1500".
TEST_F(NativeQuickSearchSendingTest, savingManySoundsGroupsTheCountInTheMessage) {
    setFormattingLocale("en_US");
    std::vector<LibrarySnapshot::Item> many = sounds(1500);
    std::optional<std::vector<std::filesystem::path>> written;
    search->quickSaveToDownloads(many, [&](auto files) { written = std::move(files); });
    // Copies 1500 real files on one worker thread, so it gets a longer limit than the other waits.
    ASSERT_TRUE(queue.runUntil([&] { return written.has_value(); }, std::chrono::seconds(60)));
    EXPECT_EQ(written->size(), 1500u);
    EXPECT_EQ(activities.back().message, "Saved 1,500 sounds to Downloads");
    EXPECT_EQ(logTexts().back(), "Saved 1500 to Downloads");
    setFormattingLocale("");
}

// The files are offered in two forms, as plain URLs and in the format GNOME's file manager reads,
// and both must list them all.
TEST_F(NativeQuickSearchSendingTest, copyPutsTheFilesOnTheClipboardForFileManagers) {
    showResults();
    search->quickCopyFiles({sound("a"), sound("b")});
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->urls().size(), 2);
    EXPECT_EQ(data->urls()[1].toLocalFile().toStdString(), (folder / "Library" / "Sound b.wav").string());
    const QString gnome = QString::fromUtf8(data->data(QStringLiteral("x-special/gnome-copied-files")));
    EXPECT_TRUE(gnome.startsWith(QStringLiteral("copy\nfile://"))) << gnome.toStdString();
    // The format is the word "copy" and then one URL per line. Two files make three lines with two
    // breaks between them, so there is none at the end.
    EXPECT_EQ(gnome.count('\n'), 2);
    EXPECT_EQ(logTexts().back(), "Copied 2 to the clipboard");

    // No files: the clipboard keeps what it had and nothing is logged.
    filesUnavailable = true;
    search->quickCopyFiles({sound("c")});
    // Fetched from the clipboard again, because the clipboard owns the data and a pointer from
    // before could be stale if the copy had replaced it.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->urls().size(), 2);
    EXPECT_EQ(logTexts().back(), "Copied 2 to the clipboard");
}

} // namespace
} // namespace zav
