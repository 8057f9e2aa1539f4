#include "StudioLookFixture.h"

#include "controls/menus/NativeCommandMenu.h"
#include "controls/text/NativeSearchField.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSegmented.h"

#include <QLayout>
#include <QTest>
#include <gtest/gtest.h>

namespace zav::testing {
namespace {

using StartSection = StudioChoices::StartSection;

// Made `age` seconds before `now` (the page's clock).
StudioMix lookMix(const std::string& name, const std::string& kind, std::size_t layers, double age, double now) {
    StudioMix mix;
    mix.name = name;
    mix.modified = {now - age};
    for (std::size_t i = 0; i < layers; ++i) {
        StudioLayer layer;
        layer.sound.kind = kind;
        layer.sound.length = 0.8 + 0.3 * double(i);
        mix.layers.push_back(layer);
    }
    return mix;
}

class StudioStoredSoundsLook : public StudioLookFixture {};

// Your sounds with its three kinds of rows, its three empty texts, Home's recent rows, Recovery and a row's
// menu, light and dark: studio-stored-sounds.png.
TEST_F(StudioStoredSoundsLook, rendersTheListsTheirEmptyTextsTheMenuAndRecovery) {
    NativeStudioController& studio = composedWithoutMotion(1100, 620);
    studio.showStartSection(StartSection::sounds);
    test::runPostedEvents();
    capture(); // no sounds at all

    const double now = studio.session().currentDate().secondsSinceReferenceDate;
    const std::string kinds[] = {StudioKind::all()[0].id, StudioKind::all()[40].id, StudioKind::all()[90].id};
    StudioMix saved = lookMix("Door chime", kinds[0], 3, 2 * 3600, now);
    saved.complete = true;
    saved.savedPath = (folder / "library" / "Imports" / "Made in Studio" / "Door chime.wav").string();
    StudioMix complete = lookMix("Coin pickup", kinds[1], 1, 3 * 86400, now);
    complete.complete = true;
    StudioMix progress = lookMix("A rather long name for a sound that is still being worked on in Studio", kinds[2],
                                 2, 40, now);
    studio.session().writeDrafts({saved, complete, progress});
    studio.session().writeRecovery({{lookMix("Thunder", kinds[2], 2, 0, now), {now - 3600}},
                                    {lookMix("Empty", kinds[0], 0, 0, now), {now - 13.2 * 86400}}});
    studio.session().refreshHome();
    test::runPostedEvents();
    capture(); // three kinds of rows

    QTest::keyClicks(studio.soundsSearch(), QStringLiteral("Rain"));
    test::runPostedEvents();
    capture(); // nothing matches
    studio.soundsSearch()->clear();
    studio.session().toggleDraftComplete(saved.id);
    studio.session().toggleDraftComplete(complete.id);
    studio.soundsFilter()->select(2);
    test::runPostedEvents();
    capture(); // nothing in this view
    studio.soundsFilter()->select(0);

    studio.showStartSection(StartSection::home);
    test::runPostedEvents();
    capture(); // Home's recent rows
    studio.showStartSection(StartSection::recovery);
    test::runPostedEvents();
    studio.cullTiles();
    test::runPostedEvents();
    capture(); // Recovery

    // Last, as a menu is not taken down between shots: the three kinds of rows again, one row's menu open.
    studio.session().toggleDraftComplete(saved.id);
    studio.session().toggleDraftComplete(complete.id);
    studio.showStartSection(StartSection::sounds);
    test::runPostedEvents();
    QWidget* firstRow = studio.soundsList()->layout()->itemAt(0)->widget();
    auto* more = firstRow->findChild<NativeStudioPill*>(QStringLiteral("studioDraftMore"));
    ASSERT_NE(more, nullptr);
    QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
    test::runPostedEvents();
    test::advanceAnimations(400); // the menu fades in
    test::runPostedEvents();
    capture(); // the row menu
    NativeCommandMenu::dismissCurrent(false);

    save(QStringLiteral("studio-stored-sounds.png"));
}

} // namespace
} // namespace zav::testing
