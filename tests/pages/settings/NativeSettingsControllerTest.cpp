/*
 * Drives the Settings page against a private model and reads the results from its controls, the
 * stored state and a log of events. page() gives the controller, and settings.reset() drops it so
 * that the next page() starts from the stored state again. The shown section is built at once and
 * the others in turns of the main queue, which the tests run by hand. Model checks take two steps:
 * held background work first, then the queue that brings its result to the page. Tests that change
 * process-wide settings restore them.
 */
#include "SettingsPageFixture.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativePopup.h"
#include "controls/text/NativeLabel.h"
#include "pages/settings/SettingsPreferences.h"
#include "pages/settings/SettingsSections.h"
#include "platform/Executor.h"
#include "platform/LoginItem.h"
#include "platform/NumberFormat.h"
#include "platform/TextEmbedding.h"
#include "quicksearch/NativeBackgroundStatusView.h"
#include "search/AudioSearchModelFolder.h"
#include "search/ClapHubFolder.h"
#include "search/CutShortClapPair.h"
#include "TrainedModelSupport.h"

#include <QAbstractSlider>
#include <QApplication>

#include <QKeyEvent>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace zav {
namespace {

using testing::itemAt;
using testing::SettingsPageFixture;
using Events = std::vector<std::string>;

// Hands the key straight to the page's handler instead of sending it through Qt's event delivery,
// so the return value says whether the page took it.
bool pressSectionKey(NativeSettingsController& page, Qt::Key key,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    return page.handleSectionKey(event);
}

TEST_F(SettingsPageFixture, theSidebarListsTheTenSectionsAndGeneralOpensFirst) {
    NativeSettingsController& settings = page();
    int index = 0;
    for (const SettingsSection& section : settingsSections()) {
        NativeButton* button = settings.sectionButton(std::string(section.id));
        ASSERT_NE(button, nullptr) << section.id;
        EXPECT_EQ(button->objectName().toStdString(), "settingsSection-" + std::string(section.id));
        EXPECT_EQ(button->title().toStdString(), section.title);
        EXPECT_EQ(button->height(), 32);
        EXPECT_EQ(button->width(), 166 - 28);
        EXPECT_EQ(button->active(), section.id == "general");
        // Asking for a page builds it if its turn has not come, which is why none is null here
        // although the queue has not run.
        EXPECT_NE(settings.sectionPage(std::string(section.id)), nullptr);
        ++index;
    }
    // Counting the rounds makes sure the loop saw ten sections; an empty list would pass all
    // checks inside it.
    EXPECT_EQ(index, 10);
    EXPECT_EQ(settings.section(), "general");
    EXPECT_EQ(settings.pageTitle().text(), QStringLiteral("General"));
    // Nothing was stored before, so opening the page writes the section it fell back to.
    EXPECT_EQ(stored(kSettingsSectionKey), "general");
    EXPECT_FALSE(settings.sectionPage("general")->isHidden());
    EXPECT_TRUE(settings.sectionPage("library")->isHidden());
    EXPECT_NE(settings.view().findChild<QWidget*>(QStringLiteral("settingsPage")), nullptr);
}

// The sections built so far, by the names of their pages under the view.
std::vector<std::string> builtSections(NativeSettingsController& page) {
    std::vector<std::string> built;
    for (const SettingsSection& section : settingsSections()) {
        const QString name = QStringLiteral("settingsSectionPage-") + QString::fromUtf8(section.id.data());
        // Searches the widget tree by name, because settings.sectionPage() would build the very
        // section this function wants to know about. A section found twice means it was built
        // twice.
        const auto pages = page.view().findChildren<QWidget*>(name);
        EXPECT_LE(pages.size(), 1) << section.id;
        if (!pages.isEmpty()) {
            built.emplace_back(section.id);
        }
    }
    return built;
}

TEST_F(SettingsPageFixture, theShownSectionIsBuiltAtOnceAndTheOthersOnePerTurnInTheSidebarsOrder) {
    // Stored before the first call of page(), since the controller reads its section while it is
    // made.
    model->setStateValue(kSettingsSectionKey, "storage");
    NativeSettingsController& settings = page();
    EXPECT_EQ(builtSections(settings), (std::vector<std::string>{"storage"}));
    EXPECT_FALSE(settings.isFullyBuilt());
    std::vector<std::string> order;
    std::vector<std::string> before = builtSections(settings);
    // runNext runs one queued job and returns false when none is left, so the tree can be compared
    // after each turn.
    while (queue.runNext()) {
        const std::vector<std::string> after = builtSections(settings);
        // A turn may build nothing or one section. Two in a turn would hold up the main thread for
        // longer than intended.
        ASSERT_LE(after.size(), before.size() + 1) << "more than one section in a turn";
        for (const std::string& id : after) {
            if (std::find(before.begin(), before.end(), id) == before.end()) {
                order.push_back(id);
            }
        }
        before = after;
    }
    // The nine others in sidebar order, with "storage" left out because it was built at the start.
    // Taking the order from what is new in each turn matters: builtSections itself sorts by
    // sidebar and would hide a wrong sequence.
    EXPECT_EQ(order, (std::vector<std::string>{"general", "panel", "shortcuts", "playback", "send", "ai",
                                               "output", "permissions", "library"}));
    EXPECT_TRUE(settings.isFullyBuilt());
    // Building the others must not change which section is shown.
    EXPECT_EQ(settings.section(), "storage");
    EXPECT_FALSE(settings.sectionPage("storage")->isHidden());
    EXPECT_TRUE(settings.sectionPage("general")->isHidden());
}

TEST_F(SettingsPageFixture, whatReachesASectionBeforeItsTurnBuildsItOnceAndNothingMore) {
    NativeSettingsController& settings = page();
    EXPECT_EQ(builtSections(settings), (std::vector<std::string>{"general"}));
    // A click on a section whose turn has not come shows it built.
    settings.sectionButton("library")->click();
    EXPECT_EQ(builtSections(settings), (std::vector<std::string>{"general", "library"}));
    EXPECT_FALSE(settings.sectionPage("library")->isHidden());
    EXPECT_EQ(settings.pageTitle().text(), QStringLiteral("Library"));
    // An accessor builds its own section only; a check box may lie in any, so it builds them all.
    settings.aiStatus();
    EXPECT_EQ(builtSections(settings), (std::vector<std::string>{"general", "ai", "library"}));
    ASSERT_NE(settings.check("native:quick-search"), nullptr);
    EXPECT_TRUE(settings.isFullyBuilt());
    // The turns queued at the start still run. They must find their sections built and add
    // nothing.
    queue.runPending();
    EXPECT_EQ(builtSections(settings).size(), settingsSections().size());
    EXPECT_EQ(settings.section(), "library");
}

TEST_F(SettingsPageFixture, theLibrarySectionSaysWhichModelSearchesByMeaningAndWhy) {
    // WordNet's stand-in, as on a machine without the trained model; its reason stands under the row.
    setTrainedSentenceModelAbsentForTesting(true);
    EXPECT_EQ(page().meaningModel().text(), QStringLiteral("WordNet"));
    // The reason is given in words, so a person can tell a switched-off model from one that is
    // absent.
    EXPECT_EQ(page().meaningModelNote().text().toStdString(),
              "Smart search uses WordNet's word senses: the trained sentence model is switched off.");
    EXPECT_FALSE(page().useHubMeaningModel().isEnabled()) << "no folder chosen yet";
    // A folder chosen for the model that holds none is named, and kept in the state for the next start.
    const std::filesystem::path chosen = folder / "Models" / "empty";
    // The folder exists but is empty, which leads to another message than the switched-off model
    // above.
    std::filesystem::create_directories(chosen);
    // Lifts the switch; otherwise its reason would still be the one shown and the folder would
    // never be named.
    setTrainedSentenceModelAbsentForTesting(false);
    // Supplies the path that the button asks for, so the test needs no one to pick a folder.
    page().onChooseSentenceModelFolder = [chosen] { return std::optional<std::filesystem::path>(chosen); };
    // The button was made before the callback was connected; refresh looks again and enables it.
    page().refresh();
    ASSERT_TRUE(page().chooseMeaningModel().isEnabled());
    page().chooseMeaningModel().click();
    EXPECT_EQ(page().meaningModel().text(), QStringLiteral("WordNet"));
    EXPECT_EQ(page().meaningModelNote().text().toStdString(),
              "Smart search uses WordNet's word senses: the folder " + chosen.string() +
                  " holds no sentence model (model.safetensors).");
    // The path is stored although it holds no model, so the next start gives the same explanation.
    EXPECT_EQ(stored(std::string(kSentenceModelFolderStateKey)), chosen.string());
    // Back to the hub's cache.
    ASSERT_TRUE(page().useHubMeaningModel().isEnabled());
    page().useHubMeaningModel().click();
    EXPECT_FALSE(page().useHubMeaningModel().isEnabled());
    // Which model the hub's cache holds depends on the machine, so the text is compared with the
    // status in force and not with a fixed sentence.
    EXPECT_EQ(page().meaningModelNote().text().toStdString(), englishSentenceModelStatus().explanation);
    EXPECT_EQ(page().meaningModelNote().text().indexOf(QString::fromStdString(chosen.string())), -1);
    // The chosen folder is kept outside the page and the fixture; clearing it stops later tests
    // from seeing this path.
    setSentenceModelFolder(std::nullopt);
}

// A folder whose model file is damaged is chosen: Settings loads it before saying anything of it, so it
// is never named as the model in use, and what it says then tells the person what to do.
TEST_F(SettingsPageFixture, aChosenModelFolderIsNamedOnlyOnceItsModelHasLoaded) {
    // Keeps the background jobs until runAll, so the state during the check can be seen. It has to
    // be in pageServices before page() makes the controller.
    testing::HeldWork background;
    pageServices.background = &background;
    const std::filesystem::path chosen = folder / "Models" / "damaged-model";
    std::filesystem::create_directories(chosen);
    // Configuration and vocabulary are complete, small files. That leaves the weights as the one
    // file that can make loading fail.
    std::ofstream(chosen / "config.json")
        << R"({"model_type": "bert", "hidden_size": 4, "num_attention_heads": 2, "num_hidden_layers": 1,)"
        << R"( "intermediate_size": 8, "max_position_embeddings": 16, "hidden_act": "gelu"})";
    std::ofstream(chosen / "vocab.txt") << "[PAD]\n[UNK]\n[CLS]\n[SEP]\nhello\n";
    // Nine bytes of text where the weights should be: the file exists, so a look for its name
    // alone would accept the folder.
    std::ofstream(chosen / "model.safetensors") << "cut short";
    page().onChooseSentenceModelFolder = [chosen] { return std::optional<std::filesystem::path>(chosen); };
    page().refresh();
    show();
    page().showSection("library");
    NativeButton& choose = page().chooseMeaningModel();
    // A mouse click at the button's centre, for which the window has to be shown and the section
    // open.
    test::clickAt(choose, choose.rect().center());
    EXPECT_EQ(stored(std::string(kSentenceModelFolderStateKey)), chosen.string());
    // True when either the note claims the trained model or the row carries the folder's name, so
    // a slip in one of the two places is enough to fail.
    const auto inUse = [&] {
        return page().meaningModelNote().text().contains(QStringLiteral("uses the trained sentence model")) ||
               page().meaningModel().text() == QStringLiteral("damaged-model");
    };
    EXPECT_FALSE(inUse()) << page().meaningModelNote().text().toStdString();
    EXPECT_EQ(page().meaningModel().text(), QStringLiteral("Checking…"));
    // Without held work the "Checking…" above would never be resolved, or the load would have run
    // in the click itself.
    ASSERT_FALSE(background.held.empty()) << "the model loads off the main thread";

    // The order matters: the held job loads the model, and its result reaches the page through the
    // main queue afterwards.
    background.runAll();
    queue.runPending();
    EXPECT_FALSE(inUse()) << page().meaningModelNote().text().toStdString();
    EXPECT_EQ(page().meaningModel().text(), QStringLiteral("WordNet"));
    const std::string note = page().meaningModelNote().text().toStdString();
    // The note gives the full path of the bad file, and its last sentence offers the two ways out
    // that apply to a folder the person chose.
    EXPECT_NE(note.find((chosen / "model.safetensors").string() + " is damaged"), std::string::npos) << note;
    EXPECT_TRUE(note.ends_with(" Choose another model folder, or use the hub's model.")) << note;
    setSentenceModelFolder(std::nullopt);
}

TEST_F(SettingsPageFixture, theLibrarySectionSaysWhichModelSearchesBySoundAndWhy) {
    // A machine whose hub cache holds no CLAP pair: the program's own model, and why, under the row.
    const char* before = std::getenv("HF_HUB_CACHE");
    // Copied into a string at once, because the pointer from getenv may no longer be valid after
    // setenv. An empty optional means that the variable was not set.
    const std::optional<std::string> kept = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("HF_HUB_CACHE", (folder / "empty-hub").c_str(), 1);
    // Clears a folder chosen earlier in the process, so the search goes to the hub's cache, which
    // the variable now points at an empty place.
    setClapModelFolder(std::nullopt);
    // No held work is needed here: with no pair to load, the page can answer at once.
    EXPECT_EQ(page().soundModel().text(), QStringLiteral("The program's own"));
    EXPECT_EQ(page().soundModelNote().text().toStdString(),
              "Search by sound uses the program's own sound model: no CLAP pair (laion/clap-htsat-unfused or "
              "laion/clap-htsat-fused) is in the model hub's cache (scripts/fetch-models fetches one where the hub "
              "serves it).");
    EXPECT_FALSE(page().useHubSoundModel().isEnabled()) << "no folder chosen yet";
    // A chosen folder that holds no pair is named, and kept in the state for the next start.
    const std::filesystem::path chosen = folder / "Models" / "not-a-pair";
    std::filesystem::create_directories(chosen);
    // The same callback serves the sound model's button, in spite of its name.
    page().onChooseSentenceModelFolder = [chosen] { return std::optional<std::filesystem::path>(chosen); };
    page().refresh();
    ASSERT_TRUE(page().chooseSoundModel().isEnabled());
    page().chooseSoundModel().click();
    EXPECT_EQ(page().soundModel().text(), QStringLiteral("The program's own"));
    // The reason changes from the missing hub pair to the chosen folder: a folder that was chosen
    // is explained first, even when it is of no use.
    EXPECT_EQ(page().soundModelNote().text().toStdString(),
              "Search by sound uses the program's own sound model: The folder " + chosen.string() +
                  " holds no config.json of a CLAP model.");
    EXPECT_EQ(stored(std::string(kClapModelFolderStateKey)), chosen.string());
    ASSERT_TRUE(page().useHubSoundModel().isEnabled());
    page().useHubSoundModel().click();
    EXPECT_FALSE(page().useHubSoundModel().isEnabled());
    // After the return to the hub the old folder must not linger in the explanation.
    EXPECT_EQ(page().soundModelNote().text().indexOf(QString::fromStdString(chosen.string())), -1);
    setClapModelFolder(std::nullopt);
    // A variable that was not set has to be unset again; an empty value would not be the same
    // state.
    if (kept) {
        ::setenv("HF_HUB_CACHE", kept->c_str(), 1);
    } else {
        ::unsetenv("HF_HUB_CACHE");
    }
}

TEST_F(SettingsPageFixture, aCLAPPairIsNamedOnlyOnceItLoadedAndOneThatDoesNotSaysWhyAndWhatToDo) {
    const char* before = std::getenv("HF_HUB_CACHE");
    const std::optional<std::string> kept = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
    // The hub's cache holds a damaged copy of the second pair.
    const std::filesystem::path cache = folder / "hub";
    // The hub's cache keeps each revision under snapshots, in a folder named after it.
    const std::filesystem::path snapshot = cache / "models--laion--clap-htsat-fused" / "snapshots" / "0123abcd";
    test::writeCutShortClapPair(snapshot);
    std::filesystem::create_directories(cache / "models--laion--clap-htsat-fused" / "refs");
    // refs/main holds the name of the revision to use, so it must equal the last part of the
    // snapshot path above or the pair is not found.
    std::ofstream(cache / "models--laion--clap-htsat-fused" / "refs" / "main") << "0123abcd";
    ::setenv("HF_HUB_CACHE", cache.c_str(), 1);
    setClapModelFolder(std::nullopt);
    testing::HeldWork background;
    // Set before show() and page(), so the controller's very first load is held back as well.
    pageServices.background = &background;
    // Covers both places where the pair could be named too early, the note and the row itself.
    const auto named = [&] {
        return page().soundModelNote().text().contains(QStringLiteral("uses the trained CLAP pair")) ||
               page().soundModel().text().contains(QStringLiteral("clap-htsat"));
    };
    show();
    page().showSection("library");
    // Files that are present prove nothing yet: until the load has finished, the page must not
    // claim the pair.
    EXPECT_FALSE(named()) << page().soundModelNote().text().toStdString();
    EXPECT_EQ(page().soundModel().text(), QStringLiteral("Checking…"));
    EXPECT_EQ(page().soundModelNote().text(), QStringLiteral("Loading the CLAP pair to see that it works."));
    ASSERT_FALSE(background.held.empty()) << "the pair loads off the main thread";
    // Runs the load; the page learns of the failure when the queue runs next.
    background.runAll();
    queue.runPending();
    EXPECT_FALSE(named()) << page().soundModelNote().text().toStdString();
    EXPECT_EQ(page().soundModel().text(), QStringLiteral("The program's own"));
    std::string note = page().soundModelNote().text().toStdString();
    // The text names the damaged file by its path inside the snapshot. The cause in the brackets
    // comes from the loader and is not compared.
    EXPECT_TRUE(note.starts_with("Search by sound uses the program's own sound model: The model file " +
                                 (snapshot / "model.safetensors").string() + " is damaged ("))
        << note;
    // A copy from the hub can be fetched again, so the advice names the script. A chosen folder
    // gets different advice further down.
    EXPECT_TRUE(note.ends_with(" Run scripts/fetch-models to fetch it again, or choose a model folder.")) << note;

    // A chosen folder with a damaged pair: checked in the background, then named with its own next step.
    const std::filesystem::path chosen = folder / "Models" / "my-pair";
    test::writeCutShortClapPair(chosen);
    page().onChooseSentenceModelFolder = [chosen] { return std::optional<std::filesystem::path>(chosen); };
    // Enables the button now that the callback is connected.
    page().refresh();
    NativeButton& choose = page().chooseSoundModel();
    test::clickAt(choose, choose.rect().center());
    EXPECT_EQ(stored(std::string(kClapModelFolderStateKey)), chosen.string());
    // This folder has not been tried yet, so the page goes back to checking although another pair
    // has just failed.
    EXPECT_EQ(page().soundModel().text(), QStringLiteral("Checking…"));
    EXPECT_FALSE(named());
    background.runAll();
    queue.runPending();
    EXPECT_EQ(page().soundModel().text(), QStringLiteral("The program's own"));
    note = page().soundModelNote().text().toStdString();
    EXPECT_NE(note.find((chosen / "model.safetensors").string() + " is damaged ("), std::string::npos) << note;
    EXPECT_TRUE(note.ends_with(" Choose another model folder, or use the hub's model.")) << note;
    // The hub's copy again: known not to load, said at once.
    NativeButton& hub = page().useHubSoundModel();
    // No background work is run after this click. The failed load of the hub's copy is remembered,
    // so the page gives the answer straight away and does not show "Checking…" again.
    test::clickAt(hub, hub.rect().center());
    EXPECT_EQ(page().soundModel().text(), QStringLiteral("The program's own"));
    EXPECT_TRUE(page().soundModelNote().text().endsWith(
        QStringLiteral(" Run scripts/fetch-models to fetch it again, or choose a model folder.")));
    setClapModelFolder(std::nullopt);
    if (kept) {
        ::setenv("HF_HUB_CACHE", kept->c_str(), 1);
    } else {
        ::unsetenv("HF_HUB_CACHE");
    }
}

// The hub's cache holds both names, the first one cut short: the page names the second, which loads,
// and says what was wrong with the first.
TEST_F(SettingsPageFixture, aDamagedFirstPairOfTheHubsCacheGivesWayToTheSecondWhichThePageNames) {
    // Has to be looked up before HF_HUB_CACHE is changed below, as it must find the machine's real
    // cache.
    const auto trained = modelHubSnapshot("laion/clap-htsat-fused");
    if (!trained) {
        // The path is dereferenced further down, so the test cannot go on without the pair.
        ZAV_REQUIRE_TRAINED_MODEL("laion/clap-htsat-fused in the model hub's cache");
    }
    const char* before = std::getenv("HF_HUB_CACHE");
    const std::optional<std::string> kept = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
    const std::filesystem::path cache = folder / "hub";
    // Lays out one model of the cache and returns the snapshot path without creating it. The
    // caller fills it: a link cannot be made where a folder already stands.
    const auto lay = [&cache](const std::string& name) {
        const std::filesystem::path model = cache / ("models--laion--" + name);
        std::filesystem::create_directories(model / "refs");
        std::ofstream(model / "refs" / "main") << "0123abcd";
        std::filesystem::create_directories(model / "snapshots");
        return model / "snapshots" / "0123abcd";
    };
    const std::filesystem::path first = lay("clap-htsat-unfused");
    test::writeCutShortClapPair(first);
    // Links the real snapshot instead of copying the weights into the test's folder.
    std::filesystem::create_directory_symlink(*trained, lay("clap-htsat-fused"));
    ::setenv("HF_HUB_CACHE", cache.c_str(), 1);
    setClapModelFolder(std::nullopt);
    testing::HeldWork background;
    pageServices.background = &background;
    show();
    page().showSection("library");
    EXPECT_EQ(page().soundModel().text(), QStringLiteral("Checking…"));
    ASSERT_FALSE(background.held.empty()) << "the pairs load off the main thread";
    background.runAll();
    queue.runPending();
    // The row names the pair that loaded, not the first one that was found.
    EXPECT_EQ(page().soundModel().text(), QStringLiteral("laion/clap-htsat-fused"));
    const std::string note = page().soundModelNote().text().toStdString();
    EXPECT_TRUE(note.starts_with("Search by sound uses the trained CLAP pair laion/clap-htsat-fused from the model "
                                 "hub's cache"))
        << note;
    // The fault of the first pair follows as a further sentence, so the person learns why the
    // other name is in use.
    EXPECT_NE(note.find(". The model file " + (first / "model.safetensors").string() + " is damaged ("),
              std::string::npos)
        << note;
    // The failure is remembered by snapshot path, which lets a later lookup pass over it without
    // loading it again.
    EXPECT_TRUE(clapPairFailed(first));
    if (kept) {
        ::setenv("HF_HUB_CACHE", kept->c_str(), 1);
    } else {
        ::unsetenv("HF_HUB_CACHE");
    }
}

TEST_F(SettingsPageFixture, sectionsBuiltLaterShowWhatTheLastRefreshWouldHaveShown) {
    NativeSettingsController& settings = page();
    // The window connects its callbacks and refreshes before the Library section's turn.
    settings.onGatherSounds = [this] { events.push_back("gather"); };
    settings.onStartOver = [this] { events.push_back("start over"); };
    // At this point only the first section exists, so this refresh cannot reach the controls
    // checked below.
    settings.refresh();
    // The remaining sections are built now and have to fetch the current state themselves: the
    // callbacks for their buttons and the texts for their labels.
    queue.runPending();
    auto* gather = settings.view().findChild<NativeButton*>(QStringLiteral("gatherSounds"));
    ASSERT_NE(gather, nullptr);
    EXPECT_TRUE(gather->isEnabled());
    EXPECT_TRUE(gather->toolTip().isEmpty());
    EXPECT_FALSE(settings.sourceCount().text().isEmpty());
    EXPECT_FALSE(settings.troubleShortcut().text().isEmpty());
    EXPECT_FALSE(settings.notificationsButton().title().isEmpty());
}

TEST_F(SettingsPageFixture, aPageClosedBeforeItsSectionsTurnsLeavesNothingToRun) {
    page();
    // The turns queued by the page are still waiting when it is destroyed. Running them next must
    // not touch the page that is gone.
    settings.reset();
    queue.runPending();
    EXPECT_TRUE(events.empty());
}

TEST_F(SettingsPageFixture, theStoredSectionIsRestoredAndWrittenOnlyWhenItChanges) {
    model->setStateValue(kSettingsSectionKey, "storage");
    EXPECT_EQ(page().section(), "storage");
    EXPECT_EQ(page().pageTitle().text(), QStringLiteral("Storage"));
    // The revision rises with writes to the state, so an equal number afterwards proves that
    // nothing was written, which a comparison of the stored value could not show.
    const auto revision = model->stateWriteRevision();
    page().showSection("storage");
    EXPECT_EQ(model->stateWriteRevision(), revision);
    // An unknown name is ignored: the page stays where it is, and the name does not get into the
    // state.
    page().showSection("nowhere");
    EXPECT_EQ(page().section(), "storage");
    EXPECT_EQ(model->stateWriteRevision(), revision);
    page().showSection("library");
    EXPECT_EQ(stored(kSettingsSectionKey), "library");
    EXPECT_TRUE(page().sectionButton("library")->active());
    EXPECT_FALSE(page().sectionButton("storage")->active());
    EXPECT_TRUE(page().sectionPage("storage")->isHidden());
}

TEST_F(SettingsPageFixture, aStoredSectionOfAnotherTypeOpensGeneral) {
    // A number, a list with a valid name inside, a string of 10,000 letters and an empty string.
    // The last two have the right type but name no section.
    for (const nlohmann::json& value : {nlohmann::json(3), nlohmann::json::array({"storage"}),
                                        nlohmann::json(std::string(10'000, 's')), nlohmann::json("")}) {
        model->setStateValue(kSettingsSectionKey, value);
        // Drops the page, so that the next one reads the value just stored.
        settings.reset();
        // Cuts the value for the failure message, which would otherwise print all 10,000 letters.
        EXPECT_EQ(page().section(), "general") << value.dump().substr(0, 30);
        // The bad value is replaced in the state, not merely passed over for this one visit.
        EXPECT_EQ(stored(kSettingsSectionKey), "general");
    }
}

TEST_F(SettingsPageFixture, arrowKeysMoveBetweenSectionsOnlyFromTheSidebarOrThePage) {
    // Without a window nothing is taken.
    EXPECT_FALSE(pressSectionKey(page(), Qt::Key_Down));
    show();
    // Puts the focus on the button of the current section, the place from which the arrows work.
    page().highlightSection();
    EXPECT_EQ(QApplication::focusWidget(), page().sectionButton("general"));

    // Up on the first section stays there but is handled.
    EXPECT_TRUE(pressSectionKey(page(), Qt::Key_Up));
    EXPECT_EQ(page().section(), "general");
    EXPECT_TRUE(pressSectionKey(page(), Qt::Key_Down));
    EXPECT_EQ(page().section(), "panel");
    // The focus moves along with the section; if it stayed behind, the next arrow would start from
    // the wrong button.
    EXPECT_EQ(QApplication::focusWidget(), page().sectionButton("panel"));
    // An arrow with a modifier may be a shortcut of the window, so the page leaves it alone.
    for (const auto modifier : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        EXPECT_FALSE(pressSectionKey(page(), Qt::Key_Down, modifier));
    }
    EXPECT_FALSE(pressSectionKey(page(), Qt::Key_Left));
    EXPECT_EQ(page().section(), "panel");

    page().showSection("library");
    page().sectionButton("library")->setFocus();
    // "library" is the last section, and Down there is handled without wrapping round to the
    // first.
    EXPECT_TRUE(pressSectionKey(page(), Qt::Key_Down));
    EXPECT_EQ(page().section(), "library");

    // Focus in a control of a page keeps the arrows for that control.
    page().showSection("general");
    // The popup uses the arrows for its own items, so the page must not take them while it has the
    // focus.
    page().appearancePopup().setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &page().appearancePopup());
    EXPECT_FALSE(pressSectionKey(page(), Qt::Key_Down));
    EXPECT_EQ(page().section(), "general");

    // Focus on the page itself counts as the current section.
    page().view().setFocusPolicy(Qt::StrongFocus);
    page().view().setFocus();
    EXPECT_TRUE(pressSectionKey(page(), Qt::Key_Down));
    EXPECT_EQ(page().section(), "panel");
}

TEST_F(SettingsPageFixture, anEmptyStateShowsEveryDefault) {
    NativeSettingsController& settings = page();
    // Walks the table of preferences, so a new entry is covered without a change here. fallback is
    // the state shown when nothing is stored.
    for (const CheckPreference& preference : checkPreferences()) {
        NativeCheck* check = settings.check(std::string(preference.key));
        ASSERT_NE(check, nullptr) << preference.key;
        EXPECT_EQ(check->state() == CheckState::on, preference.fallback) << preference.key;
        EXPECT_EQ(check->text().toStdString(), preference.label);
    }
    EXPECT_EQ(settings.check("native:send-keep-with-project")->state(), CheckState::off);
    EXPECT_EQ(settings.rowsPopup().titleOfSelectedItem(), QStringLiteral("Standard"));
    EXPECT_EQ(settings.appearancePopup().titleOfSelectedItem(), QStringLiteral("Automatic"));
    EXPECT_EQ(settings.coloursPopup().titleOfSelectedItem(), QStringLiteral("Vivid"));
    EXPECT_EQ(settings.appearancePopup().objectName(), QStringLiteral("appearanceMode"));
    EXPECT_EQ(settings.appearancePopup().accessibleName(), QStringLiteral("Appearance"));
    EXPECT_EQ(settings.rowsPopup().accessibleName(), QStringLiteral("Row density"));
    EXPECT_EQ(settings.keepRunningCheck().state(), CheckState::off);
}

TEST_F(SettingsPageFixture, storedValuesOfTheWrongTypeShowTheDefault) {
    for (const CheckPreference& preference : checkPreferences()) {
        // The box for feedback sounds shows the switch in force and not the stored value, so a
        // stored list has no bearing on it.
        if (preference.effect != CheckEffect::feedbackSounds) {
            model->setStateValue(std::string(preference.key), nlohmann::json::array({false}));
        }
    }
    // As a number 46 is what rowHeightChosen(2) stores. As a string it counts as no height at all,
    // and it is not converted.
    model->setStateValue("native:rowHeight", "46");
    // A non-empty string must not pass for true, or the page would show background mode as
    // switched on without anyone's consent.
    model->setStateValue("native:keep-running", "yes");
    model->setStateValue("native:background-consent", "1");
    for (const CheckPreference& preference : checkPreferences()) {
        if (preference.effect != CheckEffect::feedbackSounds) {
            EXPECT_EQ(page().check(std::string(preference.key))->state() == CheckState::on,
                      preference.fallback)
                << preference.key;
        }
    }
    EXPECT_EQ(page().rowsPopup().titleOfSelectedItem(), QStringLiteral("Standard"));
    EXPECT_EQ(page().keepRunningCheck().state(), CheckState::off);
}

// The dock's Loop and the keyboard store some of these values while the page stays built: shown again,
// each box shows what is stored now, and its handler does not run.
TEST_F(SettingsPageFixture, checksShowValuesStoredElsewhereWhenThePageRefreshes) {
    NativeCheck* loop = page().check("native:loop");
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(loop->state(), CheckState::off);
    // Changes the transport and the state as a control outside the page would, leaving the built
    // check box on its old value until the refresh.
    model->transport().setLoop(true);
    model->setStateValue("native:loop", true);
    // This preference is stored as 0 or 1 and not as a boolean, and 0 has to read as off.
    model->setStateValue("zavlib:clickplay", 0);
    // Kept so the refresh can be shown to add no event. A handler run by setting the box would
    // store the value again and play a sound.
    const auto before = events;
    page().refresh();
    EXPECT_EQ(loop->state(), CheckState::on);
    EXPECT_EQ(page().check("zavlib:clickplay")->state(), CheckState::off);
    EXPECT_EQ(events, before);
    EXPECT_EQ(stored("native:loop"), true);
}

TEST_F(SettingsPageFixture, rowsShowsTheResolvedHeight) {
    // Pairs of stored value and title shown. Heights are resolved to one of the popup's rows, as
    // 42 shows Compact and 58 Roomy, while a negative number, a huge one and a text end at
    // Standard.
    const std::vector<std::pair<nlohmann::json, QString>> cases = {
        {50, QStringLiteral("Standard")},    {58, QStringLiteral("Roomy")},
        {40, QStringLiteral("Standard")},    {42, QStringLiteral("Compact")},
        {-1, QStringLiteral("Standard")},    {1e9, QStringLiteral("Standard")},
        {"text", QStringLiteral("Standard")}};
    for (const auto& [value, title] : cases) {
        model->setStateValue("native:rowHeight", value);
        // A new page per value, because the popup's title is set from the state when the page is
        // made or refreshed.
        settings.reset();
        EXPECT_EQ(page().rowsPopup().titleOfSelectedItem(), title) << value.dump();
    }
}

TEST_F(SettingsPageFixture, eachCheckStoresItsFormThenReactsThenSounds) {
    struct Case {
        std::string key;
        bool on;
        nlohmann::json written;
        Events events;
    };
    // Keys starting with "zavlib:" are stored as 0 or 1, those starting with "native:" as
    // booleans. The events differ too: the studio box logs its own event without a sound, and the
    // send boxes log nothing.
    const std::vector<Case> cases = {
        {"zavlib:confirmdelete", false, 0, {"sound"}},
        {"zavlib:confirmdelete", true, 1, {"sound"}},
        {"zavlib:licences", false, 0, {"sound", "change"}},
        {"native:project-autocollect", false, false, {"sound"}},
        {"native:studio-beta-enabled", false, false, {"studio off"}},
        {"native:studio-beta-enabled", true, true, {"studio on"}},
        {"native:send-hit-on-playhead", false, false, {}},
        {"native:send-in-a-row", false, false, {}},
        {"native:send-keep-with-project", true, true, {}},
        {"native:quick-search", false, false, {"sound", "quick search"}},
    };
    for (const Case& entry : cases) {
        // Cleared each time, since one page and one log serve all the cases.
        events.clear();
        NativeCheck* check = page().check(entry.key);
        ASSERT_NE(check, nullptr);
        // Puts the box in the opposite state, so the click ends in the wanted one whatever the
        // case before left. Setting it this way must run no handler, or the log would hold extra
        // events.
        check->setState(entry.on ? CheckState::off : CheckState::on);
        check->click();
        EXPECT_EQ(stored(entry.key), entry.written) << entry.key;
        // JSON numbers compare by value, so 1 and 1.0 are equal; the type is checked on its own to
        // catch a change of the stored form.
        EXPECT_EQ(stored(entry.key).type(), entry.written.type()) << entry.key;
        EXPECT_EQ(events, entry.events) << entry.key;
    }
}

TEST_F(SettingsPageFixture, feedbackSoundsAreHeardWhenTurnedOnAndNotWhenTurnedOff) {
    NativeCheck* feedback = page().check("native:feedback-sounds");
    ASSERT_EQ(feedback->state(), CheckState::on);
    // The switch is changed before the sound is asked for. Turning it off is therefore silent, and
    // turning it on, at the end of the test, is heard.
    feedback->click();
    EXPECT_EQ(stored("native:feedback-sounds"), false);
    EXPECT_FALSE(NativeFeedback::enabled);
    EXPECT_EQ(events, Events{});
    // Other settings are silent now too.
    page().check("zavlib:confirmdelete")->click();
    EXPECT_EQ(events, Events{});
    feedback->click();
    EXPECT_TRUE(NativeFeedback::enabled);
    EXPECT_EQ(events, Events{"sound"});
}

TEST_F(SettingsPageFixture, feedbackShowsTheSwitchInForce) {
    // Set before page() makes the controls. Nothing is stored here, so the box must have taken its
    // state from the running switch and not from the preference's default.
    feedbackOn = false;
    EXPECT_EQ(page().check("native:feedback-sounds")->state(), CheckState::off);
}

TEST_F(SettingsPageFixture, popupsStoreTheirValueAndIgnoreIndicesOutsideTheirItems) {
    // Calls the popup's handler with an index, as a selection would; index 2 is the dark
    // appearance.
    page().appearanceChosen(2);
    EXPECT_EQ(stored("native:theme-mode"), "dark");
    EXPECT_EQ(events, (Events{"appearance", "sound"}));
    events.clear();
    page().coloursChosen(1);
    EXPECT_EQ(stored("native:colours"), "soft");
    EXPECT_EQ(events, (Events{"appearance", "sound"}));
    events.clear();
    page().rowHeightChosen(2);
    // The height itself is stored and not the index, so the state keeps its meaning if the popup's
    // items are ever rearranged.
    EXPECT_EQ(stored("native:rowHeight"), 46);
    EXPECT_EQ(events, (Events{"sound", "change"}));
    events.clear();
    const auto revision = model->stateWriteRevision();
    // -1 is what a popup reports without a selection, 3 is the first index past the three items,
    // and 1000 lies far outside.
    for (const int index : {-1, 3, 1000}) {
        page().appearanceChosen(index);
        page().coloursChosen(index);
        page().rowHeightChosen(index);
    }
    EXPECT_EQ(events, Events{});
    // An ignored index must not write either: the handler has to return before it reaches the
    // state.
    EXPECT_EQ(model->stateWriteRevision(), revision);
    // Picking an item as a person does goes through the same handler.
    page().rowsPopup().choose(0);
    EXPECT_EQ(stored("native:rowHeight"), 32);
}

TEST_F(SettingsPageFixture, backgroundModeMakesItsThreeWritesAndRegistersAtLogin) {
    page().keepRunningCheck().click();
    EXPECT_EQ(stored("native:keep-running"), true);
    // The consent is stored as the number 1, unlike the two booleans around it.
    EXPECT_EQ(stored("native:background-consent"), 1);
    EXPECT_EQ(stored("native:background-login-v1"), true);
    // The login item was asked once, with true; a second request would add another entry.
    EXPECT_EQ(login->changes, std::vector<bool>{true});
    EXPECT_EQ(events, (Events{"sound", "quick search"}));
    EXPECT_EQ(page().backgroundStatus().status(), NativeBackgroundPolicy::Status::ready);

    events.clear();
    // From here on the login item reports this failure, now for turning the mode off.
    login->failure = Failure("The autostart entry could not be written");
    page().keepRunningCheck().click();
    // The choice is kept although the login entry could not be changed. The error takes the place
    // of the sound, and the quick search callback still runs.
    EXPECT_EQ(stored("native:keep-running"), false);
    EXPECT_EQ(events, (Events{"error: The autostart entry could not be written", "quick search"}));
    EXPECT_EQ(page().keepRunningCheck().state(), CheckState::off);
}

TEST_F(SettingsPageFixture, anAutostartEntryThatCannotBeWrittenIsReportedWithoutASound) {
    // A folder stands where the entry file would go.
    auto item = std::make_shared<AutostartLoginItem>("com.zavlib.settings-page-test");
    // A directory at the entry's own path cannot be opened or replaced as a file, which fails in
    // the same way for any user, including one with full rights.
    std::filesystem::create_directories(item->entryFile());
    // A controller of its own, because page() would use the fixture's login item. Its callbacks
    // are therefore connected by hand below.
    NativeSettingsController settings(*model, item, queue);
    settings.playFeedback = [this](NativeFeedback::Sound) { events.push_back("sound"); };
    settings.presentFailure = [this](const Failure&) { events.push_back("error"); };
    settings.onQuickSearchChange = [this] { events.push_back("quick search"); };
    // Calls the handler itself; no view is needed for this path.
    settings.keepRunningChanged(true);
    EXPECT_EQ(events, (Events{"error", "quick search"}));
    EXPECT_EQ(stored("native:keep-running"), true);
    // The failed write must leave what stood there untouched.
    EXPECT_TRUE(std::filesystem::is_directory(item->entryFile()));
    // The path comes from the login item's identifier and not from the test's folder, so the
    // directory is removed here by name.
    std::filesystem::remove_all(item->entryFile());
}

TEST_F(SettingsPageFixture, theLibrarySectionSummarisesTheSourceFolder) {
    setFormattingLocale("en_US");
    EXPECT_EQ(page().sourcePath().text(), QStringLiteral("No source folder selected"));
    EXPECT_TRUE(page().sourcePath().toolTip().isEmpty());
    EXPECT_EQ(page().sourceName().text(), QStringLiteral("No library yet"));
    EXPECT_EQ(page().sourceCount().text(), QStringLiteral("Choose a folder of sounds to begin."));
    // With no folder chosen there is nothing to show in a file manager.
    EXPECT_FALSE(page().revealSource().isEnabled());

    const std::filesystem::path sounds = folder / "My Sounds";
    std::filesystem::create_directories(sounds);
    // Gives the library a root without a scan; the items set next are what gets counted.
    model->library().rootURLOverride = sounds;
    model->content().setItems({itemAt("Pack/One.wav")});
    // Folder and items were changed behind the page, and its labels follow on the next refresh.
    page().refresh();
    EXPECT_EQ(page().sourcePath().text().toStdString(), sounds.string());
    EXPECT_EQ(page().sourcePath().toolTip().toStdString(), sounds.string());
    EXPECT_EQ(page().sourceName().text(), QStringLiteral("My Sounds"));
    // One item takes the singular; the larger library below takes the plural and the grouping
    // comma.
    EXPECT_EQ(page().sourceCount().text(), QStringLiteral("1 sound"));
    ASSERT_TRUE(page().revealSource().isEnabled());
    page().revealSource().click();
    EXPECT_EQ(events, Events{"reveal " + sounds.string()});

    std::vector<LibrarySnapshot::Item> items;
    for (int index = 0; index < 1234; ++index) {
        items.push_back(itemAt("Pack/" + std::to_string(index) + ".wav"));
    }
    model->content().setItems(std::move(items));
    // A folder that vanished is still named; showing it is the file manager's business.
    std::filesystem::remove_all(sounds);
    // The folder is gone from the disk by now. The name comes from the stored path, so the page
    // must not depend on being able to read the folder.
    page().refresh();
    EXPECT_EQ(page().sourceCount().text(), QStringLiteral("1,234 sounds"));
    EXPECT_EQ(page().sourceName().text(), QStringLiteral("My Sounds"));
    setFormattingLocale("");
}

TEST_F(SettingsPageFixture, buttonsThatNeedTheWindowAreOffUntilItConnectsThem) {
    page();
    queue.runPending(); // the sections not shown first are built on the next turns
    auto* gather = page().view().findChild<NativeButton*>(QStringLiteral("gatherSounds"));
    auto* startOver = page().view().findChild<NativeButton*>(QStringLiteral("startOver"));
    ASSERT_NE(gather, nullptr);
    ASSERT_NE(startOver, nullptr);
    // Both buttons exist but are disabled, and the tip says why; an enabled button without a
    // callback would do nothing when clicked.
    EXPECT_FALSE(gather->isEnabled());
    EXPECT_FALSE(gather->toolTip().isEmpty());
    page().onGatherSounds = [this] { events.push_back("gather"); };
    page().onStartOver = [this] { events.push_back("start over"); };
    // Setting the callbacks alone changes no button. The refresh compares them again and enables
    // the two.
    page().refresh();
    ASSERT_TRUE(gather->isEnabled());
    gather->click();
    startOver->click();
    EXPECT_EQ(events, (Events{"gather", "start over"}));
    // Every control left without behaviour in this build says so.
    for (QWidget* control : page().view().findChildren<QWidget*>()) {
        // Looks at disabled buttons and sliders that are part of the page, leaving out widgets
        // that are windows of their own. A new control that starts disabled needs a tip, or this
        // loop fails and prints its name and class.
        if (!control->isEnabled() && control->isWindow() == false &&
            (qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractSlider*>(control))) {
            EXPECT_FALSE(control->toolTip().isEmpty())
                << control->objectName().toStdString() << " " << control->metaObject()->className();
        }
    }
}

} // namespace
} // namespace zav
