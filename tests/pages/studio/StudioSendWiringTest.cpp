/*
 * Checks the paths that take a sound out of Studio, from the toolbar pills, menus and keys down to
 * a fake editor, and with them the shortcuts popover. The fixture replaces the services that would
 * talk to After Effects, so a send ends up in a shared record that the tests read. Sends and comp
 * readings are coroutines, so tests drain the queues or wait in settle before looking at the
 * result. Some tests also grab the menus and popovers and save the images for a person to look at.
 * The last test covers the popover's placement rule alone, with no page.
 */
#include "StudioLookFixture.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/popups/NativeDropdownSurface.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "studio/session/StudioOutputTestSupport.h"
#include "studio/session/StudioSentFiles.h"
#include "studio/session/viewmodels/StudioSendMenu.h"
#include "studio/views/NativeStudioChip.h"
#include "studio/views/NativeStudioFlow.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioShortcutsPopover.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QThread>

namespace zav::testing {
namespace {

namespace fs = std::filesystem;

// What the fake editor received, in order: the target's id and the file handed over. The fixture
// and the running sends share it.
struct WiringSentByFake {
    std::vector<std::pair<std::string, fs::path>> sent;
};

// The record comes in by value, so the coroutine holds its own share of it and can still write to
// it after the caller has returned.
Task<SpotResult> wiringFakeSend(std::shared_ptr<WiringSentByFake> record, SpotTarget target, fs::path file) {
    record->sent.emplace_back(target.id, std::move(file));
    co_return SpotResult{true, "placed in \u201CMain\u201D", false};
}

class StudioSendWiring : public StudioLookFixture {
protected:
    // Puts the fake services in place before a sound is opened, so nothing done in the editor can
    // reach a real After Effects. The folder for sent files lies in the test's own folder.
    NativeStudioController& editing(int width = 1100, int height = 760) {
        NativeStudioController& studio = composedWithoutMotion(width, height);
        studio.setOutputHost(host);
        StudioSessionSend::Services services;
        services.sendsDirectory = folder / "Studio Sends";
        // A plain lambda that passes its captured record on, not a coroutine itself: a coroutine's
        // captures stay in the lambda object, while its parameters are kept in its own frame.
        services.editorSender = [record = record](SpotTarget target, fs::path file, std::optional<SpotAnchor>) {
            return wiringFakeSend(record, std::move(target), std::move(file));
        };
        // This one may be a coroutine because it captures nothing. It answers as if After Effects
        // were closed, with the target's own message.
        services.compReader = [](SpotTarget target) -> Task<SpotCompReading> {
            co_return SpotCompReading(SpotResult::failure(target.notRunning));
        };
        services.afterEffectsRunning = [] { return false; };
        studio.setSendServices(std::move(services));
        studio.setOutputHost(host);
        openFirstKind();
        return studio;
    }
    // Waits up to ten seconds of real time, draining the queues and posted events on each round;
    // the short sleep lets other threads get on. The condition is asked once more at the end, so a
    // timeout returns false and the caller's assertion fails.
    bool settle(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 10'000) {
            drain();
            test::runPostedEvents();
            QThread::msleep(5);
        }
        return done();
    }
    // The menu is a child of its pill and found by object name. Null means that the pill is
    // missing or that its menu has not been made yet.
    QMenu* menuOf(StudioToolbarPill which, const char* name) {
        NativeStudioPill* pill = page->editor().pill(which);
        return pill ? pill->findChild<QMenu*>(QString::fromUtf8(name)) : nullptr;
    }
    // Separators are listed too, so the positions in the list are the indexes to use with
    // actions().
    static QStringList titles(const QMenu& menu) {
        QStringList list;
        for (const QAction* action : menu.actions()) {
            list << (action->isSeparator() ? QStringLiteral("—") : action->text());
        }
        return list;
    }
    // Opens the menu with a real click, so the pill has to be enabled and on screen. The command
    // menu stays open, and the caller dismisses it.
    QMenu* openSendMenu() {
        NativeStudioPill* pill = page->editor().pill(StudioToolbarPill::afterEffects);
        EXPECT_TRUE(pill && pill->isEnabled());
        QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
        test::runPostedEvents();
        return menuOf(StudioToolbarPill::afterEffects, "studioSendMenu");
    }

