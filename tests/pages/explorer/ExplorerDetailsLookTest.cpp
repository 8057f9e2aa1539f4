// The Explorer's details as a person sees them, light above and dark below, written to
// explorer-details.png beside the test program: the page with the inspector open, the inspector with
// facts and a licence, the search options dialog, the sound menu with its pool submenu, and the empty
// states of an empty library and of a query that matches nothing.
#include "ExplorerPageFixture.h"

#include "controls/dialogs/NativeAlert.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/tables/NativeTableView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "pages/explorer/ExplorerInspector.h"
#include "pages/explorer/ExplorerSearchOptions.h"
#include "pages/explorer/NativeExplorerEmptyView.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QMenu>
#include <QPainter>

#include <cmath>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

// The sheet is laid out in steps of this size and the final pixel checks are computed from it, so
// page and inspector shots must keep to it.
constexpr int kShotWidth = 1000;
constexpr int kShotHeight = 600;

class ExplorerDetailsLook : public ExplorerPageFixture {
protected:
    // Runs after a failed ASSERT too. The open menu goes first, while the page it belongs to still
    // exists; the base class then destroys the page. The palette mode is static, so without the
    // reset the dark mode would carry over into later tests.
    void TearDown() override {
        NativeCommandMenu::dismissCurrent(false);
        NativePalette::setMode(savedMode);
        ExplorerPageFixture::TearDown();
    }

    // Everything drawn comes from here, with fixed formulas instead of random values, so each run
    // gives the same picture. It must run before the other helpers, which use the items, their
    // peaks and the pool.
    void fill() {
        items =
            setLibrary({"Foley/Door slam heavy.wav", "Foley/Door creak slow.aiff", "Foley/Wooden knock.wav",
                        "Ambience/Hallway tone.flac", "Impacts/Metal hit.wav", "Foley/Door lock click.wav"});
        PeaksByID peaks;
        for (std::size_t index = 0; index < items.size(); ++index) {
            PeakSnapshot peak;
            // Lengths run from 0.9 s to 2.95 s, sample rates alternate, and every third sound is
            // mono, so the rows differ visibly.
            peak.d = 0.9 + 0.41 * double(index);
            peak.r = index % 2 ? 44100 : 48000;
            peak.c = index % 3 ? 2 : 1;
            for (int slice = 0; slice < 90; ++slice) {
                // The decay slows from row to row: the level falls to 1/e after 10 slices for the
                // first sound and after 35 for the sixth.
                const double envelope = std::exp(-double(slice) / (10.0 + 5.0 * double(index)));
                // Clamped before the cast, because converting a double outside the range of a byte
                // is undefined. Slice 0 gives 6 + 92 × 0.55 = 56.6, stored as 56.
                peak.p.push_back(static_cast<std::uint8_t>(
                    std::clamp(6.0 + 92.0 * envelope * (0.55 + 0.45 * std::sin(slice * 0.8)), 1.0, 100.0)));
            }
            peaks[items[index].id] = peak;
        }
        model->setPeaks(peaks);
        model->addTag("door", {items[0].id, items[1].id});
        model->addTag("impact", {items[0].id});
        pool = *model->createCustomPool("Doors");
        // No sound is moved into this pool; it only gives the model a second one.
        model->createCustomPool("Hits");
        model->moveSoundsToPool({items[0].id, items[1].id}, pool);
    }

