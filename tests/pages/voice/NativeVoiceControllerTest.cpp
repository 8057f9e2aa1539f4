/*
 * Builds the voice page on the fixture's library model and checks its controls, heading and
 * history list, from changes of the form down to files on disk. Tests act on widgets or call the
 * page's methods, then run queued work with settle() or the queue where a result arrives later.
 * The fixture plays the person and the system: promptAnswers and confirmTrash are set before an
 * action, while prompts, confirmations, revealed and errors are read after it. Sounds are added
 * before makePage(), or followed by reloadHistory(), so that the list takes them in.
 */
#include "VoicePageFixture.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/buttons/NativeSlider.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/tables/NativeTableScrollView.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeScriptTextView.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "pages/voice/NativeOutlinedScrollView.h"
#include "pages/voice/NativeVoiceHero.h"
#include "pages/voice/NativeVoiceHistoryTable.h"
#include "storage/library/FileNameText.h"

#include <QAccessible>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include "delivery/views/SoundDragData.h"

#include <gtest/gtest.h>

#include <functional>

namespace zav::testing {
namespace {

class NativeVoicePage : public VoicePageFixture {
protected:
    // Searches all descendants of the page's view by object name and gives null when none of type
    // T has it. The QWidget default lets an identifier be checked without naming its class.
    template <class T = QWidget>
    T* named(const char* name) {
        return page->view().findChild<T*>(QString::fromUtf8(name));
    }
    // Collects the rows first and applies them in one call, because ClearAndSelect drops the
    // earlier selection: applied row by row, it would leave only the last. The Rows flag widens
    // each index in column 0 to its whole row, and an empty list clears the selection.
    void select(const std::vector<int>& rows) {
        QItemSelection selection;
        for (const int row : rows) {
            const QModelIndex index = page->historyTable()->model()->index(row, 0);
            selection.select(index, index);
        }
        page->historyTable()->selectionModel()->select(selection,
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

TEST_F(NativeVoicePage, buildsItsViewsWithTheirIdentifiersAndLabels) {
    makePage();
    EXPECT_EQ(page->view().objectName(), "voicePage");
    for (const char* name : {"voicePageScroll", "workspacePageStack", "voiceScriptEditor", "voiceHistoryScroll",
                             "voiceHistoryActions", "voiceHistoryCard", "voiceMessage"}) {
        EXPECT_NE(named(name), nullptr) << name;
    }
    EXPECT_TRUE(named("voiceMessage")->isHidden());
    EXPECT_EQ(page->headerActions()->objectName(), "voiceHero");
    EXPECT_NE(page->hero().findChild<QWidget*>("voiceHeroContent"), nullptr);
    EXPECT_EQ(named("voiceSettingsCard")->width(), 300);
    EXPECT_GE(named("voiceScriptEditor")->height(), 132);
    EXPECT_EQ(page->presetMenu()->accessibleName(), "Voice preset");
    EXPECT_EQ(page->nameField()->accessibleName(), "Name in the library (optional)");
    EXPECT_EQ(page->nameField()->placeholderText(), "e.g. Airport announcement");
    EXPECT_EQ(page->scriptEditor()->accessibleName(), "Voice script");
    EXPECT_EQ(page->placeMenu()->count(), 11);
    EXPECT_EQ(page->historyTable()->accessibleName(), "Generated voices");
    EXPECT_EQ(page->historyScroll()->emptyLabel().text(), "Your generated voices appear here.");
    std::vector<QString> presetLabels;
    for (NativeButton* button : page->presetButtons()) {
        presetLabels.push_back(button->accessibleName());
    }
    // The order counts as well as the labels: other tests reach these buttons by index, with
    // saving at 0 and updating at 2.
    EXPECT_EQ(presetLabels, (std::vector<QString>{"Save voice preset", "Delete voice preset", "Update voice preset",
                                                  "Rename voice preset"}));
    std::vector<QString> historyTitles;
    for (NativeButton* button : page->historyButtons()) {
        historyTitles.push_back(button->title());
    }
    EXPECT_EQ(historyTitles, (std::vector<QString>{"Save a copy", "Reveal", "Move to Trash…"}));
    EXPECT_EQ(page->generateButton()->treatment(), ButtonTreatment::voice);
    EXPECT_EQ(page->generateButton()->height(), 34);
    EXPECT_EQ(page->presetSampleButton()->accessibleName(), "Preview voice preset");

    // The first catalogue preset was applied: its line is in the editor, its sample on its way.
    EXPECT_EQ(page->scriptEditor()->toPlainText(), "Flight 212 is now boarding.");
    EXPECT_EQ(page->presetMenu()->titleOfSelectedItem(), "Gate announcement");
    // Index 10 is the last of the 11 entries counted above.
    EXPECT_EQ(page->placeMenu()->titleOfSelectedItem().toStdString(), page->pageModel().placeTitles()[10]);
}

TEST_F(NativeVoicePage, slidersStepSpeedByTwentiethsAndPitchByWholeNumbers) {
    makePage();
    struct Case {
        NativeSlider* slider;
        double moved;
        double kept;
        const char* label;
        const char* spoken;
    };
    // Speed snaps to steps of 0.05: 1.234 is 24.68 steps, which rounds to 25 and gives 1.25, and
    // 0.51 is 10.2 steps, which gives 0.5. Pitch rounds to whole numbers with halves going away
    // from zero, so 2.5 becomes 3 and -2.5 becomes -3. A pitch moved to 0 is written with a plus
    // sign.
    for (const Case& c : {Case{page->speedSlider(), 1.234, 1.25, "1.25×", "1.25 times"},
                          Case{page->speedSlider(), 0.51, 0.5, "0.50×", "0.50 times"},
                          Case{page->pitchSlider(), -3.6, -4, "-4 semitones", "-4 semitones"},
                          Case{page->pitchSlider(), 2.5, 3, "+3 semitones", "+3 semitones"},
                          Case{page->pitchSlider(), -2.5, -3, "-3 semitones", "-3 semitones"},
                          Case{page->pitchSlider(), 0.2, 0, "+0 semitones", "+0 semitones"}}) {
        c.slider->setValueByUser(c.moved);
        EXPECT_DOUBLE_EQ(c.slider->doubleValue(), c.kept) << c.moved;
        NativeLabel* label = c.slider == page->speedSlider() ? page->speedLabel() : page->pitchLabel();
        EXPECT_EQ(label->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(c.slider->accessibilityValueDescription(), QString::fromUtf8(c.spoken));
    }
    // The model holds the last case of each slider, 0.5 and 0, so reordering the cases changes
    // these values and the stored speed below.
    EXPECT_DOUBLE_EQ(page->pageModel().speed(), 0.5);
    EXPECT_DOUBLE_EQ(page->pageModel().pitch(), 0);
    // The form is stored 0.25 s after the last change.
    queue.advance(0.3);
    queue.runPending();
    const nlohmann::json* form = model->stateValue("native:voice-form");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ((*form)["speed"], 0.5);
}

// Only a pitch that has been set gets a sign: the label starts as "0 semitones", whereas moving
// the slider to 0 writes "+0 semitones". An applied preset would set the pitch and hide the
// difference.
TEST_F(NativeVoicePage, theInitialPitchLabelHasNoSign) {
    // Without presets or a stored form nothing changes the controls at the build.
    writeFileAtomically(folder / "catalog.json", "{}");
    auto options = services();
    options.catalogFile = folder / "catalog.json";
    // The first model must be shut down and its background work finished before another is made on
    // the same folder, or two models would work on the same files at once.
    model->shutDown();
    EXPECT_TRUE(queue.runUntil([this] { return backgroundWorkEnded(); }));
    model = NativeLibraryModel::make(queue, std::move(options), folder);
    // The override belongs to the library object, so the new model needs it again, and before the
    // page is built on it.
    model->library().rootURLOverride = root;
    makePage();
    EXPECT_EQ(page->pitchLabel()->text(), "0 semitones");
    EXPECT_EQ(page->speedLabel()->text(), "1.00×");
}

TEST_F(NativeVoicePage, menusAndEditorsReportTheirChanges) {
    makePage();
    page->languageMenu()->choose(0); // "German" sorts before "en-US"? codes: de-DE, en-US
    EXPECT_EQ(page->pageModel().languageCodes()[0], "de-DE");
    // The voice menu follows the language: German leaves a single voice, so the language is
    // switched back before the voice at index 1 is chosen.
    EXPECT_EQ(page->voiceMenu()->itemTitles(), (std::vector<QString>{"Lena (female)"}));
    page->languageMenu()->choose(1);
    page->voiceMenu()->choose(1);
    EXPECT_EQ(page->pageModel().currentForm()["voice"], 7);
    page->placeMenu()->choose(2);
    EXPECT_EQ(page->pageModel().placeIndex(), 2);
    page->nameField()->setFocus();
    QTest::keyClicks(page->nameField(), "Gate");
    EXPECT_EQ(page->pageModel().nameText(), "Gate");
    page->scriptEditor()->setPlainText("Final call");
    EXPECT_EQ(page->pageModel().scriptText(), "Final call");
    EXPECT_TRUE(page->generateButton()->isEnabled());
    // A script of nothing but spaces and line breaks counts as empty, so neither a take nor a
    // preview can be started.
    page->scriptEditor()->setPlainText("  \n ");
    EXPECT_FALSE(page->generateButton()->isEnabled());
    EXPECT_FALSE(page->previewButton()->isEnabled());
    // Choosing a preset copies it into the controls.
    page->presetMenu()->choose(2);
    EXPECT_DOUBLE_EQ(page->speedSlider()->doubleValue(), 1.5);
    EXPECT_EQ(page->pitchLabel()->text(), "-4 semitones");
    EXPECT_EQ(page->voiceMenu()->titleOfSelectedItem(), "Orion");
}

TEST_F(NativeVoicePage, thePresetButtonsWorkOnTheUsersPresets) {
    makePage();
    NativeButton* save = page->presetButtons()[0];
    NativeButton* update = page->presetButtons()[2];
    // The preset selected after the build comes from the catalogue, so updating is refused with a
    // message and no prompt is shown.
    update->click();
    EXPECT_EQ(page->messageLabel()->text(), "Choose one of your own presets to update.");
    // The answer has to be waiting before the click, which asks for the name while it is handled.
    // The spaces around the name are trimmed before it is stored and listed.
    promptAnswers = {"  Night shift  "};
    save->click();
    EXPECT_EQ(prompts, std::vector<std::string>{"Save voice preset"});
    const nlohmann::json* presets = model->stateValue("zavlib:voice-presets");
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(presets->size(), 1U);
    EXPECT_EQ((*presets)[0]["name"], "Night shift");
    EXPECT_EQ(page->presetMenu()->itemTitles().back(), "Night shift");
}

TEST_F(NativeVoicePage, theHeadingShowsTheModelsStateWithItsDotAndToolTip) {
    makePage();
    NativeVoiceHero& hero = page->hero();
    EXPECT_EQ(hero.title().text(), "Nova is ready to speak");
    EXPECT_EQ(hero.status(), VoiceHeroStatus::ready);
    EXPECT_EQ(hero.accessibleName(), "Nova is ready to speak");
    EXPECT_EQ(hero.toolTip(), "English · Airport · 1.00×. Voice generation runs on this computer, offline. 3 voices "
                              "available.");
    EXPECT_EQ(hero.dot().fillColour().resolve(Appearance{false}), QColor("#1E7A35"));
    EXPECT_EQ(hero.dot().fillColour().resolve(Appearance{true}), QColor("#32C25A"));
    EXPECT_EQ(NativeVoiceHero::dotColour(VoiceHeroStatus::preparing).resolve(Appearance{false}), QColor("#B25000"));
    EXPECT_EQ(NativeVoiceHero::dotColour(VoiceHeroStatus::preparing).resolve(Appearance{true}), QColor("#FF9F0A"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&hero);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    // With no accessible children, the heading is met as one static text instead of as separate
    // parts.
    EXPECT_EQ(accessible->childCount(), 0);

    // A take in progress: the voice is speaking.
    page->pageModel().startGeneration(false);
    EXPECT_EQ(hero.title().text(), "Nova is speaking…");
    EXPECT_EQ(hero.status(), VoiceHeroStatus::busy);
    EXPECT_EQ(page->generateButton()->title(), "Cancel");
    // While a take runs, the same button carries "Cancel", so this click ends the take rather than
    // starting a second one. Heading and model follow at once, without settle().
    page->generateButton()->click();
    EXPECT_FALSE(page->pageModel().busy());
    EXPECT_EQ(hero.title().text(), "Nova is ready to speak");
}

TEST_F(NativeVoicePage, messagesAreAnnouncedOnceAndOnlyWhenAsked) {
    makePage();
    const std::size_t before = notices().size();
    page->showMessage("Quiet status", false);
    // An empty text clears the label but is not announced, even when an announcement is asked for.
    page->showMessage("", true);
    settle();
    EXPECT_EQ(notices().size(), before);
    EXPECT_EQ(page->messageLabel()->text(), "");
    page->showMessage("Saved 1 copy to Downloads.", true);
    // Repeating the same text adds no notice, so the two calls raise the count by one only.
    page->showMessage("Saved 1 copy to Downloads.", true);
    settle();
    ASSERT_EQ(notices().size(), before + 1);
    EXPECT_EQ(notices().back(), "Saved 1 copy to Downloads.");
    EXPECT_EQ(page->messageLabel()->text(), "Saved 1 copy to Downloads.");
    // The activity center already shows the text: no second toast.
    model->activity().begin("task:x", "Checking sounds", 0);
    page->showMessage("Checking sounds", true);
    settle();
    EXPECT_EQ(notices().size(), before + 1);
}

TEST_F(NativeVoicePage, thePresetSampleButtonWaitsWhileItsSampleIsPrepared) {
    makePage();
    // Building the page applied a preset and asked for its sample. The fixture holds that request
    // at a gate, which keeps the button in its waiting state until the test completes it.
    ASSERT_EQ(held.files.size(), 1U);
    EXPECT_FALSE(page->presetSampleButton()->isEnabled());
    held.gates[0].complete(true);
    // The result reaches the button through queued work, so it is enabled only after this.
    settle();
    EXPECT_TRUE(page->presetSampleButton()->isEnabled());
    EXPECT_TRUE(page->presetSampleButton()->toolTip().startsWith("Preview current voice and space: Nova"));
    // Choosing entry 0 disables the button again at once, although a sample had just been ready,
    // and the menu's tool tip turns to the general hint.
    page->presetMenu()->choose(0);
    EXPECT_FALSE(page->presetSampleButton()->isEnabled());
    EXPECT_EQ(page->presetMenu()->toolTip(), "Choose a voice preset, or use the controls below to make your own.");
}

// ---- The shipped build ------------------------------------------------------------------------------

TEST_F(NativeVoicePage, theShippedBuildSaysWhyNothingCanBeGeneratedAndStillListsTheVoices) {
    addVoice("Imports/Voice Designer/Gate call.wav", 1.5);
    makePage(true);
    EXPECT_EQ(page->hero().title().text(), "Voice model unavailable");
    EXPECT_EQ(page->hero().status(), VoiceHeroStatus::unavailable);
    EXPECT_EQ(page->messageLabel()->text(), "AI voice is not part of this build.");
    // Counts the log entries with this very text, since a reason reported twice during the build
    // would still look right in the label.
    int toasts = 0;
    for (const auto& entry : model->activity().log()) {
        toasts += entry.message == "AI voice is not part of this build." ? 1 : 0;
    }
    EXPECT_EQ(toasts, 1) << "one notice, not two";
    // A script with words in it would otherwise enable both buttons, so what keeps them disabled
    // here is the unavailable voice.
    page->scriptEditor()->setPlainText("Now boarding");
    EXPECT_FALSE(page->generateButton()->isEnabled());
    EXPECT_FALSE(page->previewButton()->isEnabled());
    EXPECT_FALSE(page->presetSampleButton()->isEnabled());
    // Calling the model directly goes round the disabled button; the start must be refused there
    // too, with no sample file asked for.
    page->pageModel().startGeneration(true);
    EXPECT_FALSE(page->pageModel().busy());
    EXPECT_TRUE(held.files.empty());
    EXPECT_EQ(page->historyTable()->model()->rowCount(), 1);
    EXPECT_EQ(page->historyScroll()->loadingView().state().kind, NativeLoadingView::State::Kind::error);
}

// ---- The history ------------------------------------------------------------------------------------

TEST_F(NativeVoicePage, listsGeneratedVoicesNewestFirstWithDurationsAndToolTips) {
    // A sound outside the Voice Designer folder is listed only when its id is marked in this
    // state. Marked.wav is, Door.wav is not, so three of the four sounds added below appear.
    model->setStateValue("native:generated-voices", {{itemAt("Foley/Marked.wav").id, true}});
    addVoice("Imports/Voice Designer/Old.wav", 2, true, std::chrono::hours(2));
    const auto marked = addVoice("Foley/Marked.wav", 3.4, true, std::chrono::hours(1));
    addVoice("Imports/Voice Designer/New.wav", 1.25, false);
    addVoice("Foley/Door.wav", 1);
    makePage();
    ASSERT_EQ(page->history().generated().size(), 3U);
    std::vector<std::string> names;
    for (const auto& item : page->history().generated()) {
        names.push_back(item.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"New", "Marked", "Old"}));
    auto* first = qobject_cast<QWidget*>(page->historyTable()->indexWidget(page->historyTable()->model()->index(0, 0)));
    ASSERT_NE(first, nullptr);
    // New.wav was added with false as its third argument, and its tool tip leaves the duration
    // out, while Marked shows 3.40 s.
    EXPECT_EQ(first->toolTip(), "New\nGenerated voice · WAV");
    auto* second = page->historyTable()->indexWidget(page->historyTable()->model()->index(1, 0));
    EXPECT_EQ(second->toolTip(), "Marked\nGenerated voice · 3.40 s · WAV");
    auto* play = second->findChild<NativeButton*>("voiceRowPlay");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->toolTip(), "Preview Marked");
    EXPECT_EQ(play->size(), QSize(32, 32));
    EXPECT_FALSE(page->historyActions()->isHidden());
    EXPECT_FALSE(page->historyButtons()[0]->isEnabled()) << "nothing selected";

    // A row's play button selects that row alone, and the library's selection follows.
    select({0, 2});
    play->click();
    EXPECT_EQ(page->selectedHistoryItems().size(), 1U);
    EXPECT_EQ(model->selectedOrder(), std::vector<std::string>{marked.id});
    EXPECT_TRUE(page->historyButtons()[0]->isEnabled());
}

TEST_F(NativeVoicePage, onlyAPlainSingleClickPlaysARow) {
    addVoice("Imports/Voice Designer/A.wav", 1, true, std::chrono::hours(1));
    addVoice("Imports/Voice Designer/B.wav", 1);
    makePage();
    NativeVoiceHistoryTable* table = page->historyTable();
    // The point is in viewport coordinates, as rowViewportPosition() gives them, so the clicks go
    // to the viewport and not to the table.
    const QPoint firstRow(40, table->rowViewportPosition(0) + 20);
    // A click with Control held changes the selection and must not start playback. It comes first
    // because after the plain click something would already be playing.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, firstRow);
    settle();
    EXPECT_FALSE(model->transport().playingID());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, firstRow);
    settle();
    ASSERT_TRUE(model->transport().playingID());
    EXPECT_EQ(*model->transport().playingID(), page->history().generated()[0].id);
}

TEST_F(NativeVoicePage, theSelectionSurvivesAReloadBySoundId) {
    const auto a = addVoice("Imports/Voice Designer/A.wav", 1, true, std::chrono::hours(1));
    makePage();
    select({0});
    EXPECT_EQ(model->selectedOrder(), std::vector<std::string>{a.id});
    addVoice("Imports/Voice Designer/B.wav", 1); // newer: it takes the first row
    // Taken after the sound is added and just before the reload, so that only changes reported by
    // the reload itself would show.
    const int changesBefore = changes;
    page->reloadHistory();
    ASSERT_EQ(page->selectedHistoryItems().size(), 1U);
    // B now holds row 0, so a selection restored by row number would have moved to it; restored by
    // id, it follows A to row 1.
    EXPECT_EQ(page->selectedHistoryItems()[0].id, a.id);
    EXPECT_EQ(page->history().rowOf(a.id), 1);
    EXPECT_EQ(changes, changesBefore) << "restoring the selection is not a change of the person's";
}

TEST_F(NativeVoicePage, anEmptyListHidesTheBarAndShowsItsEmptyText) {
    makePage();
    EXPECT_TRUE(page->history().generated().empty());
    // isHidden() reads the widget's own state; isVisible() would also be false whenever an
    // ancestor is not shown.
    EXPECT_TRUE(page->historyActions()->isHidden());
    EXPECT_FALSE(page->historyScroll()->emptyLabel().isHidden());
    // A voice joins: the window's refresh reloads the list.
    addVoice("Imports/Voice Designer/Gate.wav", 1);
    page->reloadHistory();
    EXPECT_FALSE(page->historyActions()->isHidden());
    EXPECT_EQ(page->historyTable()->model()->rowCount(), 1);
}

TEST_F(NativeVoicePage, savingCopiesCountsOnlyFilesThatExistAndKeepsFilesInDownloads) {
    addVoice("Imports/Voice Designer/A.wav", 1, true, std::chrono::hours(3));
    addVoice("Imports/Voice Designer/B.wav", 1, true, std::chrono::hours(2));
    addVoice("Imports/Voice Designer/C.wav", 1, true, std::chrono::hours(1));
    makePage();
    // The file goes after the page has listed it, so its row can still be selected although there
    // is nothing left to copy.
    std::filesystem::remove(root / "Imports/Voice Designer/B.wav");
    std::filesystem::create_directories(downloads);
    writeFileAtomically(downloads / "A.wav", "mine");
    select({0, 1, 2});
    page->historyButtons()[0]->click();
    settle();
    // Three rows are selected and B is gone, which leaves two. A finds its name taken in Downloads
    // and is saved as "A 2.wav".
    EXPECT_EQ(page->messageLabel()->text(), "Saved 2 copies to Downloads.");
    EXPECT_EQ(readFile(downloads / "A.wav"), "mine") << "a file of the same name stays";
    EXPECT_TRUE(std::filesystem::exists(downloads / "A 2.wav"));
    EXPECT_TRUE(std::filesystem::exists(downloads / "C.wav"));
    EXPECT_FALSE(std::filesystem::exists(downloads / "B.wav"));
    // The list runs from newest to oldest, so row 0 is C, an hour old. Its first copy is already
    // in Downloads, and the new one is still counted as saved.
    select({0});
    page->saveHistoryCopies();
    EXPECT_EQ(page->messageLabel()->text(), "Saved 1 copy to Downloads.");
    EXPECT_TRUE(errors.empty());
}

TEST_F(NativeVoicePage, aDownloadsFolderThatCannotTakeTheCopyShowsTheErrorAndNoSummary) {
    addVoice("Imports/Voice Designer/A.wav", 1);
    makePage();
    // Something that is not a folder stands where Downloads should be (permissions mean nothing to root).
    writeFileAtomically(downloads, "not a folder");
    select({0});
    // Empties the label first, so that an empty label at the end shows that no summary was
    // written.
    page->showMessage("", false);
    page->saveHistoryCopies();
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_TRUE(errors[0].starts_with("The copy could not be saved to Downloads.")) << errors[0];
    EXPECT_EQ(page->messageLabel()->text(), "");
}

TEST_F(NativeVoicePage, revealAsksForTheSelectedFilesAndTrashAsksFirst) {
    const auto a = addVoice("Imports/Voice Designer/A.wav", 1, true, std::chrono::hours(1));
    addVoice("Imports/Voice Designer/B.wav", 1);
    makePage();
    select({0, 1});
    page->revealHistoryItems();
    // B is newer and comes first: the paths follow the order of the rows, not the order in which
    // the sounds were added.
    EXPECT_EQ(revealed, (std::vector<std::filesystem::path>{root / "Imports/Voice Designer/B.wav",
                                                            root / "Imports/Voice Designer/A.wav"}));
    // With the answer set to no, the page still asks once, giving the number of selected sounds,
    // and leaves the files where they are.
    confirmTrash = false;
    page->trashHistoryItems();
    EXPECT_EQ(confirmations, std::vector<std::size_t>{2});
    EXPECT_TRUE(std::filesystem::exists(root / "Imports/Voice Designer/A.wav"));

    confirmTrash = true;
    select({1});
    // The Delete key takes the same road as the trash action, confirmation included, which makes
    // this the second question.
    test::pressKey(*page->historyTable(), Qt::Key_Delete);
    EXPECT_EQ(confirmations.size(), 2U);
    // The move to the Trash runs in the background. The wait covers the move itself, and settle()
    // then lets the list drop the row.
    ASSERT_TRUE(queue.runUntil([this] { return !model->mutatingSounds(); }));
    settle();
    EXPECT_FALSE(std::filesystem::exists(root / "Imports/Voice Designer/A.wav"));
    EXPECT_FALSE(page->history().rowOf(a.id));
    EXPECT_TRUE(errors.empty());
}

// A take whose file name is not UTF-8 is listed under a text standing for its bytes: revealing it, saving
// a copy and moving it to the Trash each reach its own file.
TEST_F(NativeVoicePage, aTakeWhoseNameIsNotUTF8IsRevealedCopiedAndTrashedAsItsOwnFile) {
    // The byte E9 opens a three-byte sequence in UTF-8, but the letter t after it cannot continue
    // one, so the name is invalid and its text form must differ from its bytes.
    const std::string bytes = "Imports/Voice Designer/Annonce \xE9t\xE9.wav";
    const std::string text = fileNameText(bytes);
    ASSERT_NE(text, bytes);
    // The sound is known by the text form while the disk holds the bytes. Each action has to turn
    // the one back into the other to find the file.
    addVoice(text, 1);
    std::filesystem::rename(root / text, root / bytes); // where the file system keeps it
    makePage();
    ASSERT_EQ(page->historyTable()->model()->rowCount(), 1);

    struct Case {
        const char* action;
        std::function<void()> act;
        std::function<void()> check;
    };
    // The order matters: the move to the Trash comes last because it takes away the file that the
    // other two cases need.
    const Case cases[] = {
        {"revealed", [&] { page->revealHistoryItems(); },
         [&] { EXPECT_EQ(revealed, std::vector<std::filesystem::path>{root / bytes}); }},
        {"saved to Downloads", [&] { page->saveHistoryCopies(); },
         [&] {
             EXPECT_EQ(page->messageLabel()->text(), "Saved 1 copy to Downloads.");
             EXPECT_EQ(readFile(downloads / "Annonce \xE9t\xE9.wav"), readFile(root / bytes));
         }},
        {"moved to the Trash",
         [&] {
             confirmTrash = true;
             page->trashHistoryItems();
             // A failed ASSERT inside a lambda leaves only that lambda, so the case's check still
             // runs afterwards.
             ASSERT_TRUE(queue.runUntil([this] { return !model->mutatingSounds(); }));
             settle();
         },
         [&] {
             EXPECT_FALSE(std::filesystem::exists(root / bytes));
             EXPECT_EQ(page->historyTable()->model()->rowCount(), 0);
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.action);
        // Selects anew for each case, so that none depends on the selection the one before it
        // left.
        select({0});
        each.act();
        each.check();
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(NativeVoicePage, rowsDragOutAsFilesAndAFileDeletedMeanwhileIsNotDragged) {
    const auto a = addVoice("Imports/Voice Designer/A.wav", 1, true, std::chrono::hours(1));
    addVoice("Imports/Voice Designer/B.wav", 1);
    makePage();
    // Row 1 is A, the older of the two sounds.
    const auto data = page->historyDragData({1});
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls()[0].toLocalFile().toStdString(), (root / a.rel).string());
    // The drag carries the sound's id beside the file's URL, so a drop target that knows these ids
    // can tell which sound it was given.
    EXPECT_EQ(soundIDsFromDragData(*data), std::vector<std::string>{a.id});
    std::filesystem::remove(root / a.rel);
    // The file is looked for when the data is made, not when the list was loaded: the row is still
    // there, but with no file left the result is null.
    EXPECT_EQ(page->historyDragData({1}), nullptr);
    // Beginning a drag takes hold of the root until endHistoryDrag() lets go, so every begun drag
    // needs its end.
    EXPECT_TRUE(page->beginHistoryDrag());
    EXPECT_TRUE(page->holdsDragRoot());
    page->endHistoryDrag();
    EXPECT_FALSE(page->holdsDragRoot());
}

TEST_F(NativeVoicePage, shutDownStoresTheFormAndStopsThePagesWork) {
    makePage();
    // The sample is still held at its gate, so there is work in progress for the page to stop.
    ASSERT_TRUE(page->samples().hasSampleTask());
    page->scriptEditor()->setPlainText("Last words");
    // Stores the form at once, without the usual delay, and also ends the page's work: afterwards
    // no sample is being prepared and the history's loading is cancelled.
    page->saveForm();
    const nlohmann::json* form = model->stateValue("native:voice-form");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ((*form)["text"], "Last words");
    EXPECT_FALSE(page->samples().preparingSampleKey());
    EXPECT_EQ(page->historyScroll()->loadingView().state().kind, NativeLoadingView::State::Kind::cancelled);
}

} // namespace
} // namespace zav::testing
