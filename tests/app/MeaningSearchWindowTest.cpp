#include "RunningApplication.h"
#include "TestAudioSink.h"
#include "TestSounds.h"
#include "TrainedModelSupport.h"

#include "controls/text/NativeSearchField.h"
#include "model/LibrarySearch.h"
#include "model/NativeLibraryModel.h"
#include "pages/explorer/NativeExplorerController.h"
#include "platform/TextEmbedding.h"
#include "quicksearch/NativeQuickSearchCard.h"
#include "quicksearch/NativeQuickTable.h"
#include "shell/BackgroundMode.h"
#include "shell/NativeWindowController.h"
#include "shell/WorkspaceLife.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A person searches a library of game sounds by meaning with the trained sentence model: a query that
// shares no word with any name lists the sound the meaning index ranks first, in the Explorer and in the
// quick search's Meaning list. Run as a process of its own (app.MeaningSearchWindow): the model is found
// in the hub's cache of the person running the tests, before the program's private home replaces theirs.
namespace zav::app_test {
namespace {

const char* const kVoices[] = {"Classic", "Pirate", "Robot"};
const char* const kVoiceNames[] = {"Laugh", "Byebye", "Hello", "Ouch", "Grenade", "Incoming",
                                   "Victory", "Coward", "Oops", "Takecover"};
const char* const kEffects[] = {"bee", "explosion", "gun", "splash", "steps", "whistle", "warp",
                                "ufo", "parachute", "hammer", "minetick", "ropeshot"};

// The library: short tones under the game's names and folders (what is searched is the names).
std::filesystem::path writeGameSounds(const std::filesystem::path& home) {
    const std::filesystem::path folder = home / "Game Sounds";
    std::vector<std::filesystem::path> files;
    for (const char* voice : kVoices) {
        for (const char* name : kVoiceNames) {
            files.push_back(folder / "voices" / voice / (std::string(name) + ".wav"));
        }
    }
    for (const char* name : kEffects) {
        files.push_back(folder / (std::string(name) + ".wav"));
    }
    const auto samples = test_sounds::sine(1, 11'025, 44'100, 440, 0.3f);
    for (const auto& file : files) {
        std::filesystem::create_directories(file.parent_path());
        if (!test_sounds::writeSound(file, samples, 44'100, SF_FORMAT_WAV | SF_FORMAT_PCM_16)) {
            throw std::runtime_error("could not write " + file.string());
        }
    }
    return folder;
}

TEST(MeaningSearchWindow, aQueryByMeaningListsTheSoundTheIndexRanksFirst) {
    if (!test_audio::testSink()) {
        GTEST_SKIP() << test_audio::kNoSinkReason;
    }
    // The person's own hub cache, kept for the program once its private home stands in for theirs.
    const auto snapshot = modelHubSnapshot(kDefaultSentenceModel);
    if (!snapshot) {
        ZAV_REQUIRE_TRAINED_MODEL("the trained sentence model");
    }
    ::setenv("HF_HUB_CACHE", snapshot->parent_path().parent_path().parent_path().c_str(), 1);
    RunningApplication running;
    running.walkFirstRunSetup();
    NativeLibraryModel& model = running.window().model();

    const std::filesystem::path folder = writeGameSounds(running.home());
    QWidget* source = running.find(QStringLiteral("sidebarSourceFolder"));
    ASSERT_NE(source, nullptr);
    running.click(*source);
    ASSERT_TRUE(running.waitFor([&] { return !running.openMenuTitles().empty(); }));
    running.prompts().folder = folder;
    ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Change source folder…")));
    const int sounds = static_cast<int>(std::size(kVoices) * std::size(kVoiceNames) + std::size(kEffects));
    ASSERT_TRUE(running.waitFor([&] { return running.listedSounds() == sounds; })) << running.listedSounds();

    auto* page = dynamic_cast<NativeExplorerController*>(running.window().page(QStringLiteral("explorer")));
    ASSERT_NE(page, nullptr);
    NativeSearchField& search = running.window().searchField();
    const std::string query = "insect";
    search.setFocus();
    QTest::keyClicks(&search, QString::fromStdString(query));
    QTest::keyClick(&search, Qt::Key_Return);

    // The meaning index's answer for the query, once the run stored it: its best sound.
    std::string best;
    ASSERT_TRUE(running.waitFor([&] {
        const LibrarySearch& searched = model.librarySearch();
        if (searched.semanticQuery != query || !searched.semanticScores || searched.semanticScores->empty()) {
            return false;
        }
        const auto top = std::max_element(searched.semanticScores->begin(), searched.semanticScores->end(),
                                          [](const auto& a, const auto& b) {
                                              return a.second != b.second ? a.second < b.second : a.first > b.first;
                                          });
        best = top->first;
        return true;
    })) << "the meaning index answers; status " << model.searchStatus();
    ASSERT_TRUE(englishSentenceModelStatus().trained) << englishSentenceModelStatus().explanation;
    const LibrarySnapshot::Item* item = model.byID().find(best);
    ASSERT_NE(item, nullptr);
    const std::string name = item->name;

    const auto listed = [&] {
        const ExplorerRowList& rows = page->displayed();
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (page->isSoundRow(static_cast<int>(row)) && rows[row].id == best) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(running.waitFor(listed)) << name << " is listed in the Explorer; " << page->resultRowCount()
                                         << " rows";

    // The quick search, opened by its shortcut, on its Meaning list.
    GlobalShortcut& shortcut = running.delegate().life()->background.quickSearch().registration();
    ASSERT_TRUE(shortcut.onPressed);
    shortcut.onPressed();
    QWidget* panel = nullptr;
    ASSERT_TRUE(running.waitFor([&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QStringLiteral("quickSearchPanel") && window->isVisible()) {
                panel = window;
            }
        }
        return panel != nullptr;
    }));
    auto* kind = panel->findChild<NativeQuickSearchKindControl*>();
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->selectedSegment(), 0) << "Meaning is chosen";
    auto* field = panel->findChild<QLineEdit*>();
    auto* table = panel->findChild<NativeQuickTable*>();
    ASSERT_NE(field, nullptr);
    ASSERT_NE(table, nullptr);
    field->setFocus();
    QTest::keyClicks(field, QString::fromStdString(query));
    const auto quickListed = [&] {
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->model()->data(table->model()->index(row, 0)).toString().toStdString() == name) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(running.waitFor(quickListed)) << name << " is listed in the quick search; "
                                              << table->model()->rowCount() << " rows";
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(running.waitFor([&] { return !panel->isVisible(); }));
}

} // namespace
} // namespace zav::app_test
