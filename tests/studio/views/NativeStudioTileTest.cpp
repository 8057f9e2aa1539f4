/*
 * Drives the studio tile with synthetic mouse, hover, menu and accessibility events, and compares
 * its painting with drawTile, which draws the tile into a separate painter. A press can end as an
 * open, a preview, a drag or nothing, depending on where it lands, whether the pointer moves and
 * which callbacks and drag kind are set. Other tests count picture builds, follow the text cache
 * through release and return, and read the layer's animated values. Palette mode and reduce motion
 * are shared by all tiles, so tests that change them set them back before they end.
 */
#include "studio/views/NativeStudioTile.h"
#include "controls/motion/NativeLayer.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioTileDrawing.h"

#include "StudioViewsTestSupport.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace zav {
namespace {

void tileLeave(QWidget& view) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&view, &event);
}

void tileMouse(QWidget& view, QEvent::Type type, QPointF point) {
    // The modifiers sit between x and y in sendMouse, so the two coordinates cannot be passed side
    // by side.
    test::sendMouse(view, type, point.x(), Qt::NoModifier, point.y());
}

void tileClick(QWidget& view, QPointF point) {
    tileMouse(view, QEvent::MouseButtonPress, point);
    tileMouse(view, QEvent::MouseButtonRelease, point);
}

StudioSound tileTestSound(double length) {
    StudioSound sound;
    sound.length = length;
    return sound;
}

// What the tile itself paints, on a transparent image.
QImage tilePainted(QWidget& tile, double ratio = 1) {
    // With ratio 2, a 148 × 104 tile gets a 296 × 208 pixel image. Setting the device pixel ratio
    // keeps the tile's own coordinates unchanged while it paints at the finer scale.
    QImage image(tile.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    tile.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool tileFullyTransparent(const QImage& image) {
    // Loops over image pixels rather than tile points, so it also covers images with a higher
    // pixel ratio.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return false;
            }
        }
    }
    return true;
}

// Counts what the tile's owner hears.
struct StudioTileCalls {
    // The callbacks set by attach capture this object's address, so it must stay in place and
    // alive for as long as the tile can call them.
    int opens = 0;
    int previews = 0;
    std::vector<bool> hovers;
    void attach(NativeStudioTile& tile) {
        tile.setOnOpen([this] { ++opens; });
        tile.setOnPreview([this] { ++previews; });
        tile.setOnHover([this](bool inside) { hovers.push_back(inside); });
    }
};

TEST(NativeStudioTile, showsNothingUnlessWiderAndTallerThan40) {
    struct Case {
        QSize size;
        bool draws;
    };
    // Both sides must exceed 40: 40 × 200 and 200 × 40 each fail on one side, and 41 × 41 is the
    // smallest size that draws.
    for (const Case& c : {Case{{40, 200}, false}, Case{{200, 40}, false}, Case{{1, 104}, false},
                          Case{{41, 41}, true}, Case{{148, 104}, true}}) {
        NativeStudioTile tile(tileTestSound(1), "Pop");
        tile.resize(c.size);
        EXPECT_EQ(!tileFullyTransparent(tilePainted(tile)), c.draws) << c.size.width() << " × " << c.size.height();
        QImage dragImage(c.size, QImage::Format_ARGB32_Premultiplied);
        dragImage.fill(Qt::transparent);
        QPainter painter(&dragImage);
        // The drag image has to obey the same size limit, otherwise a tile that shows nothing
        // could still be dragged as a picture.
        drawTile(painter, tile);
        painter.end();
        EXPECT_EQ(!tileFullyTransparent(dragImage), c.draws) << "drawTile, " << c.size.width() << " × " << c.size.height();
    }
}