    std::shared_ptr<ScriptedOutputHost> host = std::make_shared<ScriptedOutputHost>();
    std::shared_ptr<WiringSentByFake> record = std::make_shared<WiringSentByFake>();
};

TEST_F(StudioSendWiring, theAfterEffectsPillOffersTheDropsTheCompAndTheLayer) {
    editing();
    QMenu* menu = openSendMenu();
    ASSERT_NE(menu, nullptr);
    // The order matters beyond this check, since the steps below trigger items by position: 0
    // drops, 2 matches, 3 follows the comp and 4 reopens a layer.
    EXPECT_EQ(titles(*menu), (QStringList{QStringLiteral("Drop to After Effects"), QStringLiteral("—"),
                                         QStringLiteral("Match After Effects Comp"),
                                         QStringLiteral("Keep Matched to the Comp"),
                                         QStringLiteral("Edit Selected After Effects Layer")}));
    EXPECT_EQ(menu->actions()[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Return")));
    EXPECT_EQ(menu->actions()[0]->toolTip().toStdString(), kStudioDropTip);
    EXPECT_FALSE(menu->actions()[3]->isChecked());
    ASSERT_NE(NativeCommandMenu::current(), nullptr);
    NativeCommandMenu::dismissCurrent(false);
    test::runPostedEvents();
    // The menu as it opens in the light and in the dark appearance (it is built afresh each time).
    for (const NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(mode);
        NativePalette::repaintAllWindows();
        test::runPostedEvents();
        openSendMenu();
        ASSERT_NE(NativeCommandMenu::current(), nullptr);
        // Without this the grab would catch the panel partway through its opening animation.
        test::advanceAnimations(400); // the panel's appearance
        NativePalette::repaintAllWindows();
        test::runPostedEvents();
        shots_.push_back(NativeCommandMenu::current()->level(0).panel->grab().toImage());
        NativeCommandMenu::dismissCurrent(false);
        test::runPostedEvents();
    }
    // The palette mode belongs to the whole process, not to this page, so it goes back to light
    // for whatever runs next.
    NativePalette::setMode(NativePalette::Mode::light);
    NativePalette::repaintAllWindows();
    test::runPostedEvents();

    // The follow item flips the stored choice, and shows it the next time.
    menu->actions()[3]->trigger();
    EXPECT_EQ(*model->stateValue(StudioSessionSend::kFollowCompKey), true);
    // Opened again because the check mark is set from the stored value when the menu is built.
    menu = openSendMenu();
    EXPECT_TRUE(menu->actions()[3]->isChecked());
    NativeCommandMenu::dismissCurrent(false);

    // With After Effects closed, matching and reopening end with its message and change nothing.
    const StudioMix before = page->session().mix();
    menu->actions()[2]->trigger();
    drain();
    // The reader set up in editing fails with this very message, so finding it last in the log
    // shows that the failure reached the person.
    EXPECT_EQ(model->activity().log().back().message, SpotTarget::afterEffects().notRunning);
    menu->actions()[4]->trigger();
    drain();
    EXPECT_EQ(model->activity().log().back().message, SpotTarget::afterEffects().notRunning);
    EXPECT_EQ(page->session().mix(), before);

    // A drop writes the sound into Studio Sends and hands it over.
    menu->actions()[0]->trigger();
    // The sound is rendered and written before the fake is called, so the record stays empty for
    // some rounds.
    ASSERT_TRUE(settle([&] { return !record->sent.empty(); }));
    EXPECT_EQ(record->sent[0].first, "after-effects");
    EXPECT_EQ(record->sent[0].second.parent_path(), folder / "Studio Sends");
    EXPECT_TRUE(fs::exists(record->sent[0].second));
    save(QStringLiteral("studio-send-menu.png"));
}

// "Sound for my comp" reads the comp, then shows the Templates narrowed to the "Motion presets" alone, its
// chip chosen and "All" not.
TEST_F(StudioSendWiring, soundForMyCompShowsTheMotionPresetsAlone) {
    // Does not use editing: this test needs the start page with no sound open, and a reader that
    // succeeds.
    NativeStudioController& studio = composedWithoutMotion(1100, 760);
    StudioSessionSend::Services services;
    services.sendsDirectory = folder / "Studio Sends";
    // The comp has only a name, which is enough for the reading to count as a success.
    services.compReader = [](SpotTarget) -> Task<SpotCompReading> {
        SpotComp comp;
        comp.name = "Intro";
        co_return SpotCompReading(comp);
    };
    services.afterEffectsRunning = [] { return true; };
    studio.setSendServices(std::move(services));
    // A section chosen before does not stay chosen beside the presets.
    studio.toggleKindChip(StudioKind::Section::games);
    studio.showStartSection(NativeStudioController::StartSection::home);
    test::runPostedEvents();
    auto* card = studio.view().findChild<QWidget*>(QStringLiteral("studioSuggestion-3"));
    ASSERT_TRUE(card != nullptr && card->isVisible());
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    // The section changes only after the reading has come back, so the click alone is not enough
    // to check anything.
    ASSERT_TRUE(settle([&] { return studio.startSection() == NativeStudioController::StartSection::templates; }));
    for (const StudioKind::Section section : {StudioKind::Section::presets, StudioKind::Section::interface,
                                              StudioKind::Section::games}) {
        NativeStudioFlow* grid = studio.grid(section);
        ASSERT_NE(grid, nullptr);
        // Asked relative to the templates page, so the answer depends on the grid's own hiding and
        // not on whether the page around it is shown.
        EXPECT_EQ(grid->isVisibleTo(studio.templatesPage()), section == StudioKind::Section::presets)
            << static_cast<int>(section);
    }
    // With no chips the loop below would pass without checking anything.
    ASSERT_FALSE(studio.chips().empty());
    for (const auto& chip : studio.chips()) {
        // Compares both ways: the presets chip must be selected and each other chip, "All" among
        // them, must not be.
        EXPECT_EQ(chip->selected(), chip->objectName() == QStringLiteral("studioChip-Motion presets"))
            << chip->objectName().toStdString();
    }
}

TEST_F(StudioSendWiring, premiereIsNeverOfferedAndTheExportMenuCarriesTheDrop) {
    editing();
    // A stored target that the menu does not offer. The drop must still go to After Effects and
    // keep its shortcut.
    model->setStateValue(StudioSessionSend::kSendTargetKey, "premiere");
    QMenu* menu = openSendMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(titles(*menu).contains(QStringLiteral("Drop to Premiere Pro")));
    EXPECT_EQ(menu->actions()[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Return")));
    NativeCommandMenu::dismissCurrent(false);
    test::runPostedEvents();

    NativeStudioPill* pill = page->editor().pill(StudioToolbarPill::exportSound);
    QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
    test::runPostedEvents();
    QMenu* exports = menuOf(StudioToolbarPill::exportSound, "studioExportMenu");
    ASSERT_NE(exports, nullptr);
    // The drop stands between two separators at index 4, with the same wording as in the send
    // menu.
    EXPECT_EQ(titles(*exports), (QStringList{QStringLiteral("Export This Sound…"), QStringLiteral("Export Variations…"),
                                            QStringLiteral("Export as Project…"), QStringLiteral("—"),
                                            QStringLiteral("Drop to After Effects"), QStringLiteral("—"),
                                            QStringLiteral("Add to Project")}));
    NativeCommandMenu::dismissCurrent(false);
    test::runPostedEvents();
}

TEST_F(StudioSendWiring, ctrlReturnSendsTheOpenSoundFromTheEditor) {
    editing();
    // Sent to the window and not to a pill or menu, so the shortcut has to work while no menu is
    // open.
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(settle([&] { return !record->sent.empty(); }));
    EXPECT_EQ(record->sent[0].first, "after-effects");
    // Sent again: the same file.
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(settle([&] { return record->sent.size() == 2; }));
    // The sound did not change between the sends, so the second one hands over the same path.
    EXPECT_EQ(record->sent[1].second, record->sent[0].second);
    // One entry for two sends: reusing a file must not add a second record of it.
    EXPECT_EQ(model->stateValue(kStudioSentFilesKey)->size(), 1u);
}

TEST_F(StudioSendWiring, theShortcutsPopoverListsTheRowsInOrderFromThePillAndTheKeys) {
    editing();
    NativeStudioPill* pill = page->editor().pill(StudioToolbarPill::shortcuts);
    ASSERT_NE(pill, nullptr);
    ASSERT_TRUE(pill->isEnabled());
    QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
    test::runPostedEvents();
    QWidget* popover = page->shortcutsPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_TRUE(popover->windowFlags().testFlag(Qt::Popup));
    const auto& rows = studioShortcutRows();
    ASSERT_EQ(rows.size(), 21u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Each label carries its row number in its name, so a missing or swapped row fails at its
        // own index.
        auto* key = popover->findChild<QLabel*>(QStringLiteral("studioShortcutKey-%1").arg(i));
        auto* text = popover->findChild<QLabel*>(QStringLiteral("studioShortcutText-%1").arg(i));
        ASSERT_TRUE(key && text) << i;
        EXPECT_EQ(key->text().toStdString(), rows[i].first);
        EXPECT_EQ(text->text().toStdString(), rows[i].second);
    }
    // The loop compares the labels with the table they are made from, so a wrong table would still
    // pass. These two fixed rows tie down its content.
    EXPECT_EQ(rows[4].first, "Ctrl+Return");
    EXPECT_EQ(rows.back(), (std::pair<std::string, std::string>{"Esc", "Stop"}));
    // Below the pill.
    EXPECT_GE(popover->geometry().top(), pill->mapToGlobal(QPoint(0, pill->height())).y());
    captureView(*popover);
    save(QStringLiteral("studio-shortcuts.png"));
    popover->close();
    test::runPostedEvents();
    // The page has to forget a closed popover, but only once the posted events have run; until
    // then the pointer may still be set.
    EXPECT_EQ(page->shortcutsPopover(), nullptr);

    // "?" and "/" open it too.
    for (const auto& [key, text] : {std::pair{Qt::Key_Question, QStringLiteral("?")}, std::pair{Qt::Key_Slash, QStringLiteral("/")}}) {
        // Focus goes to the canvas first, so the key is not taken as typing in a text field.
        page->canvas()->setFocus();
        QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Question ? Qt::ShiftModifier : Qt::NoModifier, text);
        EXPECT_TRUE(page->handleKeyDown(press));
        test::runPostedEvents();
        ASSERT_NE(page->shortcutsPopover(), nullptr);
        EXPECT_TRUE(page->shortcutsPopover()->isVisible());
        page->shortcutsPopover()->close();
        test::runPostedEvents();
    }
}

TEST_F(StudioSendWiring, theShortcutsPopoverLiesInsideTheWindowUnderItsPillAt1600By1000) {
    editing(1600, 1000);
    NativeStudioPill* pill = page->editor().pill(StudioToolbarPill::shortcuts);
    ASSERT_NE(pill, nullptr);
    QTest::mouseMove(pill, pill->rect().center());
    QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
    test::runPostedEvents();
    QWidget* popover = page->shortcutsPopover();
    ASSERT_NE(popover, nullptr);
    const QWidget& shown = *pill->window();
    // The popover is a window of its own, with its geometry in screen coordinates, so the window
    // and the pill are mapped to the screen before they are compared.
    const QRect windowFrame(shown.mapToGlobal(QPoint(0, 0)), shown.size());
    const QRect pillFrame(pill->mapToGlobal(QPoint(0, 0)), pill->size());
    EXPECT_TRUE(windowFrame.contains(popover->geometry()))
        << popover->geometry().x() << "," << popover->geometry().y() << " " << popover->width() << "×"
        << popover->height();
    // bottom() is the last row inside a QRect, so 1 leads to the first row below it and 4 is the
    // gap. A pill at 50 with a height of 24 has its bottom at 73 and the popover at 78.
    EXPECT_EQ(popover->geometry().top(), pillFrame.bottom() + 1 + 4) << "4 below its pill";
    // The popover may be moved left to stay inside the window, but its span must still include the
    // pill's left edge.
    EXPECT_TRUE(popover->geometry().left() <= pillFrame.left() && popover->geometry().right() >= pillFrame.left())
        << "reaching back to its pill";
    popover->close();
    test::runPostedEvents();
}

// The rule tries below the button, then above it, then settles for the bottom of the area;
// sideways it starts at the button's left edge and moves left as far as needed.
TEST(StudioPopoverFrame, belowItsButtonElseAboveAndAlwaysInsideTheArea) {
    const QRect area(0, 0, 1600, 1000);
    struct Case {
        const char* name;
        QSize size;
        QRect anchor;
        QRect frame;
    };
    // Room below: 50 + 24 + 4 = 78. Right edge: 1500 + 780 passes 1600, so left is 1600 - 780 =
    // 820. Bottom: 928 + 200 passes 1000, so top is 900 - 4 - 200 = 696. Neither way: 478 + 600 is
    // too low and 450 - 4 - 600 is negative, so top is 1000 - 600 = 400. Too large: 1600 - 1700
    // and 1000 - 1100 are negative, so both become 0 and the size is kept.
    const Case cases[] = {
        {"room below", {300, 200}, {100, 50, 40, 24}, {100, 78, 300, 200}},
        {"near the right edge: moved left", {780, 500}, {1500, 50, 40, 24}, {820, 78, 780, 500}},
        {"near the bottom: above", {300, 200}, {100, 900, 40, 24}, {100, 696, 300, 200}},
        {"no room either way: at the bottom", {300, 600}, {100, 450, 40, 24}, {100, 400, 300, 600}},
        {"larger than the area: its top left", {1700, 1100}, {100, 50, 40, 24}, {0, 0, 1700, 1100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(studioPopoverFrame(c.size, c.anchor, area), c.frame) << c.name;
    }
}

} // namespace
} // namespace zav::testing
