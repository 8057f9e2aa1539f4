/*
 * Tests the artwork of the setup pages: the reader and placing of the logo outlines, the drifting
 * aura behind the page and the three animated scenes. The scenes run on a manual queue, so a tick
 * number is an exact place in their timeline, while the aura's drift is moved by the animation
 * helper. Reduce Motion and the palette mode are shared by the whole process, so the fixture puts
 * both back after each test. The last test saves the pieces in both appearances as one sheet.
 */
#include "QtTestSupport.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "pages/setup/NativeLogoView.h"
#include "pages/setup/NativeSetupAura.h"
#include "pages/setup/NativeSetupScene.h"
#include "platform/ManualMainQueue.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

class SetupArt : public ::testing::Test {
protected:
    // Reduce Motion left on would keep the scenes of a later test from running, and a forced mode
    // would change its colours.
    void TearDown() override {
        SystemAccessibility::shared().setReduceMotion(false);
        NativePalette::setMode(NativePalette::Mode::system);
    }

    // Runs the scene's timer through `ticks` steps of virtual time.
    void runTicks(int ticks) {
        // One step of 0.07 s is one tick of a running scene, so 26 ticks are 1.82 s. Stepping
        // singly keeps the count exact.
        for (int i = 0; i < ticks; ++i) {
            queue.advance(0.07);
        }
    }

    // As a member the queue outlives the windows local to a test, and with them the scenes that
    // hold timers on it.
    ManualMainQueue queue;
};

TEST_F(SetupArt, theLogoPathReaderFollowsItsCommandsAndRepeats) {
    const QPainterPath path = parseLogoPath("M 0 0 10 0 L 10,10 Q 5 15 0 10 Z");
    // One move and two lines make three elements; Qt stores the quadratic curve as a cubic of
    // three more, and Z adds a line back to the start, because the path stands at (0, 10): 3 + 3 +
    // 1 = 7.
    ASSERT_EQ(path.elementCount(), 7);
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(10, 0)) << "numbers after M continue as L";
    EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(10, 10));
    EXPECT_EQ(path.elementAt(3).type, QPainterPath::CurveToElement);
    // Only the move counts: L finds no number after it and adds no element.
    EXPECT_TRUE(parseLogoPath("M 1 2 L x").elementCount() == 1) << "a malformed tail is ignored";
    // Our outlines stay within the box the mark is drawn in.
    EXPECT_TRUE(QRectF(120, 150, 800, 720).contains(parseLogoPath(logoBodyPathText()).boundingRect()));
    EXPECT_TRUE(parseLogoPath(logoBodyPathText()).boundingRect().contains(parseLogoPath(logoPanePathText()).boundingRect()));
    const QRectF eye = logoEyePath({480, 362}).boundingRect();
    // The eye is placed by its centre, so its lower edge lies 123 units below 362, at 485.
    EXPECT_NEAR(eye.bottom(), 362 + 123, 0.5);
}

TEST_F(SetupArt, theMarkIsCentredAtTheShorterSide) {
    const struct {
        QSizeF size;
        QRectF box;
    } cases[] = {
        {{200, 100}, {50, 0, 100, 100}},
        {{100, 300}, {0, 100, 100, 100}},
        {{512, 512}, {0, 0, 512, 512}},
        {{0, 80}, {0, 40, 0, 0}},
    };
    // The 1024-unit square shrinks to the shorter side and the rest is split evenly: at 200 × 100
    // it becomes 100 wide with 50 left on either side. A width of zero gives an empty box halfway
    // down, at y 40.
    for (const auto& c : cases) {
        EXPECT_EQ(logoArtTransform(c.size).mapRect(QRectF(0, 0, 1024, 1024)), c.box) << c.size.width();
    }
}

