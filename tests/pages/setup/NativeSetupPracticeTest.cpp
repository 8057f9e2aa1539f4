#include "PracticeFixture.h"

#include "controls/buttons/NativeButton.h"
#include "controls/tables/NativeTableScrollView.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "platform/Places.h"
#include "quicksearch/NativeQuickSearchPanel.h"

#include <QTest>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace zav::testing {
namespace {

using Practice = PracticeFixture;

// Of the eleven entries two survive. A bad entry is skipped without spoiling the rest, and of two
// entries with the same name the first is kept. Names that are empty, are "..", or contain a slash
// are refused, as a name also becomes a file name in the practice folder.
TEST(PracticeSounds, decodingKeepsUsableEntriesInOrderAndClampsPeaks) {
    const nlohmann::json document = {
        {{"name", "Good"}, {"duration", 0.5}, {"peaks", {-5, 300, 1e9, 2.6, 0}}, {"extra", true}},
        {{"name", "../escape"}, {"duration", 1}, {"peaks", {1}}},
        {{"name", ".."}, {"duration", 1}, {"peaks", {1}}},
        {{"name", "a/b"}, {"duration", 1}, {"peaks", {1}}},
        {{"name", ""}, {"duration", 1}, {"peaks", {1}}},
        {{"name", "No peaks"}, {"duration", 1}},
        {{"name", "Text peak"}, {"duration", 1}, {"peaks", {"x"}}},
        {{"name", "Text duration"}, {"duration", "1"}, {"peaks", {1}}},
        {{"name", "Good"}, {"duration", 2}, {"peaks", {1}}}, // the same name again
        {{"name", "Negative"}, {"duration", -3}, {"peaks", nlohmann::json::array()}},
        42,
    };
    const auto sounds = decodePracticeSounds(document);
    ASSERT_TRUE(sounds);
    ASSERT_EQ(sounds->size(), 2u);
    // Peaks are rounded and held to one byte: −5 becomes 0, 300 and 1e9 become 255, 2.6 becomes 3.
    // The unknown key "extra" does no harm.
    EXPECT_EQ((*sounds)[0], (PracticeSound{"Good", 0.5, {0, 255, 255, 3, 0}}));
    // A negative duration becomes 0 and an empty list of peaks is accepted, whereas an entry with
    // no peaks at all is dropped.
    EXPECT_EQ((*sounds)[1], (PracticeSound{"Negative", 0, {}}));
    // A document that is not an array gives no result, which is different from an array with
    // nothing usable in it.
    EXPECT_FALSE(decodePracticeSounds(nlohmann::json::object({{"name", "Good"}})));
    EXPECT_FALSE(decodePracticeSounds("text"));

    nlohmann::json many = nlohmann::json::array();
    for (int i = 0; i < 10000; ++i) {
        many.push_back({{"name", "Sound " + std::to_string(i)}, {"duration", 0.1}, {"peaks", {i}}});
    }
    const auto all = decodePracticeSounds(many);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 10000u);
    // The length of the list is not capped, and the last peak, 9999, is held to 255.
    EXPECT_EQ(all->back().peaks, std::vector<std::uint8_t>{255});
}

// Follows one practice from creation to disposal: the rows and peaks it builds from the folder,
// the private folder it keeps its state in, and the removal of that folder.
TEST_F(Practice, creationListsEverySoundWithAFileInFileOrderAndSelectsTheFirst) {
    writeUsualFolder();
    // A global switch. It is put off first so that the check after make() can tell whether
    // creation turned it on.
    NativeFeedback::enabled = false; // the private model's empty state would turn feedback on
    NativeSetupPractice& p = make();
    EXPECT_FALSE(NativeFeedback::enabled);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Soft click", "Bubble pop", "Click tick"}));
    EXPECT_EQ(p.selectedRow(), 0);
    EXPECT_TRUE(p.playButton().isEnabled());
    EXPECT_TRUE(p.status().isHidden());
    const LibrarySnapshot::Item& first = p.rows().front();
    EXPECT_EQ(first.id, "Soft click");
    // The folder is flat, so the file and its relative path are the same: the name with ".wav"
    // added.
    EXPECT_EQ(first.file, "Soft click.wav");
    EXPECT_EQ(first.rel, "Soft click.wav");
    EXPECT_EQ(first.pack, "Practice");
    EXPECT_EQ(first.category, "interface");
    EXPECT_EQ(first.sizeKb, 1);
    const PeakSnapshot& peak = p.peaks().at("Bubble pop");
    EXPECT_EQ(peak.d, 0.4);
    EXPECT_EQ(peak.r, 22050);
    EXPECT_EQ(peak.c, 1);
    EXPECT_EQ(peak.p, (std::vector<std::uint8_t>{10, 50, 100}));
    EXPECT_FALSE(peak.pc);

    // The private state folder: "zav-practice-" and a UUID, private, under the private temporary folder.
    const std::filesystem::path directory = p.directory();
    EXPECT_EQ(directory.parent_path(), privateTemporaryFolder());
    const std::string name = directory.filename().string();
    ASSERT_EQ(name.rfind("zav-practice-", 0), 0u);
    // A UUID in text form has 32 hexadecimal digits and 4 hyphens, 36 characters.
    EXPECT_EQ(name.size(), std::string("zav-practice-").size() + 36);
    struct stat info {};
    ASSERT_EQ(::stat(directory.c_str(), &info), 0);
    // The mask strips the bits for the file type and leaves the permissions: everything for the
    // owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(p.searchModel().stateURL().parent_path(), directory);

    p.dispose();
    EXPECT_FALSE(std::filesystem::exists(directory));
    p.dispose(); // once only
    p.search("click");
    // Searching after disposal is ignored. "click" would otherwise have cut the three rows to two.
    EXPECT_EQ(rowNames().size(), 3u);
}

