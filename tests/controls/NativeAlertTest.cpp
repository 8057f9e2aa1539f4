/*
 * Checks alerts from their data to the answer a caller gets, and the choice between an alert and a
 * notice when an error is reported. The first tests need no window: they cover the cancel index,
 * the conversion from an error, and the panel's size and place. The later ones call presentAlert,
 * presentError or promptForText, which return only after the dialog is answered, so the step that
 * answers it is queued with whileShown beforehand. Without a host window the alert is a modal
 * panel, otherwise a dialog inside the window. The last invoked control and the registered notice
 * targets are shared state, so they are cleared after use.
 */
#include "controls/dialogs/NativeAlert.h"
#include "controls/buttons/NativeButton.h"
#include "controls/dialogs/ErrorPresentation.h"
#include "controls/dialogs/NativeAlertPanel.h"
#include "controls/dialogs/NativeInlineDialog.h"

#include "MenuTestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace zav {
namespace {

// An empty list leaves the alert without buttons of its own, which is how the tests reach the
// default "OK".
NativeAlert withTitles(std::vector<QString> titles) {
    NativeAlert alert;
    alert.messageText = "Question";
    for (const QString& title : titles)
        alert.addButton(title);
    return alert;
}

TEST(NativeAlert, titlesCancelIndexAndEnabledButtons) {
    struct Case {
        std::vector<QString> titles;
        std::optional<int> explicitCancel;
        int cancel;
    };
    // An explicit index wins if it names a button. Otherwise the button titled "cancel" in any
    // letter case is taken, and failing that the last one. With two buttons, 7 and −1 are both out
    // of range, so the answer falls back to index 1; with no titles it is 0.
    for (const Case& c :
         {Case{{}, {}, 0}, Case{{"Delete", "cancel"}, {}, 1}, Case{{"Save", "Don't Save", "Later"}, {}, 2},
          Case{{"Cancel", "Delete"}, {}, 0}, Case{{"Keep", "Delete"}, 0, 0}, Case{{"Keep", "Delete"}, 7, 1},
          Case{{"Keep", "Delete"}, -1, 1}}) {
        NativeAlert alert = withTitles(c.titles);
        alert.explicitCancelIndex = c.explicitCancel;
        EXPECT_EQ(alert.cancelIndex(), c.cancel) << c.titles.size();
    }
    EXPECT_EQ(withTitles({}).buttonTitles(), std::vector<QString>{"OK"});
    EXPECT_TRUE(withTitles({}).isButtonEnabled(0));
    NativeAlert alert = withTitles({"One", "Two", "Three"});
    alert.buttons[1].enabled = false;
    EXPECT_TRUE(alert.isButtonEnabled(0));
    EXPECT_FALSE(alert.isButtonEnabled(1));
    // With three buttons, index 3 is past the end and counts as disabled.
    EXPECT_FALSE(alert.isButtonEnabled(3));
    // Responses are the button's index plus 1000, in the order the buttons were added.
    EXPECT_EQ(alertResponse(2), 1002);
    EXPECT_EQ(alertPanelTitle(false), "ZAV Vorlek");
    EXPECT_EQ(alertPanelTitle(true), "ZAV Vorlek A-251");
}

TEST(NativeAlert, fromErrorTakesTheMessageSuggestionAndRecoveryOptions) {
    // An error with neither a suggestion nor options gives an empty second text and no buttons, so
    // the default "OK" appears.
    const NativeAlert plain = NativeAlert::fromError(Failure("The folder is gone."));
    EXPECT_EQ(plain.messageText, "The folder is gone.");
    EXPECT_EQ(plain.informativeText, "");
    EXPECT_EQ(plain.buttonTitles(), std::vector<QString>{"OK"});
    const NativeAlert recovering = NativeAlert::fromError(
        Failure("The file is locked.", "Unlock it and try again.", {"Try Again", "Skip", "Cancel"}));
    EXPECT_EQ(recovering.informativeText, "Unlock it and try again.");
    EXPECT_EQ(recovering.buttonTitles(), (std::vector<QString>{"Try Again", "Skip", "Cancel"}));
    EXPECT_FALSE(recovering.anchored);
}

TEST(AlertPanelGeometry, widthHeightAndPlace) {
    // The width is the accessory's plus 80, kept between 440 and 860: 400 gives 480, 800 would
    // give 880 and is cut, and 100 would give 180 and is raised.
    EXPECT_DOUBLE_EQ(alertPanelWidth(std::nullopt), 440);
    EXPECT_DOUBLE_EQ(alertPanelWidth(400), 480);
    EXPECT_DOUBLE_EQ(alertPanelWidth(800), 860);
    EXPECT_DOUBLE_EQ(alertPanelWidth(100), 440);
    // 64 characters add 18, 200 add 54; never below 220 nor above the area − 80.
    EXPECT_DOUBLE_EQ(alertPanelHeight(std::nullopt, 64, 1000), 220);
    // An accessory of 100 gives 100 + 18 + 170 = 288 with the short text and 100 + 54 + 170 = 324
    // with the longer one.
    EXPECT_DOUBLE_EQ(alertPanelHeight(100, 64, 1000), 288);
    EXPECT_DOUBLE_EQ(alertPanelHeight(100, 200, 1000), 324);
    EXPECT_DOUBLE_EQ(alertPanelHeight(std::nullopt, 10000, 1000), 920);
    EXPECT_DOUBLE_EQ(alertPanelHeight(0, 0, 1000), 220);
    // Centred over the active window, kept 12 inside the area.
    EXPECT_EQ(alertPanelOrigin(QRectF(100, 100, 600, 400), {440, 220}, {0, 0, 1200, 800}), QPointF(180, 190));
    // Centring gives y = −300 + 200 − 110 = −210, which is raised to 12, while x stays at 180.
    // Without a window the panel is centred in the area: 600 − 220 = 380 and 400 − 110 = 290.
    EXPECT_EQ(alertPanelOrigin(QRectF(100, -300, 600, 400), {440, 220}, {0, 0, 1200, 800}), QPointF(180, 12));
    EXPECT_EQ(alertPanelOrigin(std::nullopt, {440, 220}, {0, 0, 1200, 800}), QPointF(380, 290));
}

// Shared by the tests that present a dialog. The window they use comes from the menu fixture, and
// a test without a host window simply leaves it hidden.
class AlertPresentationTest : public test::MenuTest {
protected:
    void TearDown() override {
        // The last invoked control outlives a test, and a later alert would pick its host window
        // from it.
        setLastInvokedControl(nullptr);
        MenuTest::TearDown();
    }