TEST(NativeStudioTile, clicksOpenOrPreviewByTheGrownTargetAndReleasingOutsideDoesNothing) {
    NativeStudioTile tile(tileTestSound(1), "Pop");
    tile.resize(148, 104);
    StudioTileCalls calls;
    calls.attach(tile);
    // The click points come from the same geometry function as the layout, so they follow the
    // preview button if its place changes.
    const StudioTileGeometry geometry = studioTileGeometryFor(tile.size(), false);
    const QPointF centre(geometry.previewBox.midX(), geometry.previewBox.midY());

    tileClick(tile, {20, 50});
    EXPECT_EQ(calls.opens, 1);
    tileClick(tile, centre);
    EXPECT_EQ(calls.previews, 1);
    // 3 points outside the drawn circle, inside the target grown by 4.
    tileClick(tile, {geometry.previewBox.x - 3, centre.y()});
    EXPECT_EQ(calls.previews, 2);
    // Five points left of the box is one point past the grown target, so the click falls to the
    // tile itself and opens it.
    tileClick(tile, {geometry.previewBox.x - 5, centre.y()});
    EXPECT_EQ(calls.opens, 2) << "beyond the grown target the click opens";

    tileMouse(tile, QEvent::MouseButtonPress, {20, 50});
    EXPECT_TRUE(tile.pressed());
    // x = 300 is outside the 148-point tile. The release clears the pressed state, but neither
    // callback runs.
    tileMouse(tile, QEvent::MouseButtonRelease, {300, 50});
    EXPECT_FALSE(tile.pressed());
    EXPECT_EQ(calls.opens, 2);
    EXPECT_EQ(calls.previews, 2);

    // This tile has no preview callback, so the whole surface opens it. The same centre point that
    // previewed above now counts as an open.
    NativeStudioTile plain(tileTestSound(1), "Pop");
    plain.resize(148, 104);
    int opens = 0;
    plain.setOnOpen([&] { ++opens; });
    tileClick(plain, centre);
    EXPECT_EQ(opens, 1) << "without a preview callback the button's place opens too";
    plain.setPeaks({0, 0}); // two stubs on the middle line, clear of the button's place
    // The pointer enters first, so the check also covers the hovered look, where the button would
    // be easiest to expect.
    test::sendEnter(plain);
    QImage hovered = tilePainted(plain);
    EXPECT_NE(hovered.pixelColor(centre.toPoint()), studio_tokens::accentColour().resolve())
        << "and no button is drawn";
}

TEST(NativeStudioTile, dragsOncePerPressAsABlockAndThenDoesNotClick) {
    NativeStudioTile tile(tileTestSound(1), "Pop");
    tile.resize(148, 104);
    StudioTileCalls calls;
    calls.attach(tile);
    struct Drag {
        QByteArray block;
        Qt::DropActions actions;
        QSize image;
    };
    std::vector<Drag> drags;
    tile.setDragStarter([&](QWidget&, StudioDragRequest request) {
        // Reads the mime data and image size while the request is alive, since it is destroyed
        // when this call returns.
        drags.push_back({request.data->data(kStudioBlockMimeType), request.actions,
                         request.image.deviceIndependentSize().toSize()});
    });

    tileMouse(tile, QEvent::MouseButtonPress, {20, 50});
    tileMouse(tile, QEvent::MouseMove, {24, 50});
    EXPECT_TRUE(drags.empty()) << "a tile without a drag kind is not dragged";
    // Moving four points without a drag kind does not cancel the press, so this release still
    // opens and brings the count to 1.
    tileMouse(tile, QEvent::MouseButtonRelease, {24, 50});
    EXPECT_EQ(calls.opens, 1) << "and the press still clicks";

    tile.setDragKind(QString("whoosh-up"));
    tileMouse(tile, QEvent::MouseButtonPress, {20, 50});
    tileMouse(tile, QEvent::MouseMove, {24, 50});
    EXPECT_TRUE(tile.dragged());
    // Starting the drag ends the press at once. That is why the release at 40 cannot click, and
    // why the further move does not start a second drag.
    EXPECT_FALSE(tile.pressed());
    tileMouse(tile, QEvent::MouseMove, {40, 50});
    tileMouse(tile, QEvent::MouseButtonRelease, {40, 50});
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].block, "whoosh-up");
    EXPECT_EQ(drags[0].actions, Qt::DropActions(Qt::CopyAction)) << "copy only";
    EXPECT_EQ(drags[0].image, QSize(148, 104));
    EXPECT_EQ(calls.opens, 1) << "no click after a drag";
    // The release resets the drag flag. If it stayed set, the click that follows would be
    // swallowed.
    EXPECT_FALSE(tile.dragged());

    tileClick(tile, {20, 50});
    EXPECT_EQ(calls.opens, 2) << "the next press starts fresh";
    tileMouse(tile, QEvent::MouseButtonPress, {20, 50});
    tileMouse(tile, QEvent::MouseMove, {30, 50});
    tileMouse(tile, QEvent::MouseButtonRelease, {30, 50});
    EXPECT_EQ(drags.size(), 2u);
}

TEST(NativeStudioTile, enteringAndLeavingSetHoveringAndReportIt) {
    NativeStudioTile tile(tileTestSound(1), "Pop");
    tile.resize(148, 104);
    std::vector<bool> hovers;
    tile.setOnHover([&](bool hovering) { hovers.push_back(hovering); });
    test::sendEnter(tile);
    EXPECT_TRUE(tile.hovering());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tile, &leave);
    EXPECT_FALSE(tile.hovering());
    // The owner hears each change once and in order, with no repeated report.
    EXPECT_EQ(hovers, (std::vector<bool>{true, false}));
}

