/*
 * Drives Studio's output from the user's side: a pill is clicked, a menu action triggered or a
 * dialog answered, and the test then looks at the files, the session and the activity log. Three
 * of the four tests go through the page with a scripted host that answers the export question and
 * records what it was asked and what was revealed. The last one runs the real host instead, with
 * only the running of its panel replaced. Saves and exports finish after the triggering call
 * returns, so their results are waited for with settle().
 */
#include "StudioLookFixture.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/menus/NativeCommandMenu.h"
#include "pages/studio/NativeStudioOutputHost.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "studio/session/StudioOutputRules.h"
#include "studio/session/StudioOutputTestSupport.h"
#include "studio/session/StudioSessionOutput.h"
#include "studio/session/viewmodels/StudioExportMenu.h"
#include "studio/views/NativeStudioPill.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QThread>

namespace zav::testing {
namespace {

namespace fs = std::filesystem;

class StudioOutputWiring : public StudioLookFixture {
protected:
    NativeStudioController& editing() {
        // Call this first in a test: the scripted host is in place before a sound is opened, so
        // output started later reaches it.
        NativeStudioController& studio = composedWithoutMotion(1100, 760);
        studio.setOutputHost(host);
        openFirstKind();
        return studio;
    }
    // Until `done` holds or 10 s have passed, running the page's queues and the library's own threads.
    bool settle(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        // The condition is asked before the first pause, so one that already holds costs no wait.
        // It is asked again on each pass and must therefore be free of side effects.
        while (!done() && clock.elapsed() < 10'000) {
            drain();
            test::runPostedEvents();
            QThread::msleep(5);
        }
        // Asked once more because the last pass may have made it true just as the time ran out.
        return done();
    }
    QMenu* exportMenu() {
        NativeStudioPill* pill = page->editor().pill(StudioToolbarPill::exportSound);
        // Null when the pill is missing or has no menu below it yet. The pill's object tree owns
        // the menu, so callers must not delete it.
        return pill ? pill->findChild<QMenu*>(QStringLiteral("studioExportMenu")) : nullptr;
    }
    static QStringList titles(const QMenu& menu) {
        QStringList list;
        for (const QAction* action : menu.actions()) {
            // Separators keep a place in the list, so a title's index is also its index in
            // actions(): with dashes at 3 and 5, "Add to Project" is 6.
            list << (action->isSeparator() ? QStringLiteral("—") : action->text());
        }
        return list;
    }

    // Shared with the controller, so a test can script answers and read the records while the page
    // uses it.
    std::shared_ptr<ScriptedOutputHost> host = std::make_shared<ScriptedOutputHost>();
};

TEST_F(StudioOutputWiring, theExportPillOffersTheExportsAndTheProjectsAndItsItemsAct) {
    NativeStudioController& studio = editing();
    // Created before the menu opens, so that the submenu has a project to list above its
    // separator.
    model->projects().createProject("Trailer");
    NativeStudioPill* pill = studio.editor().pill(StudioToolbarPill::exportSound);
    ASSERT_NE(pill, nullptr);
    ASSERT_TRUE(pill->isEnabled());
    QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
    test::runPostedEvents();
    QMenu* menu = exportMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(*menu), (QStringList{QStringLiteral("Export This Sound…"), QStringLiteral("Export Variations…"),
                                         QStringLiteral("Export as Project…"), QStringLiteral("—"),
                                         QStringLiteral("Drop to After Effects"), QStringLiteral("—"),
                                         QStringLiteral("Add to Project")}));
    EXPECT_EQ(menu->actions()[1]->toolTip().toStdString(), kStudioExportTakesTip);
    QMenu* projects = menu->actions()[6]->menu();
    ASSERT_NE(projects, nullptr);
    EXPECT_EQ(titles(*projects),
              (QStringList{QStringLiteral("Trailer"), QStringLiteral("—"), QStringLiteral("New Project…")}));
    // Only the popup goes away here. The menu object is used further down, where trigger() runs
    // its actions without showing it.
    NativeCommandMenu::dismissCurrent(false);
    test::runPostedEvents();

