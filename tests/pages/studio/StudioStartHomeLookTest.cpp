#include "StudioLookFixture.h"

#include "controls/text/NativeSearchField.h"
#include "studio/views/NativeStudioTile.h"

#include <QTest>
#include <gtest/gtest.h>

namespace zav::testing {
namespace {

class StudioStartHomeLook : public StudioLookFixture {};

// Home empty and with stored sounds, Templates with two chips chosen, a folded and an expanded group, a
// previewing tile and the no-match line, light and dark side by side: studio-start-home.png.
TEST_F(StudioStartHomeLook, rendersHomeAndTheTemplatesInTheirStates) {
    SystemAccessibility::shared().setReduceMotion(true);
    reduceMotion = true;
    NativeStudioController& studio = make();
    showWithHeader(studio, 1100, 700);
    queue.runPending();
    queue.advance(0.3);
    test::runPostedEvents();
    capture(); // Home, nothing stored yet

    std::vector<StudioMix> stored(3, StudioDocument::newSoundMix());
    studio.session().writeDrafts(stored);
    page.reset();
    window.reset();
    NativeStudioController& withSounds = make();
    showWithHeader(withSounds, 1100, 700);
    queue.runPending();
    queue.advance(0.3);
    test::runPostedEvents();
    capture(); // Home with its cards and three stored sounds

    withSounds.showStartSection(StudioChoices::StartSection::templates);
    withSounds.toggleKindChip(StudioKind::Section::interface);
    withSounds.toggleKindChip(StudioKind::Section::games);
    withSounds.toggleTemplateGroup(StudioKind::Section::interface);
    NativeStudioTile* tile = nullptr;
    for (const StudioKind& kind : StudioKind::all()) {
        if (kind.section == StudioKind::Section::games) {
            tile = withSounds.tile(kind.id);
            break;
        }
    }
    ASSERT_NE(tile, nullptr);
    withSounds.session().toggleKindPreview(*StudioKind::lookup(tile->objectName().mid(11).toStdString()));
    ASSERT_TRUE(tile->previewing());
    queue.advance(0.3);
    test::runPostedEvents();
    capture(); // two chips, Interface in full, Games folded with a tile previewing

    auto* search = withSounds.startHeader()->findChild<NativeSearchField*>(QStringLiteral("studioKindSearch"));
    ASSERT_NE(search, nullptr);
    search->setText(QStringLiteral("zzz"));
    queue.advance(0.3);
    test::runPostedEvents();
    capture(); // the no-match line

    save(QStringLiteral("studio-start-home.png"));
}

} // namespace
} // namespace zav::testing
