/*
 * Drives the real settings page inside the workspace window and checks that its controls reach the
 * model, the palette, the hot key and the companion windows. Each test starts from openSettings,
 * which opens the life and shows the page with all its sections built. The page's callbacks lead
 * to the WorkspaceLife, so one test destroys that and checks that the page still works alone.
 */
#include "QtTestSupport.h"
#include "ShellLifeFixture.h"
#include "ai/views/NativeConnectAISheet.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativePopup.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "pages/settings/NativeSettingsController.h"

#include <QApplication>
#include <QKeyEvent>

namespace zav {
namespace {

class SettingsWiring : public testing::ShellLifeFixture {
protected:
    void TearDown() override {
        // The palette mode is shared by the whole process, so a test that chose dark must not
        // leave it to the next one.
        NativePalette::setMode(NativePalette::Mode::system);
        ShellLifeFixture::TearDown();
    }

    NativeSettingsController& openSettings() {
        // Set before the life opens, because the cast below needs the real page.
        realSettingsPage = true;
        openLife();
        controller->showSettings();
        auto* page = dynamic_cast<NativeSettingsController*>(controller->page(QStringLiteral("settings")));
        EXPECT_NE(page, nullptr);
        // The whole page, as it is once the sections not shown first had their turns.
        page->ensureBuilt();
        return *page;
    }

    NativeButton& button(NativeSettingsController& page, const char* name) {
        // Searches by object name through all descendants of the page's view, so the button's
        // section need not be the one showing.
        auto* found = page.view().findChild<NativeButton*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
};

TEST_F(SettingsWiring, theSettingsControlsReachTheWindowAndItsCompanions) {
    NativeSettingsController& page = openSettings();
    EXPECT_EQ(controller->screen(), "settings");

    // Registers the hot key first, so the first click has something to release and the second has
    // to bring it back.
    life->background.registerQuickSearchHotKey();
    ASSERT_TRUE(shortcut.active());
    page.check("native:quick-search")->click();
    EXPECT_FALSE(shortcut.active());
    page.check("native:quick-search")->click();
    EXPECT_TRUE(shortcut.active());

    ASSERT_TRUE(button(page, "findDuplicates").isEnabled());
    button(page, "findDuplicates").click();
    EXPECT_EQ(duplicatesShown, 1);
    button(page, "gatherSounds").click();
    EXPECT_EQ(discoveryShown, 1);

    // Takes the position of the choice: 2 is dark and 0 follows the system.
    page.appearanceChosen(2);
    EXPECT_EQ(NativePalette::mode(), NativePalette::Mode::dark);
    page.appearanceChosen(0);
    EXPECT_EQ(NativePalette::mode(), NativePalette::Mode::system);

    ASSERT_TRUE(page.shortcutProblem);
    // The page gets its text from the companion, so both give the same problem.
    EXPECT_EQ(page.shortcutProblem(), life->background.quickSearchProblem());
}

TEST_F(SettingsWiring, theNewRowsActOrSayWhatIsMissing) {
    NativeSettingsController& page = openSettings();
    test::showActive(controller->window());
    test::runPostedEvents();

    // Your AI: the button opens the application's one connect sheet, and a second press opens no other.
    page.showSection("ai");
    ASSERT_TRUE(page.aiButton().isEnabled());
    page.aiButton().click();
    test::runPostedEvents();
    NativeConnectAISheet* sheet = NativeConnectAISheet::current();
    ASSERT_NE(sheet, nullptr);
    page.aiButton().click();
    // The same pointer after a second press shows that the open sheet was reused.
    EXPECT_EQ(NativeConnectAISheet::current(), sheet);
    sheet->closeSheet();
    test::runPostedEvents();
    EXPECT_EQ(NativeConnectAISheet::current(), nullptr);
    page.aiStylePopup().choose(2);
    // The popup works by position, but the model stores a name, so reordering the entries would
    // change what is saved.
    EXPECT_EQ(model->stateValue("native:studio-ai-style")->get<std::string>(), "floating");

    // The notification service of the composition answers, so notifications are allowed.
    page.refresh();
    EXPECT_EQ(page.notificationsButton().title(), QStringLiteral("Allowed"));

    // The preset reaches the window's hot key.
    page.showSection("panel");
    page.shortcutPresets().choose(2);
    EXPECT_EQ(model->stateValue("native:quick-search-shortcut")->get<std::string>(), "49:6144");

    // Storage over the model's own sent-audio folder.
    page.showSection("storage");
    auto* show = page.view().findChild<NativeButton*>(QStringLiteral("storageRemoveExpired"));
    ASSERT_NE(show, nullptr);
    show->click();
    // With nothing to remove, the button still answers with a status instead of staying silent.
    EXPECT_EQ(model->status(), "No CapCut copies are old enough to remove");

    // Whatever cannot act in this run says why.
    for (QWidget* control : page.view().findChildren<QWidget*>()) {
        // Covers every section, since the whole page was built. Only buttons and popups need a
        // tooltip with the reason; other disabled widgets are passed over.
        if (!control->isEnabled() && (qobject_cast<QAbstractButton*>(control) || qobject_cast<NativePopup*>(control))) {
            EXPECT_FALSE(control->toolTip().isEmpty())
                << control->objectName().toStdString() << " " << control->accessibleName().toStdString();
        }
    }
}

TEST_F(SettingsWiring, withoutTheCompanionsThePageCallsNothing) {
    NativeSettingsController& page = openSettings();
    // Destroys the companions while the window and page live on. The callbacks they had set must
    // be empty afterwards, or a click would call into a destroyed object.
    life.reset();
    EXPECT_FALSE(page.onStartOver);
    EXPECT_FALSE(page.onQuickSearchChange);
    page.check("native:quick-search")->click();
    // The choice is still saved, although no companion is there to act on it.
    EXPECT_EQ(model->stateValue("native:quick-search")->get<bool>(), false);
}

TEST_F(SettingsWiring, arrowKeysOnTheWindowMoveBetweenSections) {
    NativeSettingsController& page = openSettings();
    test::showActive(controller->window());
    test::runPostedEvents();
    // Puts the focus on the button of the current section, which is where the arrow key starts
    // from.
    page.highlightSection();
    ASSERT_EQ(QApplication::focusWidget(), page.sectionButton("general"));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // The key is handed straight to the controller with the focused widget, so the test does not
    // depend on how the desktop delivers key events.
    EXPECT_TRUE(controller->handleWorkspaceKey(down, QApplication::focusWidget()));
    EXPECT_EQ(page.section(), "panel");
}

} // namespace
} // namespace zav
