/*
 * Drives the automation permission logic and its setup control against a fake desktop, then the
 * permission row as a real widget. The fake keeps a request's callback until the test calls
 * answer(), so the state between asking and being answered can be inspected. The codes for the
 * running targets are folded into one Status, which the control turns into a button or a mark and
 * reports through onNote. Changing the fake's fields moves nothing by itself: a test calls
 * refreshStatus() or answer() before the control can show the change.
 */
#include "pages/settings/NativeAutomation.h"
#include "pages/settings/NativeSetupAutomationControl.h"
#include "pages/settings/NativeSetupPermissionRow.h"

#include "QtTestSupport.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeSwitch.h"
#include "controls/motion/LayoutMorph.h"
#include "controls/text/NativeLabel.h"
#include "design/SystemAccessibility.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

namespace zav {
namespace {

namespace automation = NativeAutomation;
using automation::Status;

// The desktop as the test sets it: running programs, one code per target, a request the test answers.
class FakeAutomationBackend final : public automation::Backend {
public:
    // An entry may be nullopt; runningTargets has to pass over it.
    std::vector<std::optional<std::string>> running;
    std::map<std::string, int> codes;
    // Read by answer() alone, so a test can make the reply to a request differ from what a plain
    // check in codes reports.
    std::map<std::string, int> afterAsking;
    std::vector<std::string> checked;
    std::vector<std::string> opened;
    // Holds a callback only between requestPermission and answer(); a second request before the
    // answer replaces the first.
    std::function<void(std::vector<int>)> pending;
    std::vector<std::string> asked;

    std::vector<std::optional<std::string>> runningApplications() override { return running; }
    int permissionCode(const std::string& target) override {
        checked.push_back(target);
        // A target without an entry reports -600, a code that decides nothing, so forgetting one
        // yields notRunning and not a refusal.
        return codes.count(target) ? codes.at(target) : -600;
    }
    void requestPermission(std::vector<std::string> targets, std::function<void(std::vector<int>)> done) override {
        asked = std::move(targets);
        pending = std::move(done);
    }
    bool openSettingsLink(const std::string& link) override {
        opened.push_back(link);
        return true;
    }
    std::optional<std::string> unavailableReason() const override { return std::nullopt; }