TEST(NativeStudioTile, toolTipsNameTheTitleAndTheHitTime) {
    NativeStudioTile tile(tileTestSound(2.4), "Pop");
    EXPECT_EQ(tile.toolTip(), "Open Pop");
    EXPECT_EQ(tile.hitFraction(), std::nullopt);
    tile.refreshToolTip();
    EXPECT_EQ(tile.toolTip(), "Open Pop") << "without a hit the tool tip stays";
    tile.setPeaks({0.1F, 0.9F, 0.9F, 0.2F});
    tile.refreshToolTip();
    // Peaks 1 and 2 tie at 0.9 and the first one wins. The fraction is its index over the last
    // index, 1 / 3, and 2.4 s × 1/3 gives the 0.80 s below.
    EXPECT_EQ(tile.hitFraction(), 1.0 / 3);
    EXPECT_EQ(tile.toolTip(), QString::fromUtf8("Open Pop · hit at 0.80 s"));

    NativeStudioTile longer(tileTestSound(30), "Boom");
    longer.setPeaks({0.1F, 0.9F, 0.9F, 0.2F});
    longer.refreshToolTip();
    // The same peaks put the hit at 30 s / 3 = 10 s. Here the time has one decimal, where 0.80 had
    // two.
    EXPECT_EQ(longer.toolTip(), QString::fromUtf8("Open Boom · hit at 10.0 s"));

    NativeStudioTile compact(tileTestSound(2.4), "Tick");
    compact.setCompact(true);
    compact.setPeaks({0.1F, 0.9F});
    compact.refreshToolTip();
    EXPECT_EQ(compact.toolTip(), "Open Tick") << "compact tiles keep theirs";
}

TEST(NativeStudioTile, thePictureIsRebuiltOnlyWhenItsKeyChanges) {
    const NativePalette::Mode savedMode = NativePalette::mode();
    // Starts from a known mode, so that the later switch to dark is a real change whatever mode
    // was active before.
    NativePalette::setMode(NativePalette::Mode::light);
    NativeStudioTile tile(tileTestSound(1), "Pop");
    tile.resize(148, 104);
    tile.updateLook();
    EXPECT_EQ(tile.pictureBuilds(), 1u);
    tile.updateLook();
    // Painting at an unchanged size, ratio and appearance must use the picture that updateLook
    // built, so the count stays at 1.
    tilePainted(tile);
    test::sendEnter(tile);
    tile.setPreviewing(true);
    tilePainted(tile);
    EXPECT_EQ(tile.pictureBuilds(), 1u) << "hover and preview only recolour";

    NativePalette::setMode(NativePalette::Mode::dark);
    // No updateLook comes between the switch and the painting, so painting itself has to notice
    // the outdated key. The second call shows that the new picture is kept.
    tilePainted(tile);
    tilePainted(tile);
    EXPECT_EQ(tile.pictureBuilds(), 2u) << "an appearance switch rebuilds once";

    tile.setPeaks({0.2F, 0.4F, 0.4F});
    tile.updateLook();
    EXPECT_EQ(tile.pictureBuilds(), 3u) << "new peaks of any count rebuild";
    // The same number of peaks with only the last value changed, so comparing the counts alone
    // would miss this rebuild.
    tile.setPeaks({0.2F, 0.4F, 0.5F});
    tile.updateLook();
    EXPECT_EQ(tile.pictureBuilds(), 4u);
    tile.resize(160, 104);
    tile.updateLook();
    EXPECT_EQ(tile.pictureBuilds(), 5u) << "a new size rebuilds";
    // Size and content stay the same. Only the ratio differs, and a picture made for ratio 1 would
    // look blurred at 2.
    tilePainted(tile, 2);
    EXPECT_EQ(tile.pictureBuilds(), 6u) << "so does a new pixel ratio";
    tile.setInstrumentArt(QString("piano"));
    tile.updateLook();
    EXPECT_EQ(tile.pictureBuilds(), 7u);
    // A repeated call with the same art must find the key unchanged, so the count stays at 7.
    tile.updateLook();
    EXPECT_EQ(tile.pictureBuilds(), 7u);
    NativePalette::setMode(savedMode);
}