// Each search selects the first row of its result, or none if it is empty, and the play button
// follows that. Blank text, even with spaces and a line break, counts as no search and brings back
// the file order.
TEST_F(Practice, searchingFindsNamesAndABlankTextListsEverything) {
    writeUsualFolder();
    NativeSetupPractice& p = make();
    struct Case {
        QString text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"click", {"Soft click", "Click tick"}},
        {"pop", {"Bubble pop"}},
        {"zzzz", {}},
        {"  \n", {"Soft click", "Bubble pop", "Click tick"}},
        {"", {"Soft click", "Bubble pop", "Click tick"}},
    };
    for (const Case& c : cases) {
        p.search(c.text);
        std::vector<std::string> names = rowNames();
        std::vector<std::string> expected = c.names;
        if (!c.text.trimmed().isEmpty()) { // ranked: compare as sets
            std::sort(names.begin(), names.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(names, expected) << c.text.toStdString();
        EXPECT_EQ(p.playButton().isEnabled(), !c.names.empty());
        EXPECT_EQ(p.selectedRow(), c.names.empty() ? std::nullopt : std::optional<int>(0));
        // The field keeps the text as it was given; only the search treats blanks as nothing.
        EXPECT_EQ(p.field().text(), c.text);
    }
    // Typing into the field searches.
    p.field().setFocus();
    p.field().clear();
    QTest::keyClicks(&p.field(), "pop");
    EXPECT_EQ(rowNames(), std::vector<std::string>{"Bubble pop"});
}

// Every way the list can come out empty has to end in the same state: a message that lets the
// person go on, no play button, and a play() that loads nothing.
TEST_F(Practice, aFolderWithoutUsableSoundsSaysSoAndTheListIsEmpty) {
    struct Case {
        const char* what;
        std::function<void(PracticeFixture&)> prepare;
        bool resources = true;
    };
    const Case cases[] = {
        {"an object", [](PracticeFixture& f) { f.writeFolder({{"name", "Soft click"}}, {"Soft click"}); }},
        {"not JSON", [](PracticeFixture& f) { std::ofstream(f.folder.path() / "practice.json") << "[{"; }},
        {"no file", [](PracticeFixture&) {}},
        {"a WAV that is a folder",
         [](PracticeFixture& f) {
             // The list names the sound, but its path leads to a folder, so being present on disk
             // is not enough to count as a sound.
             f.writeFolder({sound("Folder", 1)}, {});
             std::filesystem::create_directory(f.folder.path() / "Folder.wav");
         }},
        {"no practice folder", [](PracticeFixture&) {}, false},
    };
    for (const Case& c : cases) {
        // Clears what the case before left behind, or "no file" would still find its list.
        // remove_all accepts a missing path and also removes the folder called "Folder.wav".
        std::filesystem::remove_all(folder.path() / "practice.json");
        std::filesystem::remove_all(folder.path() / "Folder.wav");
        c.prepare(*this);
        NativeSetupPractice& p = c.resources ? make() : make(std::nullopt);
        EXPECT_TRUE(p.rows().empty()) << c.what;
        EXPECT_FALSE(p.playButton().isEnabled()) << c.what;
        EXPECT_FALSE(p.status().isHidden()) << c.what;
        EXPECT_EQ(p.status().text(), "Practice sounds are unavailable. You can continue to your library.") << c.what;
        EXPECT_EQ(p.tableScroll().emptyLabel().text(), "No matching practice sounds.");
        p.play(); // nothing to play
        EXPECT_TRUE(engine().loads.empty()) << c.what;
        // Ends this practice before the next case changes the folder and makes another.
        practice.reset();
    }
}

// The playback lasts until the player reports its end, with a limit counted from the press as a
// fallback. The first sound is 0.2 s long, and the test's clock moves only where it is advanced.
TEST_F(Practice, playTogglesAndStopsAfterTheDurationOrWhenTheSelectionMoves) {
    writeUsualFolder();
    NativeSetupPractice& p = make();
    p.play();
    ASSERT_EQ(engine().loads.size(), 1u);
    EXPECT_EQ(engine().loads.back(), folder.path() / "Soft click.wav");
    EXPECT_FLOAT_EQ(engine().volume, 0.5F);
    EXPECT_TRUE(p.isPlaying());
    p.play(); // the same key stops what plays
    EXPECT_FALSE(p.isPlaying());
    p.play(); // and plays it again from the start
    EXPECT_EQ(engine().loads.size(), 2u);
    EXPECT_TRUE(p.isPlaying());
    // The player's own end ends it, not the clock from the press: a stream the sound server opened late
    // plays whole. The ended player stays (the server plays out what it holds) until the next action.
    queue.advance(1.0);
    queue.runPending();
    EXPECT_TRUE(p.isPlaying()) << "stopped by the clock while the player still plays";
    engine().playing = false; // the sound reached its end
    queue.advance(0.05);
    queue.runPending();
    EXPECT_FALSE(p.isPlaying());
    queue.advance(10);
    queue.runPending();
    // Ended and stopped differ here: after its own end the player is kept for 10 s and more, while
    // stopPlayback() below drops it at once.
    EXPECT_TRUE(engine().hasPlayer());
    p.play(); // plays it again from the start
    EXPECT_EQ(engine().loads.size(), 3u);
    EXPECT_TRUE(p.isPlaying());
    p.stopPlayback();
    EXPECT_FALSE(engine().hasPlayer());
    // A player that never reports its end is stopped 5 s past the sound's length (0.2 s).
    p.play();
    // The limit lies at 0.2 + 5 = 5.2 s. At 5.0 s the sound still counts as playing, at 5.3 s it
    // has been stopped and its player dropped.
    queue.advance(5.0);
    queue.runPending();
    EXPECT_TRUE(p.isPlaying());
    queue.advance(0.3);
    queue.runPending();
    EXPECT_FALSE(p.isPlaying());
    EXPECT_FALSE(engine().hasPlayer());

    p.play();
    ASSERT_TRUE(p.isPlaying());
    p.table().selectRow(2);
    EXPECT_FALSE(p.isPlaying());
    // A new search stops it too.
    p.play();
    EXPECT_EQ(engine().loads.back(), folder.path() / "Click tick.wav");
    p.search("pop");
    EXPECT_FALSE(p.isPlaying());
    // A stopped playback's timer does nothing to a later one.
    p.search(QString());
    p.table().selectRow(2); // "Click tick", 1.5 s
    p.play();
    queue.advance(1.0);
    queue.runPending();
    p.play();
    p.play();
    queue.advance(1.0); // past the first playback's end
    queue.runPending();
    EXPECT_TRUE(p.isPlaying());
}

// A sound can fail at two moments: during play() itself, or later, when the output turns out not
// to open. Both give the same message, and a search clears it.
TEST_F(Practice, aSoundThatCannotPlaySaysSoUntilTheNextSearch) {
    writeUsualFolder();
    NativeSetupPractice& p = make();
    // An output the sound server fails to open, reported once the player tried.
    p.play();
    engine().failure = "The sound server is not answering.";
    // play() has already returned by now, so the failure is found on a later look at the engine,
    // once the clock has moved.
    queue.advance(0.1);
    queue.runPending();
    engine().failure.reset();
    EXPECT_FALSE(p.isPlaying());
    EXPECT_FALSE(engine().hasPlayer());
    EXPECT_FALSE(p.status().isHidden());
    EXPECT_EQ(p.status().text(), "This practice sound could not play. You can continue.");
    p.search(QString());
    EXPECT_TRUE(p.status().isHidden());
    // Here the engine refuses the file outright, so the message is there without the clock being
    // moved.
    engine().unplayable.insert(folder.path() / "Soft click.wav");
    p.play();
    EXPECT_FALSE(p.isPlaying());
    EXPECT_FALSE(p.status().isHidden());
    EXPECT_EQ(p.status().text(), "This practice sound could not play. You can continue.");
    // A file removed after creation cannot play either.
    std::filesystem::remove(folder.path() / "Bubble pop.wav");
    // The row is still found, because the rows were made at creation; that the file is gone shows
    // only when it is played.
    p.search("pop");
    EXPECT_TRUE(p.status().isHidden());
    p.play();
    EXPECT_EQ(p.status().text(), "This practice sound could not play. You can continue.");
}

// Up, Down and Return work while the focus stays in the search field, so a person can type, move
// and play without leaving it. The view is put into a shown, active window because focus needs
// one.
TEST_F(Practice, keysInTheFieldAndTheTable) {
    writeUsualFolder();
    NativeSetupPractice& p = make();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(&p.view());
    window.resize(520, 360);
    test::showActive(window);
    p.field().setFocus();
    QTest::keyClick(&p.field(), Qt::Key_Down);
    QTest::keyClick(&p.field(), Qt::Key_Down);
    QTest::keyClick(&p.field(), Qt::Key_Down); // clamped at the last row
    EXPECT_EQ(p.selectedRow(), 2);
    QTest::keyClick(&p.field(), Qt::Key_Up);
    EXPECT_EQ(p.selectedRow(), 1);
    QTest::keyClick(&p.field(), Qt::Key_Return);
    EXPECT_TRUE(p.isPlaying());
    EXPECT_EQ(engine().loads.back(), folder.path() / "Bubble pop.wav");
    QTest::keyClick(&p.field(), Qt::Key_Return);
    EXPECT_FALSE(p.isPlaying());
    // Other keys type.
    QTest::keyClick(&p.field(), Qt::Key_C);
    EXPECT_EQ(p.field().text(), "c");
    // In the table, Return and Space play.
    p.search(QString());
    p.table().setFocus();
    QTest::keyClick(&p.table(), Qt::Key_Space);
    EXPECT_TRUE(p.isPlaying());
    QTest::keyClick(&p.table(), Qt::Key_Return);
    EXPECT_FALSE(p.isPlaying());
    // With no rows Up and Down are swallowed and nothing happens.
    p.search("zzzz");
    QTest::keyClick(&p.field(), Qt::Key_Down);
    EXPECT_EQ(p.selectedRow(), std::nullopt);
    layout->removeWidget(&p.view());
    // A QWidget deletes its children when it is destroyed. Taking the view out first keeps it from
    // going with the local window while the practice still uses it.
    p.view().setParent(nullptr);
}

// The panel borrows the practice's view: it takes it in on opening and gives it back on closing,
// so the same view can be shown again in a new panel.
TEST_F(Practice, thePanelOpensCentredOnTheSetupWindowAndClosesOnEscape) {
    writeUsualFolder();
    NativeSetupPractice& p = make();
    QWidget setup;
    setup.setGeometry(100, 80, 900, 600);
    test::showActive(setup);
    p.showPanel(setup);
    NativeQuickSearchPanel* panel = p.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Practice Quick search");
    EXPECT_EQ(panel->size(), QSize(620, 330));
    const QPoint centre = setup.frameGeometry().center();
    // Half of 620 × 330 is 310 × 165. With no frame around the setup window its centre is (549,
    // 379), which puts the panel at (239, 214).
    EXPECT_EQ(panel->pos(), centre - QPoint(310, 165)) << centre.x() << "," << centre.y();
    EXPECT_EQ(p.view().window(), panel);
    // Becomes null when the panel is really deleted, which happens later than panel() giving null.
    QPointer<NativeQuickSearchPanel> watch(panel);
    p.play();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&p.field(), &escape);
    EXPECT_EQ(p.panel(), nullptr);
    EXPECT_FALSE(p.isPlaying());
    // The view has to be out of the panel before the panel is deleted, or it would be deleted
    // along with it.
    EXPECT_EQ(p.view().parentWidget(), nullptr);
    queue.runPending();
    // No event loop runs in the test, so a deletion that was put off has to be carried out by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    // Opening again works; disposal closes it and nothing opens afterwards.
    p.showPanel(setup);
    ASSERT_NE(p.panel(), nullptr);
    p.dispose();
    EXPECT_EQ(p.panel(), nullptr);
    p.showPanel(setup);
    EXPECT_EQ(p.panel(), nullptr);
    queue.runPending();
}

} // namespace
} // namespace zav::testing