TEST_F(SetupArt, theAuraDriftsOnceAndNeverUnderReduceMotionOrAtZeroWidth) {
    QWidget window;
    window.resize(400, 300);
    auto* aura = new NativeSetupAura(&window);
    // The aura is shown with no width first, so that the later resizes can test each condition for
    // starting by itself.
    aura->resize(0, 300);
    window.show();
    EXPECT_FALSE(aura->isDrifting()) << "zero width";
    SystemAccessibility::shared().setReduceMotion(true);
    aura->resize(400, 300);
    EXPECT_FALSE(aura->isDrifting()) << "Reduce Motion";
    SystemAccessibility::shared().setReduceMotion(false);
    // The width changes by one because Qt sends no resize event for an unchanged size, and it is a
    // new layout that starts the drift.
    aura->resize(401, 300);
    EXPECT_TRUE(aura->isDrifting()) << "a later layout starts it";
    test::advanceAnimations(4000);
    EXPECT_NE(aura->driftOffset(0), QPointF());
    // Clicks reach what lies behind it.
    auto* behind = new QPushButton(QStringLiteral("Behind"), &window);
    behind->setGeometry(10, 10, 100, 30);
    behind->show();
    aura->raise();
    // childAt passes over widgets that are transparent to the mouse, so the button is found
    // although the aura has just been raised above it.
    EXPECT_EQ(window.childAt(20, 20), behind);
    // The colours follow the appearance.
    const auto light = auraPools({400, 300}, false, 1);
    const auto dark = auraPools({400, 300}, true, 1);
    EXPECT_NEAR(light[0].colour.alphaF(), 0.16, 0.01);
    EXPECT_NEAR(dark[0].colour.alphaF(), 0.30, 0.01);
    EXPECT_NEAR(auraPools({400, 300}, true, 0.5)[2].colour.alphaF(), 0.11, 0.01);
    // The pool is 380 × 304 around (200, 114), the middle of the width and 186 above the bottom.
    // Its top is at -38, outside the widget.
    EXPECT_EQ(light[0].frame, QRectF(200 - 190, 300 - 186 - 152, 380, 304));
}

// The tick comments count from the start of the scene, so a changed runTicks call shifts each
// later number: 9 + 5 + 10 + 2 + 4 + 10 + 36 = 76.
TEST_F(SetupArt, theQuickSceneTypesRevealsHighlightsAndRestarts) {
    QWidget window;
    auto* scene = new NativeSetupScene(NativeSetupScene::Kind::quick, QStringLiteral("Alt+Space"), queue, &window);
    ASSERT_TRUE(scene->isRunning());
    runTicks(9);
    EXPECT_EQ(scene->typedText(), QString());
    runTicks(5);
    EXPECT_EQ(scene->typedText(), QStringLiteral("heavy"));
    runTicks(10);
    EXPECT_EQ(scene->typedText(), QStringLiteral("heavy door slam"));
    EXPECT_EQ(scene->rows()[0]->opacity, 0);
    runTicks(2); // tick 26
    EXPECT_EQ(scene->rows()[2]->opacity, 1);
    // The layer's own opacity jumps to its final value when the animation is added;
    // presentationValue tells what is seen at the given time, still 0 during the delay.
    EXPECT_EQ(scene->rows()[2]->presentationValue(SceneProperty::opacity, scene->now()), 0) << "waits its delay";
    runTicks(4); // tick 30
    EXPECT_EQ(scene->highlight()->frame.center().y(), scene->rows()[0]->frame.center().y());
    runTicks(10); // tick 40
    EXPECT_EQ(scene->highlight()->frame.center().y(), scene->rows()[1]->frame.center().y());
    EXPECT_TRUE(scene->highlight()->hasAnimation(QStringLiteral("move")));
    runTicks(36); // tick 76
    EXPECT_EQ(scene->tick(), 76);
    // The tick that would be 77 wraps to 0, clears the typed text and puts a restart animation on
    // the stage.
    runTicks(1);
    EXPECT_EQ(scene->tick(), 0) << "restarted at tick 77";
    EXPECT_EQ(scene->typedText(), QString());
    EXPECT_TRUE(scene->stage().hasAnimation(QStringLiteral("restart")));
}