    // The queue is manual, so delayed work runs only when advanced here. Posted events and
    // animations follow, so that the picture shows the settled state and not a frame in between.
    QImage grab() {
        queue.advance(1); // delayed states and title changes settle
        test::runPostedEvents();
        test::advanceAnimations(600);
        return page->view().grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Draws a separate inspector with content filled in by hand, so it can show a licence and a
    // Downloads path although the item itself lies in Foley. The peak lookup is not checked and
    // relies on fill() having stored one for the first item.
    QImage inspectorAlone() {
        NativeExplorerInspector inspector(queue);
        ExplorerInspectorContent content;
        content.sound = true;
        content.title = "Door slam heavy";
        content.subtitle = explorerInspectorSubtitle("Doors", "Foley");
        content.peak = model->peaks().find(items[0].id)->second;
        content.facts = explorerInspectorFacts(items[0], &content.peak.value());
        content.tags = explorerInspectorTags({"door", "impact"});
        content.path = "Downloads/Door slam heavy.wav";
        content.licence = "CC BY 4.0\nAna Ribeiro\nhttps://sounds.example.org/door-slam";
        content.destination = model->defaultEditor();
        inspector.show(content);
        inspector.resize(320, kShotHeight);
        // The widget is never shown, so its layout is activated by hand to place the children at
        // the new size.
        inspector.layout()->activate();
        test::runPostedEvents();
        QImage image(inspector.size(), QImage::Format_RGB32);
        // DrawChildren leaves out the window background and a new QImage has undefined pixels, so
        // the surface colour is filled in first.
        image.fill(NativePalette::surfaceFill().resolve());
        inspector.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    QImage optionsDialog() {
        NativeAlert alert;
        alert.messageText = QStringLiteral("Search options");
        auto* form =
            new NativeExplorerSearchOptionsForm(ExplorerSearchOptions{0, 1, true, false, "door slam", ""});
        alert.accessory = form;
        alert.addButton(QStringLiteral("Apply"));
        alert.addButton(QStringLiteral("Cancel"));
        alert.addButton(QStringLiteral("Reset"));
        NativeInlineDialog dialog(alert, page->view(), nullptr);
        dialog.open();
        // The picture is taken while the dialog is open over the page; finishing it first would
        // leave only the page.
        const QImage shot = grab();
        dialog.finish(1);
        test::runPostedEvents();
        return shot;
    }

    QImage menuWithPools() {
        model->setSelection({items[0].id, items[1].id}, {items[0].id, items[1].id});
        page->refresh();
        // visualRect is in viewport coordinates while the menu is placed in those of the page,
        // hence the mapping.
        const QRect row = page->table()->visualRect(page->tableModel()->index(1, kNameColumn));
        const QPoint at = page->table()->viewport()->mapTo(&page->view(), row.center());
        EXPECT_TRUE(
            presentActionsMenu(*page->soundMenu(), *page->table(), at, false, NativeInputOrigin::pointer));
        NativeCommandMenu* menu = NativeCommandMenu::current();
        EXPECT_NE(menu, nullptr);
        // EXPECT_NE records a failure but goes on, so the pointer still needs its own check.
        if (menu != nullptr) {
            const auto& entries = menu->level(0).entries;
            for (std::size_t index = 0; index < entries.size(); ++index) {
                // An entry can be null, so it is tested before its text is read. If no entry
                // matched, the level count below would stay at 1 and fail.
                if (entries[index] && entries[index]->text() == QStringLiteral("Move to pool")) {
                    menu->openSubmenu(static_cast<int>(index), 0);
                }
            }
            EXPECT_EQ(menu->levelCount(), 2);
        }
        const QImage shot = grab();
        NativeCommandMenu::dismissCurrent(false);
        test::runPostedEvents();
        return shot;
    }

    // Takes all the shots for one mode and then puts the items, query and search source back, so
    // that it can be called again for the other mode. The mode is set first because the colours
    // are resolved while drawing.
    QImage sheetFor(NativePalette::Mode mode) {
        NativePalette::setMode(mode);
        page->view().update();
        model->setSelection({items[0].id}, {items[0].id});
        page->refresh();
        const QImage withInspector = grab();
        const QImage alone = inspectorAlone();
        const QImage options = optionsDialog();
        const QImage menu = menuWithPools();

        // auto makes a copy here, which is needed because the model's list is emptied next.
        const auto kept = model->items();
        setItems({});
        model->setSelection({}, {});
        page->refresh();
        const QImage emptyLibrary = grab();
        EXPECT_EQ(page->emptyView()->titleLabel().text(), QStringLiteral("Your sound library starts here"));
        setItems(kept);
        model->setQuery("zeppelin");
        // Empty rows are a search that found nothing. std::nullopt, used further down, means that
        // nothing was published.
        publish(NativeSearchRows{});
        page->refresh();
        const QImage unmatched = grab();
        EXPECT_FALSE(page->emptyView()->isHidden());
        model->setQuery("");
        publish(std::nullopt);
        // After publish(), which installs a source of its own; the other way round, the fixture's
        // source would stay in place.
        page->setSearchSource({});
        page->refresh();

        // 2,340 × 1,800: two columns and three rows of page shots, and a strip of 340 on the right
        // for the inspector, which is 320 wide and starts at 2,010.
        QImage sheet(kShotWidth * 2 + 340, kShotHeight * 3, QImage::Format_RGB32);
        sheet.fill(NativePalette::windowBackground().resolve());
        QPainter painter(&sheet);
        painter.drawImage(0, 0, withInspector);
        painter.drawImage(kShotWidth, 0, options);
        painter.drawImage(0, kShotHeight, menu);
        painter.drawImage(kShotWidth, kShotHeight, emptyLibrary);
        painter.drawImage(0, kShotHeight * 2, unmatched);
        painter.drawImage(kShotWidth * 2 + 10, 0, alone);
        return sheet;
    }

    std::vector<LibrarySnapshot::Item> items;
    std::string pool;
    // Read when the fixture is constructed, before any test code changes the mode.
    const NativePalette::Mode savedMode = NativePalette::mode();
};

TEST_F(ExplorerDetailsLook, rendersTheDetailsLightAndDark) {
    fill();
    show(kShotWidth, kShotHeight);
    page->toggleInspector();
    test::advanceAnimations(500);
    ASSERT_FALSE(page->inspectorIsCollapsed());

    const QImage light = sheetFor(NativePalette::Mode::light);
    const QImage dark = sheetFor(NativePalette::Mode::dark);
    QImage sheet(light.width(), light.height() * 2, QImage::Format_RGB32);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, light);
    painter.drawImage(0, light.height(), dark);
    // The painter lets go of the image before it is saved.
    painter.end();
    ASSERT_TRUE(sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath("explorer-details.png")));

    // The standalone inspector follows the appearance: light fill above, dark below.
    const QColor lightPane = sheet.pixelColor(kShotWidth * 2 + 300, kShotHeight - 20);
    // x = 2,300 lies inside the inspector strip and y = 580 near its lower end; the dark half is
    // the same point 1,800 further down.
    const QColor darkPane = sheet.pixelColor(kShotWidth * 2 + 300, light.height() + kShotHeight - 20);
    EXPECT_GT(lightPane.lightness(), darkPane.lightness());
}

} // namespace
} // namespace zav::testing