    // Runs `step` once the alert's loop spins.
    static void whileShown(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }

    // Looks through the top-level widgets, since the panel is created inside presentAlert and the
    // test holds no pointer to it. A panel that is merely hidden does not count, so null means
    // that none is on screen.
    static NativeAlertPanel* shownPanel() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<NativeAlertPanel*>(top); panel != nullptr && panel->isVisible())
                return panel;
        return nullptr;
    }
};

TEST_F(AlertPresentationTest, withoutAWindowTheAlertIsAModalPanel) {
    ASSERT_EQ(alertHostWindow(), nullptr);
    struct Case {
        std::vector<QString> titles;
        std::function<void(NativeAlertPanel&)> act;
        int response;
    };
    const auto key = [](Qt::Key k) { return [k](NativeAlertPanel& panel) { QTest::keyClick(&panel, k); }; };
    const auto close = [](NativeAlertPanel& panel) { panel.close(); };
    // Return presses the first button. Escape and closing the window both answer with the cancel
    // index: with "A", "B", "C" that is the last button, 2, so the response is 1002. With the
    // single "OK" all three ways give 1000.
    const std::vector<Case> cases{
        {{}, key(Qt::Key_Return), 1000},
        {{}, key(Qt::Key_Escape), 1000},
        {{}, close, 1000},
        {{"Delete", "cancel"}, key(Qt::Key_Escape), 1001},
        {{"Delete", "cancel"}, key(Qt::Key_Return), 1000},
        {{"A", "B", "C"}, key(Qt::Key_Escape), 1002},
        {{"A", "B", "C"}, close, 1002},
    };
    for (const Case& c : cases) {
        QString title;
        std::vector<QString> row;
        // Has to be queued before presentAlert is called, because that call blocks in its own
        // event loop. The step itself must end the alert, or the call would not return.
        whileShown([&] {
            NativeAlertPanel* panel = shownPanel();
            ASSERT_NE(panel, nullptr);
            title = panel->windowTitle();
            for (NativeButton* button : panel->rowOrder())
                row.push_back(button->title());
            c.act(*panel);
        });
        EXPECT_EQ(presentAlert(withTitles(c.titles)), c.response);
        EXPECT_EQ(title, "ZAV Vorlek");
        if (c.titles.size() == 3) {
            // The first button stands last in the row, yet the responses still follow the order in
            // which the titles were added.
            EXPECT_EQ(row, (std::vector<QString>{"B", "C", "A"}));
        }
        EXPECT_EQ(shownPanel(), nullptr);
    }
}

