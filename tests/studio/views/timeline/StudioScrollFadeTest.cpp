#include "studio/views/StudioScrollFade.h"

#include "QtTestSupport.h"
#include "controls/layout/NativeContentScrollView.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/StudioViewsTestSupport.h"
#include "studio/views/timeline/NativeStudioLane.h"
#include "studio/views/timeline/NativeStudioLanesBackground.h"

#include <QApplication>
#include <QBoxLayout>
#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace zav {
namespace {

// Thirty lanes of 36 in a 300-high scroll view over a coloured window, each with two pills in its header;
// the fourth lane is selected (a fill across the whole lane) and every mute pill is on (a tinted wash).
struct FadedLanes {
    FadedLanes() {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(200, 230, 210));
        window.setPalette(palette);
        auto* rows = new QVBoxLayout(&window);
        rows->setContentsMargins(0, 0, 0, 0);
        auto* document = new NativeStudioLanesBackground;
        auto* stack = new QVBoxLayout(document);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        for (int i = 0; i < 30; ++i) {
            StudioLayer layer;
            layer.sound.name = "Layer " + std::to_string(i);
            layer.sound.length = 1;
            layer.offset = 0.2 * (i % 10);
            layer.colour = i % 8;
            auto* lane = new NativeStudioLane(layer);
            lane->setFixedHeight(36);
            lane->setTotal(3);
            lane->setDuration(1);
            lane->setPeaks(std::vector<float>(48, 0.7f));
            lane->setSelected(i % 10 == 3);
            for (int k = 0; k < 2; ++k) {
                auto* pill = new NativeStudioPill(
                    k == 0 ? QStringLiteral("S") : QString(),
                    k == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("speaker.wave.2")),
                    NativeStudioPill::Style::plain, [] {}, QAccessible::CheckBox, QStringLiteral("Mute"),
                    lane);
                pill->setSmall(true);
                pill->setOn(k == 1);
                pill->setGeometry(140 + 30 * k, 6, 24, 24);
                pills.push_back(pill);
            }
            stack->addWidget(lane);
            lanes.push_back(lane);
        }
        scroll = makeVerticalScrollView(*document).release();
        background = document;
        rows->addWidget(scroll);
        window.resize(700, 300);
        test::showActive(window);
        QApplication::processEvents();
    }

    // The lanes draw the fade themselves, as the Studio timeline has them.
    void lanesDrawTheFade() {
        fade = new StudioScrollFade(*scroll);
        for (NativeStudioLane* lane : lanes) {
            lane->setScrollFade(fade);
        }
        for (NativeStudioPill* pill : pills) {
            pill->setScrollFade(fade);
        }
        background->setScrollFade(fade);
        fade->setActive(true);
        scroll->setEdgeFade(0);
    }

    QImage shot() {
        QApplication::processEvents();
        return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QWidget window;
    NativeContentScrollView* scroll = nullptr;
    NativeStudioLanesBackground* background = nullptr;
    std::vector<NativeStudioLane*> lanes;
    std::vector<NativeStudioPill*> pills;
    StudioScrollFade* fade = nullptr;
};

// Lanes and pills that mask their own drawing give the picture of the kit's fade over the whole viewport
// at the top, in the middle and at the end of the list (only rounding apart), and the fade is really
// there: the faded rows differ from the same rows drawn without any fade.
TEST(StudioScrollFade, lanesAndTheirPillsFadeAsTheScrollViewWouldFadeThem) {
    FadedLanes kit;
    FadedLanes own;
    own.lanesDrawTheFade();
    FadedLanes none;
    none.scroll->setEdgeFade(0);
    for (const int position : {0, 230, 100000}) {
        SCOPED_TRACE(position);
        for (FadedLanes* each : {&kit, &own, &none}) {
            each->scroll->verticalScrollBar()->setValue(position);
        }
        ASSERT_TRUE(kit.scroll->edgeFadeMask().has_value());
        ASSERT_TRUE(own.fade->mask().has_value());
        EXPECT_EQ(*own.fade->mask(), *kit.scroll->edgeFadeMask());
        const QImage expected = kit.shot();
        const QImage drawn = own.shot();
        // Pills are masked apart from their lane: a pill's wash over a selected lane and the rounding of
        // the two passes part by a few levels, never by a visible step.
        EXPECT_LE(test::largestChannelDifference(expected, drawn), 6);
        EXPECT_GE(test::largestChannelDifference(none.shot(), drawn), 40) << "no fade drawn";
    }
}

// A lane that only partly enters a band is drawn straight above it and masked in it; one outside both
// bands is not masked at all; an inactive fade masks nothing.
TEST(StudioScrollFade, onlyTheRowsInABandAreMasked) {
    FadedLanes own;
    own.lanesDrawTheFade();
    own.scroll->verticalScrollBar()->setValue(230);
    QApplication::processEvents();
    const EdgeFadeMask mask = *own.fade->mask();
    ASSERT_TRUE(mask.headFades && mask.tailFades);
    int crossed = 0;
    for (NativeStudioLane* lane : own.lanes) {
        const int top = lane->mapTo(own.scroll, QPoint(0, 0)).y();
        const std::vector<QRect> bands = own.fade->bandsOver(*lane);
        const bool inHead = top < mask.fade.top() + mask.band && top + lane->height() > mask.fade.top();
        const bool inTail = top + lane->height() > mask.fade.bottom() - mask.band && top < mask.fade.bottom();
        EXPECT_EQ(!bands.empty(), inHead || inTail) << lane->item().sound.name;
        for (const QRect& band : bands) {
            EXPECT_TRUE(lane->rect().contains(band));
            EXPECT_LE(band.height(), static_cast<int>(mask.band) + 2);
        }
        crossed += bands.empty() ? 0 : 1;
    }
    EXPECT_GE(crossed, 2);
    own.fade->setActive(false);
    EXPECT_FALSE(own.fade->mask().has_value());
    for (NativeStudioLane* lane : own.lanes) {
        EXPECT_TRUE(own.fade->bandsOver(*lane).empty());
    }
}

} // namespace
} // namespace zav