TEST(NativeStudioTile, releasedTilesDropTheirTextsUntilLaidOutOnScreen) {
    QWidget window;
    window.resize(400, 300);
    // The window owns the tile and deletes it, so the test does not.
    auto* tile = new NativeStudioTile(tileTestSound(1), "Pop", &window);
    tile->setGeometry(10, 10, 148, 104);
    tile->updateLook();
    EXPECT_TRUE(tile->hasTextCache());
    tile->setReleased(true);
    EXPECT_FALSE(tile->hasTextCache());
    // updateLook normally fills the text cache, as it did above, but it must not do so for a
    // released tile or the release would free nothing for long.
    tile->updateLook();
    EXPECT_FALSE(tile->hasTextCache()) << "no text while released";
    EXPECT_TRUE(tile->released());

    window.show();
    test::runPostedEvents();
    // The width has to differ from 148, because Qt sends no resize event for an unchanged size.
    // This layout, now in a visible window, is what ends the release.
    tile->resize(150, 104);
    EXPECT_FALSE(tile->released()) << "laid out on screen, the tile takes its texts back";
    // The layout only clears the released state; the check for the cache comes after this call,
    // which may build the texts again.
    tile->updateLook();
    EXPECT_TRUE(tile->hasTextCache());
}

TEST(NativeStudioTile, theFeelLiftsOnHoverAndShrinksOnPressButNotUnderReduceMotion) {
    NativeStudioTile tile(tileTestSound(1), "Pop");
    tile.resize(148, 104);
    StudioTileCalls calls;
    calls.attach(tile);
    // The layer is looked up only after the pointer has entered, since the hover lift is what
    // needs one.
    test::sendEnter(tile);
    ASSERT_NE(NativeLayer::existing(tile), nullptr);
    NativeLayer& layer = *NativeLayer::existing(tile);
    ASSERT_TRUE(layer.animation("studioTileFeel"));
    EXPECT_DOUBLE_EQ(layer.animation("studioTileFeel")->duration, 0.15);
    // value() gives the target at once, while presentationValue() gives what is shown at the
    // present moment of the animation. Hovering aims at a lift of one point at full scale.
    EXPECT_DOUBLE_EQ(layer.value(LayerKeyPath::translationY), -1);
    EXPECT_DOUBLE_EQ(layer.value(LayerKeyPath::scale), 1);

    tileMouse(tile, QEvent::MouseButtonPress, {20, 50});
    // The press replaces the hover animation under the same key with a shorter one, and aims at
    // scale 0.98 with the lift taken back to 0.
    EXPECT_DOUBLE_EQ(layer.animation("studioTileFeel")->duration, 0.08);
    EXPECT_DOUBLE_EQ(layer.value(LayerKeyPath::scale), 0.98);
    EXPECT_DOUBLE_EQ(layer.value(LayerKeyPath::translationY), 0);
    tileMouse(tile, QEvent::MouseButtonRelease, {20, 50});
    // 200 ms is longer than both durations, 150 and 80 ms, so the shown values have settled
    // exactly on their targets. The pointer is still inside, so the tile returns to the lifted
    // state and not to rest.
    test::advanceAnimations(200);
    EXPECT_DOUBLE_EQ(layer.presentationValue(LayerKeyPath::scale), 1);
    EXPECT_DOUBLE_EQ(layer.presentationValue(LayerKeyPath::translationY), -1);
    tileLeave(tile);
    test::advanceAnimations(200);
    EXPECT_DOUBLE_EQ(layer.presentationValue(LayerKeyPath::translationY), 0);
    EXPECT_EQ(calls.hovers, (std::vector<bool>{true, false}));

    // This must be set before the new tile sees any event, because the test expects that no layer
    // is ever made for it.
    SystemAccessibility::shared().setReduceMotion(true);
    NativeStudioTile still(tileTestSound(1), "Pop");
    still.resize(148, 104);
    test::sendEnter(still);
    tileMouse(still, QEvent::MouseButtonPress, {20, 50});
    EXPECT_EQ(NativeLayer::existing(still), nullptr) << "no transform at all";
    EXPECT_TRUE(still.pressed()) << "the press overlay still shows";
    // The setting is shared, so leaving it on would stop the animations that other tests wait for.
    SystemAccessibility::shared().setReduceMotion(false);
}

// Records the context menus that reach it.
class TileMenuParent final : public QWidget {
public:
    // Accepting the event below stops it here, so the count grows by one for each menu request
    // that the tile passed on.
    int menus = 0;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        ++menus;
        event->accept();
    }
};

