#include "ShellLifeFixture.h"
#include "controls/NativeButton.h"
#include "controls/NativeCheck.h"
#include "design/NativePalette.h"
#include "pages/settings/NativeSettingsController.h"
#include "QtTestSupport.h"

#include <QApplication>
#include <QKeyEvent>

namespace zav {
namespace {

class SettingsWiring : public testing::ShellLifeFixture {
protected:
    void TearDown() override {
        NativePalette::setMode(NativePalette::Mode::system);
        ShellLifeFixture::TearDown();
    }

    NativeSettingsController& openSettings() {
        realSettingsPage = true;
        openLife();
        controller->showSettings();
        auto* page = dynamic_cast<NativeSettingsController*>(controller->page(QStringLiteral("settings")));
        EXPECT_NE(page, nullptr);
        return *page;
    }

    NativeButton& button(NativeSettingsController& page, const char* name) {
        auto* found = page.view().findChild<NativeButton*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
};

TEST_F(SettingsWiring, theSettingsControlsReachTheWindowAndItsCompanions) {
    NativeSettingsController& page = openSettings();
    EXPECT_EQ(controller->screen(), "settings");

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

    page.appearanceChosen(2);
    EXPECT_EQ(NativePalette::mode(), NativePalette::Mode::dark);
    page.appearanceChosen(0);
    EXPECT_EQ(NativePalette::mode(), NativePalette::Mode::system);

    ASSERT_TRUE(page.shortcutProblem);
    EXPECT_EQ(page.shortcutProblem(), life->background.quickSearchProblem());
}

TEST_F(SettingsWiring, withoutTheCompanionsThePageCallsNothing) {
    NativeSettingsController& page = openSettings();
    life.reset();
    EXPECT_FALSE(page.onStartOver);
    EXPECT_FALSE(page.onQuickSearchChange);
    page.check("native:quick-search")->click();
    EXPECT_EQ(model->stateValue("native:quick-search")->get<bool>(), false);
}

TEST_F(SettingsWiring, arrowKeysOnTheWindowMoveBetweenSections) {
    NativeSettingsController& page = openSettings();
    test::showActive(controller->window());
    test::runPostedEvents();
    page.highlightSection();
    ASSERT_EQ(QApplication::focusWidget(), page.sectionButton("general"));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    EXPECT_TRUE(controller->handleWorkspaceKey(down, QApplication::focusWidget()));
    EXPECT_EQ(page.section(), "panel");
}

} // namespace
} // namespace zav