    // Answers the pending request with the codes after asking.
    void answer() {
        // Results follow the order of the asked targets. Asked for kPremiere and kAfterEffects
        // with only {kPremiere, 0} in afterAsking, the callback gets {0, -600}.
        std::vector<int> result;
        for (const std::string& target : asked) {
            result.push_back(afterAsking.count(target) ? afterAsking.at(target) : -600);
        }
        // Moved out and cleared before the call, so a callback that asks again can store its new
        // request without having it wiped here. There must be a pending request: calling an empty
        // std::function throws.
        auto done = std::move(pending);
        pending = nullptr;
        done(result);
    }
};

constexpr const char* kPremiere = "com.adobe.PremierePro.24";
constexpr const char* kAfterEffects = "com.adobe.AfterEffects";

// The strongest code wins wherever it stands in the list: 0 first, then -1744, then -1743. {-1744,
// 0, -1743} is allowed because of its middle entry, while {-1743, -600} stays denied because -600
// adds nothing. An empty list counts as notRunning.
TEST(NativeAutomation, allowedBeatsNotAskedWhichBeatsDeniedAndOtherCodesDecideNothing) {
    struct Case {
        std::vector<int> codes;
        Status expected;
    };
    const Case cases[] = {
        {{}, Status::notRunning},
        {{0}, Status::allowed},
        {{-1743, 0}, Status::allowed},
        {{-1743, -1744}, Status::notAsked},
        {{-1744, -1743}, Status::notAsked},
        {{-1743}, Status::denied},
        {{-1743, -600}, Status::denied},
        {{-600, -50, 1, -1745}, Status::notRunning},
        {{-1744, 0, -1743}, Status::allowed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(automation::statusFromResults(c.codes), c.expected) << c.codes.size();
    }
}

TEST(NativeAutomation, aPrefixMustBeginTheIdentifierAndEachTargetCountsOnce) {
    EXPECT_TRUE(automation::isTarget("com.adobe.PremierePro"));
    EXPECT_TRUE(automation::isTarget("com.adobe.PremierePro.24"));
    EXPECT_TRUE(automation::isTarget("com.adobe.AfterEffects"));
    // The known prefix is in here, but not at the start, so a plain substring search would wrongly
    // accept it.
    EXPECT_FALSE(automation::isTarget("org.example.com.adobe.PremierePro"));
    // The comparison is case-sensitive.
    EXPECT_FALSE(automation::isTarget("com.adobe.premierepro"));
    EXPECT_FALSE(automation::isTarget(""));
    FakeAutomationBackend backend;
    // Six entries leave two targets: the nullopt, the unrelated program and the one with "x." in
    // front drop out, and the second kAfterEffects is a duplicate. The result keeps the order of
    // first appearance, so kAfterEffects comes before kPremiere.
    backend.running = {std::nullopt, "org.gnome.Nautilus", kAfterEffects, "x.com.adobe.AfterEffects", kPremiere,
                       kAfterEffects};
    EXPECT_EQ(automation::runningTargets(backend), (std::vector<std::string>{kAfterEffects, kPremiere}));
    backend.codes = {{kPremiere, 0}, {kAfterEffects, -1743}};
    EXPECT_EQ(automation::currentStatus(backend), Status::allowed);
}

TEST(NativeAutomation, linuxHasNoEditorToAutomate) {
    const auto backend = automation::linuxBackend();
    EXPECT_EQ(automation::currentStatus(*backend), Status::notRunning);
    // Starts empty to tell "never called back" from a real status. The check follows with no event
    // loop in between, so the callback has to run before request() returns.
    std::optional<Status> requested;
    automation::request(*backend, [&](Status status) { requested = status; });
    EXPECT_EQ(requested, Status::notRunning);
    EXPECT_FALSE(automation::openPrivacySettings(*backend, automation::kAutomationAnchor));
    EXPECT_TRUE(backend->unavailableReason());
    // The control says why it cannot act.
    NativeSetupAutomationControl control(backend);
    EXPECT_FALSE(control.button().isEnabled());
    EXPECT_EQ(control.button().toolTip().toStdString(), *backend->unavailableReason());
    EXPECT_EQ(control.status(), Status::notRunning);
}

// The control is declared last and therefore destroyed first, while the notes its callback writes
// to still exist. The callback captures this, so a case must stay where it was made.
struct ControlCase {
    std::shared_ptr<FakeAutomationBackend> backend = std::make_shared<FakeAutomationBackend>();
    std::vector<std::string> notes;
    std::unique_ptr<NativeSetupAutomationControl> control;

    // Set the backend's fields before calling this if the control should start from them. onNote
    // is attached after construction, so the starting status leaves no entry in notes. A second
    // call destroys the previous control.
    NativeSetupAutomationControl& make() {
        control = std::make_unique<NativeSetupAutomationControl>(backend);
        control->onNote = [this](const std::string& note) { notes.push_back(note); };
        return *control;
    }
};

TEST(NativeSetupAutomationControl, eachStatusHasItsLookAndItsStep) {
    ControlCase c;
    // No editor: "Allow…", and Allow only explains.
    NativeSetupAutomationControl& control = c.make();
    EXPECT_EQ(control.status(), Status::notRunning);
    EXPECT_FALSE(control.button().isHidden());
    EXPECT_TRUE(control.allowedLabel().isHidden());
    EXPECT_EQ(control.button().title(), "Allow…");
    EXPECT_EQ(control.button().objectName(), "setupAutomationButton");
    control.button().click();
    EXPECT_EQ(c.notes, std::vector<std::string>{std::string(automation::kOpenEditorNote)});
    EXPECT_TRUE(c.backend->asked.empty());

    // Refused: "Open Settings…" opens the privacy page.
    c.backend->running = {kPremiere};
    c.backend->codes = {{kPremiere, -1743}};
    // The control does not watch the backend; this call makes it read the new codes.
    control.refreshStatus();
    EXPECT_EQ(control.status(), Status::denied);
    EXPECT_EQ(control.button().title(), "Open Settings…");
    // Looks at the last note because the one from the first click is still in the list.
    EXPECT_EQ(c.notes.back(), automation::note(Status::denied));
    control.button().click();
    EXPECT_EQ(c.backend->opened,
              std::vector<std::string>{"x-apple.systempreferences:com.apple.preference.security?Privacy_Automation"});

    // Allowed: the mark instead of the button; activating does nothing.
    c.backend->codes = {{kPremiere, 0}};
    control.refreshStatus();
    EXPECT_TRUE(control.button().isHidden());
    EXPECT_FALSE(control.allowedLabel().isHidden());
    EXPECT_EQ(control.allowedLabel().text(), "Allowed");
    // Counted after the refresh, whose change to allowed may itself add a note; only what
    // activate() adds matters here.
    const std::size_t notes = c.notes.size();
    // Called directly, since the button that normally leads here is hidden.
    control.activate();
    EXPECT_EQ(c.notes.size(), notes);
    EXPECT_EQ(c.backend->opened.size(), 1u);
}

TEST(NativeSetupAutomationControl, aPendingRequestDisablesTheButtonAndRefreshesWaitForIt) {
    ControlCase c;
    c.backend->running = {kPremiere, kAfterEffects};
    // One target not yet asked and one refused: -1744 outranks -1743, so the control still offers
    // to ask.
    c.backend->codes = {{kPremiere, -1744}, {kAfterEffects, -1743}};
    NativeSetupAutomationControl& control = c.make();
    EXPECT_EQ(control.status(), Status::notAsked);
    EXPECT_EQ(control.button().title(), "Allow…");
    control.button().click();
    EXPECT_TRUE(control.isAsking());
    EXPECT_FALSE(control.button().isEnabled());
    // The request covers both running targets, the refused one too, in the order they run.
    EXPECT_EQ(c.backend->asked, (std::vector<std::string>{kPremiere, kAfterEffects}));
    // Meanwhile the status changed outside; a refresh changes nothing while asking.
    c.backend->codes = {{kPremiere, 0}};
    // The codes now hold a plain 0, so a refresh that read them would switch to allowed and send a
    // note ahead of the answer.
    control.refreshStatus();
    EXPECT_EQ(control.status(), Status::notAsked);
    EXPECT_TRUE(c.notes.empty());
    // The answer: the new status shows and its note is sent once.
    c.backend->afterAsking = {{kPremiere, 0}};
    c.backend->answer();
    EXPECT_FALSE(control.isAsking());
    EXPECT_TRUE(control.button().isEnabled());
    EXPECT_EQ(control.status(), Status::allowed);
    EXPECT_EQ(c.notes, std::vector<std::string>{std::string(automation::note(Status::allowed))});
    // The codes also say 0 for kPremiere, so this reads allowed again, and an equal status sends
    // nothing.
    control.refreshStatus(); // unchanged: no second note
    EXPECT_EQ(c.notes.size(), 1u);
}

TEST(NativeSetupAutomationControl, anAnswerAfterTheControlIsGoneIsDropped) {
    ControlCase c;
    c.backend->running = {kPremiere};
    c.backend->codes = {{kPremiere, -1744}};
    c.make().button().click();
    // An ASSERT, because answer() would otherwise call an empty function.
    ASSERT_TRUE(c.backend->pending);
    // The backend is shared with the case, so it survives the control and still holds the
    // callback.
    c.control.reset();
    c.backend->afterAsking = {{kPremiere, 0}};
    c.backend->answer(); // must not touch the deleted control
    EXPECT_TRUE(c.notes.empty());
}

TEST(NativeSetupPermissionRow, theWhyDisclosureFlipsItsChevronAndValue) {
    // This setting is shared by the whole process, so the test puts it back at the end.
    SystemAccessibility::shared().setReduceMotion(true);
    // Not deleted here: the row becomes its parent, and a Qt parent deletes its children.
    auto* accessory = new NativeSwitch(true);
    NativeSetupPermissionRow row(QStringLiteral("clock"), QStringLiteral("Keep Quick search ready"),
                                 QStringLiteral("Closing the window keeps a tray icon."),
                                 QStringLiteral("This also opens the app at login."), accessory);
    row.resize(520, row.heightForWidth(520));
    EXPECT_EQ(accessory->parentWidget(), &row);
    EXPECT_EQ(accessory->accessibleName(), "Keep Quick search ready");
    NativeSetupWhyButton& why = row.whyButton();
    // Qt owns this interface, so it is not deleted. It is asked again after each click to see the
    // current value.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&why);
    EXPECT_EQ(access->text(QAccessible::Name), "Why it’s needed");
    EXPECT_EQ(access->text(QAccessible::Value), "Hidden");
    EXPECT_EQ(why.chevronSymbol(), "chevron.right");
    // isHidden() reads the label's own flag. isVisible() would be false throughout, because this
    // row is never put on screen.
    EXPECT_TRUE(row.whyLabel().isHidden());
    // Kept as the reference: opening must exceed this height and closing must return to exactly
    // it.
    const int closed = row.heightForWidth(520);
    why.click();
    EXPECT_FALSE(row.whyLabel().isHidden());
    EXPECT_EQ(why.chevronSymbol(), "chevron.down");
    EXPECT_EQ(access->text(QAccessible::Value), "Shown");
    EXPECT_GT(row.heightForWidth(520), closed);
    why.click();
    EXPECT_TRUE(row.whyLabel().isHidden());
    EXPECT_EQ(why.chevronSymbol(), "chevron.right");
    EXPECT_EQ(access->text(QAccessible::Value), "Hidden");
    EXPECT_EQ(row.heightForWidth(520), closed);
    SystemAccessibility::shared().setReduceMotion(false);
}

TEST(NativeSetupPermissionRow, onScreenTheWindowsLayoutMovesOverAFifthOfASecond) {
    SystemAccessibility::shared().setReduceMotion(false);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* row = new NativeSetupPermissionRow(QStringLiteral("clock"), QStringLiteral("Keep Quick search ready"),
                                             QStringLiteral("Body."), QStringLiteral("Explanation."),
                                             new NativeSwitch(false));
    auto* below = new QWidget;
    // A fixed height here and the stretch underneath leave the row's growth as what pushes this
    // widget down.
    below->setFixedHeight(40);
    layout->addWidget(row);
    layout->addWidget(below);
    layout->addStretch(1);
    window.resize(520, 300);
    test::showActive(window);
    const int before = below->y();
    row->toggleWhy();
    // The end state is there at once; the view below is drawn moving from its old place.
    EXPECT_FALSE(row->whyLabel().isHidden());
    // Read without letting time pass, so the layout itself must already be final while the morph
    // only affects the drawing.
    EXPECT_GT(below->y(), before);
    EXPECT_TRUE(hasLayoutMorph(*below));
    // 250 ms is just past the 200 ms the movement lasts, so the morph must have removed itself.
    test::advanceAnimations(250);
    EXPECT_FALSE(hasLayoutMorph(*below));
}

TEST(NativeSetupPermissionRow, theRowPlacesIconColumnAndAccessoryByItsInsets) {
    auto* accessory = new NativeSwitch(false);
    NativeSetupPermissionRow row(QStringLiteral("clock"), QStringLiteral("Keep Quick search ready"),
                                 QStringLiteral("A body that is long enough to wrap onto a second line in a narrow "
                                                "row of the setup page."),
                                 QStringLiteral("Why."), accessory);
    // The height depends on how the body wraps at this width, so it is computed for the same 480.
    row.resize(480, row.heightForWidth(480));
    test::showActive(row);
    EXPECT_EQ(row.icon().geometry(), QRect(16, 17, 18, 18));
    EXPECT_EQ(row.titleLabel().x(), 46);
    EXPECT_EQ(row.titleLabel().y(), 16);
    // QRect::right() is the last pixel inside, hence the + 1. The text column ends at 332, well
    // short of the accessory's left edge at 426.
    EXPECT_EQ(row.body().geometry().right() + 1, 480 - 148);
    EXPECT_EQ(accessory->geometry(), QRect(480 - 16 - 38, 14, 38, 22));
    // With the explanation closed, the why button is the lowest item, and 16 pixels of padding
    // follow it.
    EXPECT_EQ(row.height(), row.whyButton().geometry().bottom() + 1 + 16);
}

} // namespace
} // namespace zav