    // "Export This Sound…" asks through the host and writes the file.
    host->exportChoice = StudioOutputHost::ExportChoice{folder / "Out.wav", false, true};
    menu->actions()[0]->trigger();
    // Checked without waiting: the question has to be asked within trigger() itself, while the
    // file may appear later.
    ASSERT_EQ(host->exportPanels.size(), 1u);
    ASSERT_TRUE(settle([&] { return fs::exists(folder / "Out.wav"); }));
    // A missing value becomes null, which is not equal to true, so the expectation fails without
    // an empty value being dereferenced.
    EXPECT_EQ(model->stateValue(kStudioExportNormalizeKey) ? *model->stateValue(kStudioExportNormalizeKey) : nullptr,
              true);

    // "Export as Project…" puts the package into Downloads.
    menu->actions()[2]->trigger();
    ASSERT_TRUE(settle([&] { return !host->revealed.empty(); }));
    EXPECT_EQ(host->revealed[0].extension(), ".zavproj");
    EXPECT_TRUE(fs::exists(host->revealed[0]));
    fs::remove(host->revealed[0]);
}

TEST_F(StudioOutputWiring, saveToLibraryPutsTheSoundIntoMadeInStudioAndRemembersIt) {
    NativeStudioController& studio = editing();
    StudioMix named = studio.session().mix();
    // The name decides the file name expected below, "Bright ping.wav".
    named.name = "Bright ping";
    studio.session().replaceMix(named);
    NativeStudioPill* save = studio.editor().pill(StudioToolbarPill::save);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    const fs::path file = folder / "library" / "Imports" / "Made in Studio" / "Bright ping.wav";
    ASSERT_TRUE(settle([&] { return studio.session().mix().savedPath.has_value(); }));
    EXPECT_TRUE(fs::exists(file));
    // Both sides are resolved, so a link in the path to the test folder makes no difference.
    // canonical() throws if the file does not exist.
    EXPECT_EQ(fs::canonical(*studio.session().mix().savedPath), fs::canonical(file));
    EXPECT_EQ(model->activity().log().back().message, "Saved Bright ping to the library");
    EXPECT_FALSE(studio.session().hasUnsavedChanges());
}

// Closing Studio on a sound whose every layer is muted, answered "Save to library": nothing is written,
// the notice says why, and Studio stays open on the sound, as after a save that did not happen.
TEST_F(StudioOutputWiring, closingOnASoundWithNothingAudibleAndChoosingSaveKeepsStudioOpenAndWritesNothing) {
    NativeStudioController& studio = editing();
    StudioMix named = studio.session().mix();
    // all_of is true for an empty list, so without this the check for muted layers could pass with
    // no layers at all.
    ASSERT_FALSE(named.layers.empty());
    named.name = "Hush";
    studio.session().replaceMix(named);
    // Muted as the lanes' pills mute them.
    for (const StudioLayer& layer : named.layers) {
        // This flips the state, so it mutes only layers that start audible. The loop walks the
        // copy, which the session's changes do not touch.
        studio.session().toggleMute(layer.id);
    }
    const StudioMix silent = studio.session().mix();
    ASSERT_TRUE(std::all_of(silent.layers.begin(), silent.layers.end(), [](const StudioLayer& l) { return l.muted; }));
    ASSERT_TRUE(studio.session().hasUnsavedChanges());
    // A list rather than a flag, so that a second callback or a wrong answer both show up in the
    // comparison with {false}.
    std::vector<bool> closed;
    studio.confirmCloseStudio([&](bool proceed) { closed.push_back(proceed); });
    ASSERT_NE(NativeInlineDialog::current(), nullptr) << "a changed sound asks before closing";
    EXPECT_EQ(NativeInlineDialog::current()->actions()[0]->text(), QStringLiteral("Save to library"));
    NativeInlineDialog::current()->finish(0);
    const std::string sentence = std::string("Hush wasn't saved: ") + StudioSessionOutput::kNothingAudible;
    ASSERT_TRUE(settle([&] { return !closed.empty(); }));
    EXPECT_EQ(closed, std::vector<bool>{false}) << "Studio stays open";
    EXPECT_EQ(model->activity().log().back().message, sentence);
    EXPECT_FALSE(fs::exists(folder / "library" / "Imports" / "Made in Studio")) << "no file was written";
    EXPECT_EQ(studio.session().mix(), silent);
    EXPECT_TRUE(studio.session().hasUnsavedChanges());
}

TEST_F(StudioOutputWiring, theExportPanelProposesTheNameAndCarriesTheTwoChoices) {
    NativeStudioOutputHost::Prompts prompts;
    std::vector<QString> proposed;
    prompts.runPanel = [&](QFileDialog& panel) {
        proposed.push_back(panel.selectedFiles().value(0));
        auto* mono = panel.findChild<QCheckBox*>(QStringLiteral("studioExportMono"));
        auto* peak = panel.findChild<QCheckBox*>(QStringLiteral("studioExportNormalize"));
        EXPECT_TRUE(mono && peak);
        // ASSERT macros cannot be used in a lambda that returns a value, so a missing box is
        // turned into a cancelled panel before it is dereferenced.
        if (!mono || !peak) {
            return int(QDialog::Rejected);
        }
        // The check boxes are widgets inside the panel, which a system file dialog could not show.
        EXPECT_TRUE(panel.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(panel.acceptMode(), QFileDialog::AcceptSave);
        // Flipped rather than set, so the result depends on the starting values too: mono goes
        // from false to true, normalize from true to false.
        mono->setChecked(!mono->isChecked());
        peak->setChecked(!peak->isChecked());
        panel.selectFile(QString::fromStdString((folder / "Chosen.wav").string()));
        // The name was added above, so the first run sees a size of 1 and accepts; the second sees
        // 2 and cancels.
        return proposed.size() == 1 ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    NativeStudioOutputHost host(std::move(prompts));
    const auto choice = host.chooseExportFile("Studio sound.wav", false, true);
    ASSERT_TRUE(choice);
    ASSERT_EQ(proposed.size(), 1u);
    EXPECT_TRUE(proposed[0].endsWith(QStringLiteral("/Studio sound.wav"))) << proposed[0].toStdString();
    EXPECT_EQ(choice->file, folder / "Chosen.wav");
    EXPECT_TRUE(choice->mono);
    EXPECT_FALSE(choice->normalize);
    EXPECT_FALSE(host.chooseExportFile("Studio sound.wav", false, false)) << "cancelled";

    // The options row as drawn, light and dark.
    const auto panel = makeStudioExportPanel(nullptr, QStringLiteral("Door slam.wav"), true, false);
    QWidget* options = panel->findChild<QWidget*>(QStringLiteral("studioExportOptions"));
    ASSERT_NE(options, nullptr);
    auto* format = panel->findChild<QLabel*>(QStringLiteral("studioExportFormat"));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->text(), QStringLiteral("48 kHz · 24-bit WAV"));
    EXPECT_TRUE(panel->findChild<QCheckBox*>(QStringLiteral("studioExportMono"))->isChecked());
    EXPECT_FALSE(panel->findChild<QCheckBox*>(QStringLiteral("studioExportNormalize"))->isChecked());
    panel->resize(760, 480);
    window = std::make_unique<QWidget>();
    auto* rows = new QVBoxLayout(window.get());
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(panel.get());
    window->resize(760, 480);
    test::showActive(*window);
    capture();
    save(QStringLiteral("studio-export-panel.png"));
    rows->removeWidget(panel.get());
    // The layout had made the window the panel's parent. Clearing that leaves the local pointer as
    // its only owner.
    panel->setParent(nullptr);
}

} // namespace
} // namespace zav::testing
