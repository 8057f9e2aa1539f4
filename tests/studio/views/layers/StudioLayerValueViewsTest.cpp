/*
 * Checks that the sliders, detail rows and clipboard behind the studio's layer values agree with a
 * real session. A harness opens a known two-layer mix, then each view test builds widgets on that
 * session and works in both directions: gestures on a widget must reach the stored layer and the
 * commit list, and session changes must show up in the widget. The widgets hold on to the
 * harness's session or queue, so the harness is declared first and outlives them. The last test
 * renders a lane with its rows for viewing.
 */
#include "studio/views/layers/NativeStudioDetailRows.h"
#include "studio/views/layers/StudioClipboardPasteboard.h"
#include "studio/views/layers/StudioLayerSliderBinding.h"

#include "studio/session/StudioSessionTestSupport.h"

#include "design/NativePalette.h"
#include "studio/session/StudioCopiedKeys.h"
#include "studio/session/viewmodels/StudioEditorControls.h"
#include "studio/viewcore/StudioDetailRowRules.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioSliderFactories.h"
#include "studio/views/timeline/NativeStudioDetailRow.h"
#include "studio/views/timeline/NativeStudioLane.h"

#include "studio/views/StudioViewsTestSupport.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace zav {
namespace {

using namespace studio_session_test;
using Ease = StudioKey::Ease;

struct ViewsHarness : SessionHarness {
    // A sound of "Hit" (2 s at 1 s) ducking under "Whoosh", with a bypassed echo, the first selected.
    void open() {
        // Only the first layer gets an offset, a duck target and an effect. The second has none of
        // them, so selecting it exercises the cases where a value is missing.
        StudioMix mix = soundOfLayers(2, 2);
        mix.layers[0].sound.name = "Hit";
        mix.layers[0].offset = 1;
        mix.layers[0].colour = 2;
        mix.layers[1].sound.name = "Whoosh";
        mix.layers[0].duckUnder = mix.layers[1].id;
        StudioEffect echo = StudioEffect::make(StudioEffect::Kind::echo);
        // A bypassed effect still belongs to the layer, so tests can tell an inactive row from an
        // absent one.
        echo.bypassed = true;
        mix.layers[0].effects = {echo};
        session.openMix(mix, false);
        drain();
        // togglePlayback flips the state, so it is called only when playback is running; called
        // while stopped, it would start playback.
        if (session.transport().isPlaying()) {
            session.togglePlayback();
        }
        session.selectLayer(session.mix().layers[0].id);
        // Opening and selecting may leave entries behind. Clearing both records last lets a test
        // count its own commits from zero.
        session.commits.clear();
        changes.clear();
    }
    const StudioLayer& layer(std::size_t i) const { return session.mix().layers.at(i); }
};

// The five sliders as the inspector makes them.
struct InspectorSliders {
    explicit InspectorSliders(MainQueue& queue) {
        const auto make = [&](StudioInspectorSlider which) {
            const StudioSliderSpec& spec = studioInspectorSlider(which);
            // release() gives up the factory's ownership and setParent hands the slider to the
            // column, which deletes it. The slider set keeps plain pointers, valid as long as the
            // column lives.
            auto* slider = makeFormatSlider(queue, QString::fromStdString(spec.name), {}, spec.start).release();
            slider->setParent(&column);
            // A fixed width gives the drag test known positions: 120 is the middle of 240.
            slider->resize(240, 40);
            return slider;
        };
        set = {make(StudioInspectorSlider::volume), make(StudioInspectorSlider::pan),
               make(StudioInspectorSlider::fadeIn), make(StudioInspectorSlider::fadeOut),
               make(StudioInspectorSlider::duck)};
    }
    QWidget column;
    StudioLayerSliderSet set;
};

TEST(StudioLayerSliderViews, theFiveSlidersShowTheSelectedLayerAndChangeItOneStepPerGesture) {
    ViewsHarness h;
    h.open();
    InspectorSliders sliders(h.queue);
    // Binding fills the sliders from the selected layer at once; the expectations below follow
    // without any further event.
    bindStudioLayerSliders(h.session, sliders.set);
    EXPECT_EQ(sliders.set.volume->value(), 0.85);
    EXPECT_EQ(sliders.set.duck->name(), "Lower under Whoosh");
    // The name shown to screen readers must follow the renaming too, since it depends on which
    // layer this one ducks under.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sliders.set.duck)->text(QAccessible::Name), "Lower under Whoosh");
    EXPECT_FALSE(sliders.set.duck->isHidden());

    // A drag across the pan slider is one step, undone whole.
    sliders.column.show();
    // The press is at the middle, which stands for pan 0, and the moves go left to 60, so the pan
    // ends negative. Three moves and one release must still leave a single commit.
    test::dragThrough(*sliders.set.pan, 120, {100, 80, 60});
    EXPECT_EQ(h.session.commits.size(), 1u);
    EXPECT_LT(h.layer(0).pan, 0);
    h.session.undo();
    EXPECT_EQ(h.layer(0).pan, 0);
    // The slider runs from 0 to 1 while pan runs from -1 to 1, so an undone pan of 0 reads 0.5
    // here.
    EXPECT_EQ(sliders.set.pan->value(), 0.5) << "the slider follows the undo";

    // Typed text reaches the model through the slider's parse.
    ASSERT_TRUE(sliders.set.volume->parse());
    // The parser returns a slider position, not the typed unit: "50%" gives 0.5, and 8 seconds on
    // the fade lands at the top end, 1.0.
    EXPECT_EQ(sliders.set.volume->parse()("50%"), 0.5);
    EXPECT_EQ(sliders.set.fadeIn->parse()("8"), 1.0);
    // Pan has no parser at all. Callers have to test for an empty one before calling it, as the
    // assertion on the volume slider does.
    EXPECT_FALSE(sliders.set.pan->parse());

    // Another layer selected: it shows that one; one without a duck target hides the duck slider.
    h.session.selectLayer(h.layer(1).id);
    EXPECT_TRUE(sliders.set.duck->isHidden());
    // mix() is copied, edited and committed as a whole; the slider then has to show the stored 0.3
    // unchanged.
    StudioMix changed = h.session.mix();
    changed.layers[1].level = 0.3;
    h.session.commitMix(changed);
    h.session.selectLayer(h.layer(1).id);
    EXPECT_EQ(sliders.set.volume->value(), 0.3);
}

TEST(StudioDetailRowViews, rowsForEachValueAndEffectWithTheirIdentifiersAndStates) {
    ViewsHarness h;
    h.open();
    NativeStudioDetailRows rows(h.session, h.queue, h.layer(0).id);
    QStringList names;
    for (const auto& row : rows.rows()) {
        names << row->slider()->name();
    }
    // The order is part of the check: level, pan, the two fades, the duck, then the effects. The
    // duck row carries the other layer's name, so its lookup key changes when that layer is
    // renamed.
    EXPECT_EQ(names, (QStringList{"Level", "Pan", "Fade in", "Fade out", "Lower under Whoosh", "Echo"}));
    NativeStudioDetailRow* duck = rows.row("Lower under Whoosh");
    ASSERT_NE(duck, nullptr);
    EXPECT_EQ(duck->slider()->objectName(), "studioDetail-Lower under Whoosh");
    // The text uses the minus sign U+2212, not a hyphen, so a comparison with a plain "-14 dB"
    // would fail.
    EXPECT_EQ(duck->slider()->valueText(), "\u221214 dB");
    EXPECT_FALSE(rows.row("Echo")->active()) << "a bypassed echo";
    EXPECT_TRUE(rows.row("Level")->animatable());
    EXPECT_FALSE(rows.row("Fade in")->animatable());
    EXPECT_TRUE(rows.row("Pan")->toolTip().startsWith("Click the diamond"));
    // Offset 1 and duration 2 come from the harness's first layer; the row needs them with the
    // total to place its strip along the timeline.
    EXPECT_EQ(rows.row("Level")->offset(), 1);
    EXPECT_EQ(rows.row("Level")->duration(), 2);
    EXPECT_EQ(rows.row("Level")->total(), 30);

    // A fade typed as 0.05 of the way stores 0.01 s; the row shows the fade's amount.
    rows.row("Fade in")->slider()->setOnChange({});
    h.session.setDetailValue(h.layer(0).id, {StudioDetailKind::fadeIn}, true, 0.05);
    // The slider's travel is not a plain share of the 2 s sound: 0.05 of that would be 0.1 s, but
    // the stored fade is 0.01 s.
    EXPECT_DOUBLE_EQ(rows.row("Fade in")->amount(), 0.01);
    EXPECT_EQ(rows.row("Fade in")->slider()->valueText(), "0.01 s");
}

TEST(StudioDetailRowViews, theDiamondAndTheStripEditKeysThroughTheSession) {
    ViewsHarness h;
    h.open();
    // Slider position 0.25 is pan 0.25 * 2 - 1 = -0.5, shown as "L 50". It is set before the rows
    // are built, so they start from it.
    h.session.setSelectedLayerValue(StudioDetailKind::pan, true, 0.25);
    NativeStudioDetailRows rows(h.session, h.queue, h.layer(0).id);
    // The diamond and the strip are placed from the row's actual size, so the rows need their size
    // and layout before any click position is worked out.
    rows.resize(760, rows.sizeHint().height());
    rows.show();
    NativeStudioDetailRow* pan = rows.row("Pan");
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pan->slider()->valueText(), "L 50");
    const QPoint diamond = QRectF(detailRowKeysButton(pan->height()).x, detailRowKeysButton(pan->height()).y, 12, 12)
                               .center()
                               .toPoint();
    // Drops the commit made by setting the pan, so the later count of two covers the diamond click
    // and the strip click.
    h.session.commits.clear();
    QTest::mouseClick(pan, Qt::LeftButton, Qt::NoModifier, diamond);
    ASSERT_TRUE(h.layer(0).panKeys);
    // Turning keys on puts one at each end with the current value, 0.25, which leaves the pan as
    // it sounded before.
    EXPECT_EQ(*h.layer(0).panKeys, (std::vector<StudioKey>{{0, 0.25}, {1, 0.25}}));
    EXPECT_EQ(pan->keys(), h.layer(0).panKeys) << "the row shows the stored keys";