TEST(NativeStudioTile, aMenuFromTheOwnerElseTheParentsAndTheAccessibilityPressOpens) {
    TileMenuParent parent;
    auto* tile = new NativeStudioTile(tileTestSound(1), "Pop", &parent);
    tile->resize(148, 104);
    int asked = 0;
    // An empty pointer is a valid answer and means that the owner has no menu. The tile must then
    // leave the event unaccepted, so that Qt hands it to the parent.
    tile->setOnMenu([&] {
        ++asked;
        return std::unique_ptr<QMenu>();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), tile->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(tile, &event);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(parent.menus, 1) << "no menu from the owner: the event goes on";

    int opens = 0;
    tile->setOnOpen([&] { ++opens; });
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(tile);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Pop");
    // The accessible press opens the tile without any pointer position, so it cannot be mistaken
    // for a click on the preview button.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opens, 1);
}

TEST(NativeStudioTile, theDragImageMatchesTheTileAtProbePoints) {
    const NativePalette::Mode savedMode = NativePalette::mode();
    for (const NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(mode);
        for (const bool art : {false, true}) {
            NativeStudioTile tile(tileTestSound(2.5), "Pop");
            tile.resize(148, 104);
            // The callback is empty but needed: without one the tile draws no preview button, and
            // the badge probe would compare nothing of interest.
            tile.setOnPreview([] {});
            // 64 peaks at full height give the bar probe something tall to land on in the middle
            // of the well.
            tile.setPeaks(std::vector<float>(64, 1.0F));
            if (art) {
                tile.setInstrumentArt(QString("marimba"));
            }
            // Both pictures are taken while hovered, so the comparison includes the hover look.
            test::sendEnter(tile);
            const QImage own = tilePainted(tile);
            QImage dragged(tile.size(), QImage::Format_ARGB32_Premultiplied);
            dragged.fill(Qt::transparent);
            QPainter painter(&dragged);
            drawTile(painter, tile);
            painter.end();
            const StudioTileGeometry geometry = studioTileGeometryFor(tile.size(), false);
            const QPoint probes[] = {
                {74, 3},                                                           // card
                {int(geometry.art.x + 20), int(geometry.art.y + 3)},               // top of the well
                {int(geometry.previewBox.midX() + 7), int(geometry.previewBox.midY())}, // badge
                {int(geometry.inner.x + 40), int(geometry.inner.midY())},          // bars or art
                {74, int(geometry.art.maxY() + 2)},                                // under the well
            };
            for (const QPoint& probe : probes) {
                const QColor a = own.pixelColor(probe);
                const QColor b = dragged.pixelColor(probe);
                // Sums the differences of the four channels. An offset of 10 in each gives 40 and
                // still passes, which leaves room for small differences in edge smoothing but not
                // for a missing part.
                const int difference = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                                       std::abs(a.blue() - b.blue()) + std::abs(a.alpha() - b.alpha());
                EXPECT_LE(difference, 40) << "at " << probe.x() << "," << probe.y() << (art ? " with art" : "")
                                          << " in " << (mode == NativePalette::Mode::dark ? "dark" : "light");
            }
        }
    }
    NativePalette::setMode(savedMode);
}

TEST(NativeStudioTile, badInputDrawsWithoutFault) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Zero, NaN and a huge length stand for durations that would upset a division or the
    // formatting of a time. The title of 500 wide letters cannot fit the tile.
    for (const double length : {0.0, std::nan(""), 1e9}) {
        NativeStudioTile tile(tileTestSound(length), QString(500, QChar('W')));
        tile.resize(148, 104);
        // NaN compares false with everything, and -1 and 7 lie outside the usual 0 to 1, so both
        // the search for the hit and the bar heights have to cope with them.
        tile.setPeaks({kNaN, -1, 7, 0.5F});
        tile.refreshToolTip();
        EXPECT_FALSE(tileFullyTransparent(tilePainted(tile)));
    }
    NativeStudioTile empty(tileTestSound(1), "");
    empty.resize(148, 104);
    EXPECT_FALSE(tileFullyTransparent(tilePainted(empty)));

    // An id in the wrong case has no picture: the well stays empty.
    NativeStudioTile wrongCase(tileTestSound(1), "Piano");
    wrongCase.resize(148, 104);
    wrongCase.setInstrumentArt(QString("Piano"));
    NativeStudioTile noArt(tileTestSound(1), "Piano");
    noArt.resize(148, 104);
    noArt.setInstrumentArt(QString("harpsichord"));
    // Title, length and size are equal, so only the art could make the images differ. Matching
    // pixels show that "Piano" is treated like an unknown id and is not folded to the lower case
    // "piano".
    EXPECT_EQ(tilePainted(wrongCase), tilePainted(noArt));
}

} // namespace
} // namespace zav
