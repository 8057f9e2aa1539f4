/*
 * Checks where the FX panel is placed, how it opens and closes, and what its controls show. The
 * placement test calls fxPanelOrigin with plain rectangles, while the fixture tests drive real
 * widgets: show() asks NativeFXController for a panel, settle() drains the work this queues, and
 * only() fetches the controller to inspect. Stored settings go into the fake model before the
 * panel opens. The list of open controllers is static and outlives a single test, so the fixture
 * closes whatever is left.
 */
#include "player/views/NativeFXPanel.h"

#include "QtTestSupport.h"
#include "SoundFXTestSupport.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativePopup.h"
#include "controls/buttons/NativeSlider.h"
#include "controls/text/NativeLabel.h"
#include "controls/waveform/NativeWaveformView.h"
#include "design/NativePalette.h"
#include "platform/ManualMainQueue.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace zav {
namespace {

using Control = NativeFXController::Control;
using fx_test::FakeSoundFXModel;
using fx_test::sound;

// ---- Placement ---------------------------------------------------------------------------------------

TEST(FXPanelPlacementTest, ThePanelSitsAboveTheAnchorWhenThereIsRoomElseBelowInsideTheWindow) {
    const QRectF window(100, 100, 1000, 700); // inset by 8: 108 … 1092 across, 108 … 792 down
    const QSizeF panel(728, 400);
    struct Case {
        const char* name;
        QRectF anchor;
        QPointF origin;
    };
    // Room above is measured to the inset top edge, 108. An anchor at 700 gives 700 - 8 - 400 =
    // 292, which fits; one at 450 gives 42, which does not. Below that second anchor the panel
    // would run from 486 to 886, past 792, so it moves up to 392.
    const Case cases[] = {
        // Anchor low in the window: the panel's bottom 8 above the anchor's top, centred on it.
        {"above", QRectF(580, 700, 40, 28), QPointF(600 - 364, 700 - 8 - 400)},
        // Anchor near the top: no room above, so 8 below the anchor.
        {"below", QRectF(580, 150, 40, 28), QPointF(236, 178 + 8)},
        // Below, but the window's bottom stops it.
        {"held by the bottom", QRectF(580, 450, 40, 28), QPointF(236, 792 - 400)},
        // Near the left and right edges: kept inside the inset frame.
        {"left edge", QRectF(110, 700, 40, 28), QPointF(108, 292)},
        {"right edge", QRectF(1060, 700, 40, 28), QPointF(1092 - 728, 292)},
    };
    // Across, the panel is centred on the anchor first and limited afterwards: the right edge case
    // starts from 1080 - 364 = 716 and is cut to 364, the left edge case starts from 130 - 364 =
    // -234 and is raised to 108.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF origin = fxPanelOrigin(c.anchor, window, panel);
        EXPECT_DOUBLE_EQ(origin.x(), c.origin.x());
        EXPECT_DOUBLE_EQ(origin.y(), c.origin.y());
    }
    // A window narrower than the panel: its left inset edge.
    EXPECT_DOUBLE_EQ(fxPanelOrigin(QRectF(300, 500, 40, 28), QRectF(100, 100, 500, 700), panel).x(), 108);
}

// ---- The panel ---------------------------------------------------------------------------------------

class NativeFXPanelTest : public ::testing::Test {
protected:
    // The window is shown before a test opens a panel, so the anchor already has its geometry. The
    // stretch pushes the anchor to the bottom, which leaves bare window near (20, 20) for the test
    // that clicks outside.
    NativeFXPanelTest() {
        model_->storedPeaks["a"] = fx_test::peaksOf(2.0);
        model_->storedPeaks["b"] = fx_test::peaksOf(1.0);
        window_.resize(1100, 760);
        window_.move(40, 40);
        auto* layout = new QVBoxLayout(&window_);
        layout->addStretch(1);
        anchor_ = new NativeButton(QStringLiteral("FX"));
        anchor_->setFixedSize(48, 28);
        layout->addWidget(anchor_, 0, Qt::AlignHCenter);
        test::showActive(window_);
    }
    // Runs while the members still exist, so work queued by dismiss() can finish against a live
    // queue_ and window_. A controller left in the static list would make only() return null in
    // the next test.
    ~NativeFXPanelTest() override {
        for (NativeFXController* open : NativeFXController::openControllers()) {
            open->dismiss();
        }
        settle();
    }