    // A click on the strip adds a key and its release is one step.
    const StudioRect item = pan->itemRect();
    // Halfway along is far from the keys at 0 and 1, so the press adds a third key instead of
    // taking hold of one of those.
    const QPoint middle(static_cast<int>(item.x + item.width / 2), static_cast<int>(item.y + item.height * 0.25));
    QTest::mousePress(pan, Qt::LeftButton, Qt::NoModifier, middle);
    QTest::mouseRelease(pan, Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_EQ(h.layer(0).panKeys->size(), 3u);
    EXPECT_EQ(h.session.commits.size(), 2u);

    // A second click on the diamond drops all three keys. The pan returns to its own -0.5, not to
    // the value of the key just added.
    QTest::mouseClick(pan, Qt::LeftButton, Qt::NoModifier, diamond);
    EXPECT_FALSE(h.layer(0).panKeys);
    EXPECT_EQ(h.layer(0).pan, -0.5);
    EXPECT_FALSE(pan->keys());

    // The only key left, double-clicked, turns keys off.
    StudioMix one = h.session.mix();
    one.layers[0].levelKeys = std::vector<StudioKey>{{0.5, 0.5}};
    h.session.commitMix(one);
    // The mix was changed behind the rows' back, so they are refreshed before the key's position
    // is looked up and clicked.
    h.session.refreshDetailRows();
    NativeStudioDetailRow* level = rows.row("Level");
    const auto point = detailRowKeyPoint(level->itemRect(), {0.5, 0.5});
    QTest::mouseDClick(level, Qt::LeftButton, Qt::NoModifier, QPoint(int(point.x), int(point.y)));
    EXPECT_FALSE(h.layer(0).levelKeys);
}

TEST(StudioClipboardPasteboardViews, keysTravelUnderTheirOwnTypeOnly) {
    // The clipboard is shared by the whole application, so this test replaces whatever it held.
    // The text check has to come before setText, which puts plain text there.
    StudioClipboardPasteboard pasteboard;
    pasteboard.write(StudioCopiedKeys::kPasteboardType, R"({"pitch":[],"loud":[]})");
    EXPECT_EQ(pasteboard.read(StudioCopiedKeys::kPasteboardType), R"({"pitch":[],"loud":[]})");
    EXPECT_FALSE(pasteboard.read("text/plain"));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty()) << "no text rides along";
    QGuiApplication::clipboard()->setText("words");
    EXPECT_FALSE(pasteboard.read(StudioCopiedKeys::kPasteboardType)) << "other content replaced the keys";
}