TEST_F(AlertPresentationTest, thePanelKeepsDisabledButtonsAndAnAccessoryCard) {
    NativeAlert alert = withTitles({"Import", "Skip", "Cancel"});
    alert.buttons[1].enabled = false;
    auto* accessory = new QWidget;
    // The width of 400 makes the panel 400 + 80 = 480 wide. The height of 0 tests that the
    // accessory is still given a minimum of at least 36.
    accessory->resize(400, 0);
    alert.accessory = accessory;
    NativeAlertPanel panel(alert);
    EXPECT_EQ(panel.width(), 480);
    EXPECT_TRUE(panel.buttons()[0]->isEnabled());
    EXPECT_FALSE(panel.buttons()[1]->isEnabled());
    EXPECT_TRUE(panel.buttons()[2]->isEnabled());
    EXPECT_GE(accessory->minimumHeight(), 36);
    EXPECT_EQ(panel.initialResponder(), panel.buttons()[0]);
    EXPECT_EQ(panel.buttons()[0]->treatment(), ButtonTreatment::brand);
    EXPECT_EQ(panel.buttons()[2]->treatment(), ButtonTreatment::quiet);
    // A button answers once.
    whileShown([&] {
        // The second click comes before the loop has ended. It must not replace the first answer,
        // so run returns 1002 and not 1000.
        panel.buttons()[2]->click();
        panel.buttons()[0]->click();
    });
    EXPECT_EQ(panel.run(), 1002);
}

TEST_F(AlertPresentationTest, anAlertOpensInTheWindowOfTheControlThatRaisedIt) {
    QWidget first;
    first.setGeometry(100, 100, 500, 400);
    auto* control = new NativeButton("Remove", std::nullopt, {}, &first);
    control->setGeometry(20, 20, 100, 32);
    first.show();
    window.show();
    test::showActive(window); // another window is active
    // Set by hand in place of a real click. The control's window is then preferred to the active
    // one.
    setLastInvokedControl(control);
    EXPECT_EQ(alertHostWindow(), &first);
    QWidget* host = nullptr;
    whileShown([&] {
        NativeInlineDialog* dialog = NativeInlineDialog::current();
        ASSERT_NE(dialog, nullptr);
        host = dialog->parentWindow();
        EXPECT_EQ(dialog->anchor(), control);
        // Takes a button index; presentAlert turns it into the response 1000.
        dialog->finish(0);
    });
    EXPECT_EQ(presentAlert(withTitles({"Remove", "Cancel"})), 1000);
    EXPECT_EQ(host, &first);

    // The control gone: the active window; a hidden control's window does not count either.
    delete control;
    test::showActive(window);
    // The deleted control must no longer be followed, so the choice falls to the active window.
    // With both windows hidden there is no host at all.
    EXPECT_EQ(alertHostWindow(), &window);
    first.hide();
    window.hide();
    EXPECT_EQ(alertHostWindow(), nullptr);
}

TEST_F(AlertPresentationTest, anOpenChoiceMenuClosesFirstAndGivesTheFocusBack) {
    auto* popup = new NativeButton("Pick", std::nullopt, {}, &window);
    popup->setGeometry(20, 20, 120, 32);
    test::showActive(window);
    NativeChoiceMenu::Options options;
    options.choices = {"One", "Two"};
    options.selection = [](int) {};
    // The menu has to be open before the alert is presented, otherwise its closing would prove
    // nothing.
    ASSERT_NE(NativeChoiceMenu::open(*popup, options), nullptr);
    ASSERT_NE(NativeChoiceMenu::current(), nullptr);
    bool menuOpen = true;
    QWidget* focusWhileShown = nullptr;
    whileShown([&] {
        menuOpen = NativeChoiceMenu::current() != nullptr;
        focusWhileShown = window.focusWidget();
        NativeInlineDialog::current()->finish(0);
    });
    presentAlert(withTitles({"OK"}));
    EXPECT_FALSE(menuOpen);
    EXPECT_NE(focusWhileShown, nullptr);
    // The button that opened the menu has the focus again, not the menu or a widget of the
    // finished dialog.
    EXPECT_EQ(window.focusWidget(), popup);
}

// ---- Error presentation and the text prompt -----------------------------------------------------