TEST_F(SetupArt, theDescribeAndSendScenesRunTheirTimelines) {
    QWidget window;
    auto* describe = new NativeSetupScene(NativeSetupScene::Kind::describe, QString(), queue, &window);
    auto* send = new NativeSetupScene(NativeSetupScene::Kind::send, QString(), queue, &window);
    // Both scenes hang on the same queue, so each step moves both. After 26 + 8 + 19 = 53 ticks
    // the send scene has wrapped, while the describe scene needs 24 more to reach 77.
    runTicks(26);
    EXPECT_EQ(describe->typedText(), QStringLiteral("short wooden door creak"));
    runTicks(8); // tick 34
    EXPECT_TRUE(describe->rows()[0]->child(QStringLiteral("chip"))->hasAnimation(QStringLiteral("glow")));
    SceneLayer* card = send->stage().find(QStringLiteral("card"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->opacity, 0) << "the card travelled at tick 11";
    EXPECT_EQ(card->frame.center(), QPointF(302, 184));
    // At tick 34 the travelling card is hidden at its destination and the landed layer stands in
    // for it; the restart makes the card opaque again.
    EXPECT_EQ(send->stage().find(QStringLiteral("landed"))->opacity, 1);
    runTicks(19); // tick 53
    EXPECT_EQ(send->tick(), 0);
    EXPECT_EQ(send->stage().find(QStringLiteral("card"))->opacity, 1);
    runTicks(24);
    EXPECT_EQ(describe->tick(), 0) << "restarted at tick 77";
}

TEST_F(SetupArt, scenesStopOutOfTheirWindowShowTheStillFrameUnderReduceMotionAndSplitTheKeycaps) {
    EXPECT_EQ(NativeSetupScene::keycapTexts(QStringLiteral("Alt+Space")),
              (std::vector<QString>{QStringLiteral("Alt"), QStringLiteral("space")}));
    EXPECT_EQ(NativeSetupScene::keycapTexts(QStringLiteral("⌥Space")),
              (std::vector<QString>{QStringLiteral("⌥"), QStringLiteral("space")}));
    // Only the forms with Space are split here, and its name turns lower case; this one stays
    // whole, so the scene below draws a single key.
    EXPECT_EQ(NativeSetupScene::keycapTexts(QStringLiteral("Super+K")), std::vector<QString>{QStringLiteral("Super+K")});

    QWidget window;
    auto* scene = new NativeSetupScene(NativeSetupScene::Kind::quick, QStringLiteral("Super+K"), queue, &window);
    int keys = 0;
    for (const auto& layer : scene->stage().sublayers) {
        keys += layer->name == QStringLiteral("key") ? 1 : 0;
    }
    EXPECT_EQ(keys, 1);
    runTicks(12);
    // Losing its parent takes the scene out of the window and stops its timer, so five more steps
    // leave the tick at 12.
    scene->setParent(nullptr);
    EXPECT_FALSE(scene->isRunning());
    runTicks(5);
    EXPECT_EQ(scene->tick(), 12);
    scene->setParent(&window);
    EXPECT_TRUE(scene->isRunning());
    EXPECT_EQ(scene->tick(), 0) << "put back, it starts over";

    // The setting is turned on before the scenes are built, so they go straight to a finished
    // frame: the whole text, the fourth row and the highlight.
    SystemAccessibility::shared().setReduceMotion(true);
    auto* still = new NativeSetupScene(NativeSetupScene::Kind::describe, QString(), queue, &window);
    EXPECT_FALSE(still->isRunning());
    EXPECT_EQ(still->typedText(), QStringLiteral("short wooden door creak"));
    EXPECT_EQ(still->rows()[3]->opacity, 1);
    EXPECT_EQ(still->highlight()->opacity, 1);
    auto* stillSend = new NativeSetupScene(NativeSetupScene::Kind::send, QString(), queue, &window);
    // The still frame keeps the card faintly visible, whereas the running scene hides it fully
    // after its journey.
    EXPECT_EQ(stillSend->stage().find(QStringLiteral("card"))->opacity, 0.35);
    // Deleting a child takes it off its parent's list, so the window will not delete it again.
    delete scene;
}

TEST_F(SetupArt, rendersTheLogoAuraAndStillScenesLightAndDark) {
    // With Reduce Motion on the aura stands still and the scenes show their finished frames, so
    // both passes draw the same moment.
    SystemAccessibility::shared().setReduceMotion(true);
    const auto render = [&](NativePalette::Mode mode) {
        NativePalette::setMode(mode);
        QWidget canvas;
        canvas.resize(1120, 600);
        auto* aura = new NativeSetupAura(&canvas);
        aura->setGeometry(0, 0, 1120, 600);
        auto* big = new NativeLogoView(&canvas);
        big->setGeometry(24, 24, 200, 160);
        auto* small = new NativeLogoView(&canvas);
        small->setGeometry(240, 24, 48, 48);
        const QPoint places[] = {{24, 200}, {568, 200}, {24, 480}};
        int index = 0;
        for (auto kind : {NativeSetupScene::Kind::quick, NativeSetupScene::Kind::describe, NativeSetupScene::Kind::send}) {
            auto* scene = new NativeSetupScene(kind, QStringLiteral("Alt+Space"), queue, &canvas);
            scene->setGeometry(QRect(places[index++], QSize(520, 260)));
        }
        // The third scene reaches down to 480 + 260 = 740, so the canvas grows from 600 to 800 and
        // the aura with it.
        canvas.resize(1120, 800);
        aura->setGeometry(0, 0, 1120, 800);
        canvas.show();
        QCoreApplication::processEvents();
        QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(NativePalette::windowBackground().resolve(NativePalette::currentAppearance()));
        canvas.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage light = render(NativePalette::Mode::light);
    const QImage dark = render(NativePalette::Mode::dark);
    // The two pictures cover the whole sheet of 2240 × 800, which is why it needs no fill.
    QImage sheet(light.width() * 2, light.height(), QImage::Format_RGB32);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, light);
    painter.drawImage(light.width(), 0, dark);
    painter.end();
    ASSERT_TRUE(sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath("setup-art.png")));
    // The logo's tile is white in both appearances.
    EXPECT_EQ(light.pixelColor(124, 40), dark.pixelColor(124, 40));
}

} // namespace
} // namespace zav::testing