// A lane with its detail rows open, light beside dark: studio-detail-rows.png (and -1x), for a person to
// look at. Level with three keys, pan, both fades, the duck and a bypassed echo.
TEST(StudioDetailRowLook, rendersALaneWithItsOpenDetailRows) {
    ViewsHarness h;
    h.open();
    StudioMix mix = h.session.mix();
    StudioLayer& hit = mix.layers[0];
    // Positions run from 0 to 1 over the layer, as do the values; the last key names a linear ease
    // while the other two keep the default.
    hit.levelKeys = std::vector<StudioKey>{{0, 0.3}, {0.45, 0.95}, {1, 0.2, Ease::linear}};
    hit.pan = 0.4;
    hit.fadeIn = 0.3;
    hit.fadeOut = 0.6;
    hit.duckAmount = 0.7;
    h.session.commitMix(mix);
    h.session.setCue(1.8);

    // Declared after the harness so that it goes first, taking along the rows that refer to the
    // harness's session and queue.
    QWidget sheet;
    sheet.setAttribute(Qt::WA_NoSystemBackground);
    auto* column = new QVBoxLayout(&sheet);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(0);
    auto* lane = new NativeStudioLane(h.layer(0), &sheet);
    // The lane is told its total directly, while the rows take theirs from the session. Both must
    // be 4, or the strips would not line up under the lane.
    lane->setTotal(4);
    lane->setDuration(2);
    lane->setDetailsOpen(true);
    lane->setSelected(true);
    lane->setMinimumHeight(44);
    column->addWidget(lane);
    auto* rows = new NativeStudioDetailRows(h.session, h.queue, h.layer(0).id, &sheet);
    column->addWidget(rows);
    StudioMix total = h.session.mix();
    total.compositionDuration = 4;
    h.session.replaceMix(total);
    // The rows were built with the old composition length and pick up the new one here, before the
    // sheet is sized from their hint.
    rows->refresh();
    sheet.resize(760, sheet.sizeHint().height());
    sheet.show();
    EXPECT_EQ(rows->rows().size(), 6u);
    EXPECT_TRUE(test::saveLookSheet(sheet, "studio-detail-rows"));
}

} // namespace
} // namespace zav