    // Answers for the user without raising a dialog: the name prompt returns no name and errors
    // are dropped, so a test cannot block on a modal window.
    NativeFXController::Environment environment() {
        NativeFXController::Environment environment;
        environment.queue = &queue_;
        environment.askForName = [](const QString&, const QString&) { return std::optional<QString>(); };
        environment.showError = [](const Failure&) {};
        return environment;
    }
    // Toggles rather than just opens: called again for the sound whose panel is open, it closes
    // that panel.
    void show(std::shared_ptr<FakeSoundFXModel> model, const std::string& id) {
        NativeFXController::showPanel(model, sound(id), &window_, anchor_, environment());
        settle();
    }
    // One pass is not enough because a queued task can post events and an event can queue a task.
    // Within a turn the queue goes first, so events posted by its tasks are delivered in the same
    // turn; tasks queued by those events wait for the next.
    void settle() {
        for (int turn = 0; turn < 4; ++turn) {
            queue_.runPending();
            test::runPostedEvents();
            // Qt holds back deferred deletes when events are sent outside a running event loop,
            // unless this event type is asked for by name. Without the call, objects released with
            // deleteLater() would linger.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Null means either no open panel or more than one, so a non-null result also proves that
    // there is exactly one.
    static NativeFXController* only() {
        const auto open = NativeFXController::openControllers();
        return open.size() == 1 ? open.front() : nullptr;
    }

    // Declared first and therefore destroyed last, since environment() hands out its bare address.
    ManualMainQueue queue_;
    std::shared_ptr<FakeSoundFXModel> model_ = std::make_shared<FakeSoundFXModel>();
    QWidget window_;
    NativeButton* anchor_ = nullptr;
};

TEST_F(NativeFXPanelTest, TheButtonTogglesThePanelPerSoundAndOneSoundOfAModelIsOpen) {
    show(model_, "a");
    NativeFXController* first = only();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->panel()->isVisible());
    EXPECT_EQ(first->panel()->parentWidget(), &window_);
    EXPECT_TRUE(first->panel()->windowFlags() & Qt::Tool);
    EXPECT_TRUE(first->panel()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(first->watchesOutsideClicks());

    // Another sound: the first panel closes, the new one opens.
    show(model_, "b");
    NativeFXController* second = only();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->target().id, "b");

    // The same sound again: closed, and nothing new.
    show(model_, "b");
    EXPECT_TRUE(NativeFXController::openControllers().empty());

    // Another model's panel stays open beside this one's.
    const auto other = std::make_shared<FakeSoundFXModel>();
    show(model_, "a");
    // Same sound id, different model: both panels stay, so the one-panel limit applies per model
    // and not per id.
    show(other, "a");
    EXPECT_EQ(NativeFXController::openControllers().size(), 2u);
}

TEST_F(NativeFXPanelTest, ClicksOnTheAnchorKeepThePanelAndClicksElsewhereCloseIt) {
    show(model_, "a");
    NativeFXController* controller = only();
    ASSERT_NE(controller, nullptr);
    // No action is attached to this anchor, so the click tests the outside-click watch alone. If
    // the watch closed the panel here, a button that then called showPanel would open it again.
    QTest::mouseClick(anchor_, Qt::LeftButton);
    settle();
    EXPECT_EQ(only(), controller);
    QTest::mouseClick(&controller->contents()->snapButton(), Qt::LeftButton); // inside the panel
    settle();
    EXPECT_EQ(only(), controller);
    QTest::mouseClick(&window_, Qt::LeftButton, {}, QPoint(20, 20));
    settle();
    EXPECT_TRUE(NativeFXController::openControllers().empty());
}

TEST_F(NativeFXPanelTest, EscAndClosingTheParentCloseThePanelAndPutBypassedSettingsBack) {
    show(model_, "a");
    NativeFXController* controller = only();
    ASSERT_NE(controller, nullptr);
    controller->setEcho(true);
    controller->toggleBypass();
    // While bypassed, the model holds no effects for the sound at all. Closing must therefore
    // write the settings back, or the echo set above would be lost.
    EXPECT_FALSE(model_->effects("a"));
    QTest::keyClick(controller->panel(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(NativeFXController::openControllers().empty());
    ASSERT_TRUE(model_->effects("a"));
    EXPECT_TRUE(model_->effects("a")->echo);

    show(model_, "a");
    ASSERT_NE(only(), nullptr);
    // The panel is a window of its own, so it has to follow its parent's closing. close() does not
    // destroy window_, which is a plain member, and the destructor can still use it.
    window_.close();
    settle();
    EXPECT_TRUE(NativeFXController::openControllers().empty());
}

TEST_F(NativeFXPanelTest, AnAppearanceReachesEveryOpenPanel) {
    const auto other = std::make_shared<FakeSoundFXModel>();
    show(model_, "a");
    show(other, "b");
    NativeFXController::applyAppearanceToOpenPanels(Appearance{true, false});
    for (NativeFXController* open : NativeFXController::openControllers()) {
        ASSERT_TRUE(open->panel()->appearance());
        EXPECT_TRUE(open->panel()->appearance()->dark);
    }
    // Two models are needed because one model keeps a single panel open. This count also shows
    // that the loop above did not pass merely by running over an empty list.
    EXPECT_EQ(NativeFXController::openControllers().size(), 2u);
}

TEST_F(NativeFXPanelTest, ControlsShowTheSettingsWithTheirNamesAndSizes) {
    NativeFXSettings saved;
    saved.pitch = 3;
    // Zero means no high cut: the slider then rests at 20000 and the label reads "Off", as checked
    // below.
    saved.highCut = 0;
    saved.lowCut = 250;
    saved.room = "none";
    model_->table["a"] = saved;
    show(model_, "a");
    NativeFXController* controller = only();
    ASSERT_NE(controller, nullptr);
    NativeFXPanelContents& contents = *controller->contents();

    EXPECT_EQ(controller->panel()->width(), 728);
    EXPECT_GE(controller->panel()->height(), contents.fittingHeight());
    // The viewport is at least as tall as the body wants to be, so the controls show without
    // scrolling.
    EXPECT_GE(contents.scrollView().viewport()->height(), contents.body().sizeHint().height());
    // The slider's position is not the factor itself: position 0 goes with 1.00×, the unchanged
    // speed.
    EXPECT_DOUBLE_EQ(contents.slider(Control::speed).doubleValue(), 0);
    EXPECT_EQ(contents.valueLabel(Control::speed).text(), "1.00×");
    EXPECT_EQ(contents.valueLabel(Control::pitch).text(), "+3 st");
    EXPECT_DOUBLE_EQ(contents.slider(Control::highCut).doubleValue(), 20000);
    EXPECT_EQ(contents.valueLabel(Control::highCut).text(), "Off");
    EXPECT_EQ(contents.valueLabel(Control::lowCut).text(), "250 Hz");
    EXPECT_FALSE(contents.slider(Control::roomAmount).isEnabled());
    EXPECT_EQ(contents.roomPicker().titleOfSelectedItem(), "No room");
    // Matches the 2.0 given to peaksOf for this sound in the fixture.
    EXPECT_DOUBLE_EQ(contents.slider(Control::end).maximumValue(), 2.0);

    // The names other parts of the program and assistive technologies know them by.
    const QWidget& panel = *controller->panel();
    for (const char* name : {"fxRack", "fxChannels", "fxRoom", "fxResetAll", "fxPreviewStatus"}) {
        EXPECT_NE(panel.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    }
    EXPECT_EQ(contents.closeButton().toolTip(), "Close Sound FX (Esc)");
    EXPECT_EQ(contents.closeButton().accessibleName(), "Close Sound FX");
    EXPECT_EQ(contents.snapButton().accessibleName(), "Expand to zero crossings");
    EXPECT_EQ(contents.slider(Control::peakLevel).accessibleName(), "Peak level");
    EXPECT_EQ(contents.slider(Control::start).accessibleName(), "Region start");
    EXPECT_EQ(contents.message().accessibleName(), "FX preview status");
    EXPECT_EQ(contents.title().toolTip(), "Door slam");

    // Choosing a hall turns the amount on; the popup's choice reaches the settings.
    contents.roomPicker().choose(3);
    EXPECT_EQ(controller->settings().room, "hall");
    EXPECT_TRUE(contents.slider(Control::roomAmount).isEnabled());
    // The value settles on a step: 3.3 is shown as +3.5 dB.
    contents.slider(Control::gain).setValueByUser(3.3);
    EXPECT_EQ(contents.valueLabel(Control::gain).text(), "+3.5 dB");

    // Bypass takes the primary look while it is on; reset gives the quiet look back.
    contents.bypassButton().click();
    EXPECT_TRUE(contents.bypassButton().active());
    EXPECT_EQ(contents.bypassButton().treatment(), ButtonTreatment::primary);
    // Reset is pressed while Bypass is on, so it has to clear both: Bypass goes off and the saved
    // pitch of +3 returns to +0.
    contents.resetButton().click();
    EXPECT_FALSE(contents.bypassButton().active());
    EXPECT_EQ(contents.bypassButton().treatment(), ButtonTreatment::quiet);
    EXPECT_EQ(contents.valueLabel(Control::pitch).text(), "+0 st");
}

// The panel with a region, a room, echo and Bypass on, in light (above) and dark (below); written as
// sound-fx-panel.png for a person to look at.
TEST_F(NativeFXPanelTest, RendersInBothAppearances) {
    const NativePalette::Mode savedMode = NativePalette::mode();
    NativeFXSettings saved;
    saved.room = "hall";
    saved.roomMix = 45;
    saved.echo = true;
    saved.pitch = -2;
    saved.lowCut = 120;
    model_->table["a"] = saved;
    model_->current = sound("a");
    model_->selectedRegion = SoundRegion{0.4, 1.3};
    std::vector<QImage> shots;
    for (const NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        // Set before the panel is built, so that it is drawn in this mode from the start.
        NativePalette::setMode(mode);
        show(model_, "a");
        NativeFXController* controller = only();
        ASSERT_NE(controller, nullptr);
        controller->toggleBypass();
        // Puts a failure message into the preview status, so that the picture includes that state
        // too.
        model_->setPreparation(NativePreviewPreparation::failed("a", "The render was stopped."));
        settle();
        shots.push_back(controller->panel()->grab().toImage());
        // Needed before the next round: show() for a sound that is still open would close its
        // panel and leave only() null.
        controller->dismiss();
        settle();
    }
    NativePalette::setMode(savedMode);
    const int gap = 16;
    // Logical size, so the layout holds on a high density screen: at ratio 2 the grab is 1456
    // pixels wide but counts as 728, and drawImage at a point honours the same ratio.
    const QSize size = shots[0].deviceIndependentSize().toSize();
    QImage sheet(QSize(size.width() + 2 * gap, 2 * size.height() + 3 * gap),
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor("#808080"));
    QPainter painter(&sheet);
    painter.drawImage(QPointF(gap, gap), shots[0]);
    painter.drawImage(QPointF(gap, 2 * gap + size.height()), shots[1]);
    painter.end();
    EXPECT_EQ(size.width(), 728);
    EXPECT_TRUE(sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath("sound-fx-panel.png")));
}

} // namespace
} // namespace zav