class Workspace final : public ErrorNoticeTarget {
public:
    // The target registers itself by reference, so it has to unregister before it goes. The
    // destructor body does that while the window and the notices, which are members, still exist.
    explicit Workspace(QRect frame) {
        window.setGeometry(frame);
        registerErrorNoticeTarget(*this);
    }
    ~Workspace() override { unregisterErrorNoticeTarget(*this); }
    QWidget* noticeWindow() const override { return const_cast<QWidget*>(&window); }
    void postErrorNotice(const QString& text) override { notices.push_back(text); }

    QWidget window;
    std::vector<QString> notices;
};

TEST_F(AlertPresentationTest, anErrorBecomesANoticeInTheActiveWorkspaceWindow) {
    Workspace one({100, 100, 400, 300});
    Workspace two({600, 100, 400, 300});
    one.window.show();
    test::showActive(two.window);
    presentError(Failure("The sound could not be copied.", "Free some space and try again."));
    EXPECT_TRUE(one.notices.empty());
    // The message and the suggestion are joined with a space, and the active workspace receives
    // them even though the other one was registered first.
    EXPECT_EQ(two.notices,
              std::vector<QString>{"The sound could not be copied. Free some space and try again."});

    // The active window is no workspace (a settings window): the first shown workspace window.
    test::showActive(window);
    presentError(Failure("Nothing to export."));
    EXPECT_EQ(one.notices, std::vector<QString>{"Nothing to export."});

    // Every workspace window minimised, or none shown: an alert instead.
    one.window.showMinimized();
    two.window.hide();
    // A minimised window and a hidden one are both passed over, and the null result is what leads
    // to an alert. No alert is presented here, so nothing blocks.
    EXPECT_EQ(errorNoticeTargetFor(Failure("x")), nullptr);
    // A suggestion of nothing but spaces is left out, together with the space that would join it.
    EXPECT_EQ(errorNoticeText(Failure("Only this.", "  ")), "Only this.");
}

TEST_F(AlertPresentationTest, anErrorWithRecoveryOptionsIsAnAlertWithThoseButtons) {
    Workspace one({100, 100, 400, 300});
    test::showActive(one.window);
    std::vector<QString> titles;
    whileShown([&] {
        NativeInlineDialog* dialog = NativeInlineDialog::current();
        ASSERT_NE(dialog, nullptr);
        for (NativeButton* button : dialog->actions())
            titles.push_back(button->title());
        dialog->actions()[0]->click();
    });
    // Recovery options need an answer, so the error becomes an alert although an active workspace
    // could have taken a notice.
    presentError(Failure("The library is locked.", "Another copy is open.", {"Try Again", "Quit"}));
    EXPECT_EQ(titles, (std::vector<QString>{"Try Again", "Quit"}));
    EXPECT_TRUE(one.notices.empty());
}

TEST_F(AlertPresentationTest, promptForTextAnswersTheTrimmedTextOrNothing) {
    test::showActive(window);
    struct Case {
        QString typed;
        Qt::Key key;
        std::optional<QString> answer;
    };
    for (const Case& c :
         {Case{"  Kicks \t", Qt::Key_Return, QString("Kicks")}, Case{"   ", Qt::Key_Return, QString("")},
          Case{"Kicks", Qt::Key_Escape, std::nullopt}}) {
        QString initial;
        bool focused = false;
        QSize fieldSize;
        whileShown([&] {
            NativeInlineDialog* dialog = NativeInlineDialog::current();
            ASSERT_NE(dialog, nullptr);
            // The field is found through the window's focus, which also proves that the prompt put
            // the focus there.
            auto* field = qobject_cast<QLineEdit*>(window.focusWidget());
            ASSERT_NE(field, nullptr);
            focused = true;
            initial = field->text();
            fieldSize = field->size();
            // The added line break has to be trimmed too: "  Kicks \t" and the break answer
            // "Kicks". Blank text answers an empty string, which is a confirmed answer; Escape
            // answers nullopt, which is none.
            field->setText(c.typed + "\n");
            QTest::keyClick(field, c.key);
        });
        EXPECT_EQ(promptForText("How many variations?", "5", "From 2 to 10. Each one is a little different."),
                  c.answer);
        // Set only after both assertions in the step have passed, so this fails if the field was
        // not reached.
        EXPECT_TRUE(focused);
        EXPECT_EQ(initial, "5");
        EXPECT_EQ(fieldSize.height(), 24);
    }
}

} // namespace
} // namespace zav
