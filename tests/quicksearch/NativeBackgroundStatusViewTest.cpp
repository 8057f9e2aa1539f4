/*
 * Drives the background status row with an open model and a fake login item. The tests set the
 * stored keep-running state and the status the fake reports, refresh the row, then read back its
 * status and which parts are visible. Clicks on the action travel the other way, into the fake's
 * list of changes, the error list or the settings callback. The row re-reads the login item on
 * refresh(), after a successful click and when the application becomes active, so a changed login
 * item goes unnoticed until then.
 */
#include "quicksearch/NativeBackgroundStatusView.h"
#include "BackgroundFakes.h"
#include "QtTestSupport.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeInformationBadge.h"
#include "model/ModelFixture.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace zav {
namespace {

using NativeBackgroundPolicy::Status;
using testing::FakeLoginItem;

class StatusRowFixture : public testing::ModelFixture {
protected:
    void SetUp() override {
        open();
        auto* layout = new QVBoxLayout(&window);
        row = new NativeBackgroundStatusView(*model, login);
        row->presentError = [this](const Failure& failure) { errors.push_back(failure.message()); };
        // Adding the row to the window's layout makes it a child of the window, which deletes it;
        // the fixture's pointer does not own it.
        layout->addWidget(row);
        window.resize(420, 60);
    }

    // Consent is stored as 1 for either argument, so after backgroundMode(false) the row is off
    // because of keep-running alone.
    void backgroundMode(bool on) {
        model->setStateValue("native:background-consent", 1);
        model->setStateValue("native:keep-running", on);
    }

    // Declared before the window and so destroyed after it: the row refers to this object for as
    // long as it lives, and it dies with the window.
    FakeLoginItem login;
    QWidget window;
    NativeBackgroundStatusView* row = nullptr;
    std::vector<std::string> errors;
};

TEST_F(StatusRowFixture, theRowShowsOnePartPerStatusAndHidesWhenOff) {
    // A child's isVisible() is true only while its ancestors are shown too, so the window must be
    // shown before the checks.
    window.show();
    EXPECT_EQ(row->objectName(), QStringLiteral("backgroundStatus"));
    EXPECT_EQ(row->action().objectName(), QStringLiteral("backgroundStatusAction"));
    EXPECT_EQ(row->status(), Status::off);
    EXPECT_FALSE(row->isVisible());

    backgroundMode(true);
    login.reported = LoginItem::Status::enabled;
    row->refresh();
    EXPECT_EQ(row->status(), Status::ready);
    EXPECT_TRUE(row->isVisible());
    EXPECT_TRUE(row->readyBadge().isVisible());
    EXPECT_EQ(row->readyBadge().text(), QStringLiteral("Ready · opens at login"));
    EXPECT_FALSE(row->warning().isVisible());
    EXPECT_FALSE(row->warningIcon().isVisible());
    EXPECT_FALSE(row->action().isVisible());

    login.reported = LoginItem::Status::notRegistered;
    row->refresh();
    EXPECT_EQ(row->status(), Status::notAtLogin);
    EXPECT_FALSE(row->readyBadge().isVisible());
    EXPECT_TRUE(row->warning().isVisible());
    EXPECT_TRUE(row->warningIcon().isVisible());
    EXPECT_EQ(row->warning().text(), QStringLiteral("Not opening at login"));
    EXPECT_EQ(row->action().title(), QStringLiteral("Open at Login"));
    EXPECT_EQ(row->action().toolTip(), QStringLiteral("Add ZAV Vorlek to your startup applications again"));

    login.reported = LoginItem::Status::requiresApproval;
    row->refresh();
    EXPECT_EQ(row->status(), Status::needsApproval);
    EXPECT_TRUE(row->action().isVisible());
    EXPECT_EQ(row->action().toolTip(), QStringLiteral("Settings ▸ Startup Applications"));

    backgroundMode(false);
    row->refresh();
    EXPECT_EQ(row->status(), Status::off);
    EXPECT_FALSE(row->isVisible());
}

TEST_F(StatusRowFixture, theActionTurnsOpeningAtLoginOnAndShowsAFailure) {
    window.show();
    backgroundMode(true);
    row->refresh();
    ASSERT_EQ(row->status(), Status::notAtLogin);
    row->action().click();
    EXPECT_EQ(login.changes, std::vector<bool>{true});
    // There is no refresh() between the click and this check: the row has to re-read the login
    // item itself.
    EXPECT_EQ(row->status(), Status::ready);
    EXPECT_TRUE(errors.empty());

    // The successful click left the row ready, so the fake is set back before the failing attempt.
    login.reported = LoginItem::Status::notRegistered;
    login.failure = Failure("Could not turn on opening at login. Check your autostart folder: /x");
    row->refresh();
    row->action().click();
    EXPECT_EQ(errors, std::vector<std::string>{
                          "Could not turn on opening at login. Check your autostart folder: /x"});
    EXPECT_EQ(row->status(), Status::notAtLogin);

    // Asking for approval opens the desktop's settings where it has them.
    int settingsOpened = 0;
    row->openLoginSettings = [&] { ++settingsOpened; };
    login.reported = LoginItem::Status::requiresApproval;
    row->refresh();
    row->action().click();
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(StatusRowFixture, comingBackToTheApplicationRefreshesTheRow) {
    window.show();
    backgroundMode(true);
    login.reported = LoginItem::Status::enabled;
    row->refresh();
    ASSERT_EQ(row->status(), Status::ready);
    // The person removed the item elsewhere, then returns.
    login.reported = LoginItem::Status::notRegistered;
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    // Leaving the application does not refresh: the login item has already changed, yet the row
    // still shows the old status.
    EXPECT_EQ(row->status(), Status::ready);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    // Delivers posted events first, so the check also holds when the refresh is queued.
    test::runPostedEvents();
    EXPECT_EQ(row->status(), Status::notAtLogin);
    EXPECT_EQ(row->warning().text(), QStringLiteral("Not opening at login"));
}

} // namespace
} // namespace zav
