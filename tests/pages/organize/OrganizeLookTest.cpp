// The Organize page as a person sees it, light above and dark below, written beside the test program as
// organize-page.png: automatic mode with titled buttons and with icon-only buttons on a narrow page,
// folders mode, the empty-folders state, and a frame caught while the header slides to folders mode.
#include "OrganizeLookFixture.h"

#include "design/SystemAccessibility.h"
#include "pages/organize/NativePoolTableCoordinator.h"
#include "pages/organize/NativePoolViewSwitch.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

class OrganizeLook : public OrganizeLookFixture {
protected:
    // A fresh page shown `width` wide in `mode`, its motion settled.
    QImage panel(int width, PoolBrowsingMode mode, int panelHeight = 476) {
        page.reset();
        window.reset();
        model->setPoolBrowsingMode(mode);
        makePage();
        show(width, panelHeight - 56);
        test::advanceAnimations(900);
        settle();
        return frame();
    }
};

TEST_F(OrganizeLook, rendersBothModesTheCompactToolbarTheEmptyStateAndATransition) {
    SystemAccessibility::shared().setReduceMotion(false);
    const int width = 1180;
    const int panelHeight = 476;
    QImage sheet(2 * width + 60, 2 * (3 * panelHeight + 80), QImage::Format_RGB32);
    sheet.fill(Qt::gray);
    QPainter painter(&sheet);
    int top = 20;
    for (const auto palette : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(palette);
        NativePalette::repaintAllWindows();
        setItems({});
        const QImage empty = panel(width, PoolBrowsingMode::folders);
        std::vector<std::string> paths;
        for (const char* folder : {"Ambience", "Doors", "Foley/Steps", "Impacts", "Whooshes"}) {
            for (int sound = 0; sound < 3; ++sound) {
                paths.push_back(std::string(folder) + "/take " + std::to_string(sound) + ".wav");
            }
        }
        setLibrary(paths);
        const QImage titled = panel(width, PoolBrowsingMode::automatic);
        const QImage compact = panel(1000, PoolBrowsingMode::automatic);
        const QImage folders = panel(width, PoolBrowsingMode::folders);

        // Caught mid-way while the header slides to folders mode.
        panel(width, PoolBrowsingMode::automatic);
        page->poolView()->folders().click();
        test::advanceAnimations(90);
        const QImage moving = frame();
        EXPECT_FALSE(page->discoverButton()->isHidden());

        painter.drawImage(20, top, titled);
        painter.drawImage(40 + width, top, compact);
        painter.drawImage(20, top + panelHeight + 20, folders);
        painter.drawImage(40 + width, top + panelHeight + 20, empty);
        painter.drawImage(20, top + 2 * (panelHeight + 20), moving);
        top += 3 * panelHeight + 80;
    }
    painter.end();
    EXPECT_TRUE(sheet.save(QStringLiteral("organize-page.png")));
}

// The board's columns as written beside the test program in organize-board.png, light above and dark
// below: folder columns with selected cards and a hovered one, the automatic board preparing, a search
// running, and a search that leaves columns empty.
TEST_F(OrganizeLook, rendersColumnsSelectedHoveredPreparingSearchingAndEmpty) {
    SystemAccessibility::shared().setReduceMotion(true);
    const int width = 1200;
    const int panelHeight = 556;
    QImage sheet(2 * width + 60, 2 * (2 * panelHeight + 60), QImage::Format_RGB32);
    sheet.fill(Qt::gray);
    QPainter painter(&sheet);
    int top = 20;
    for (const auto palette : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(palette);
        NativePalette::repaintAllWindows();
        std::vector<std::string> paths;
        for (const char* folder : {"Ambience", "Doors", "Foley/Steps"}) {
            for (int sound = 0; sound < 6; ++sound) {
                paths.push_back(std::string(folder) + "/take " + std::to_string(sound) + ".wav");
            }
        }
        paths.push_back("Doors/a very long name for a door that creaks open slowly at night.wav");
        const auto items = setLibrary(paths);
        for (std::size_t index = 0; index < items.size(); ++index) {
            std::vector<std::uint8_t> heights;
            for (int slice = 0; slice < 90; ++slice) {
                heights.push_back(static_cast<std::uint8_t>(10 + (slice * 7 + index * 13) % 80));
            }
            model->content().storePeaks(items[index].id, PeakSnapshot{0.5 + index, 48000, index % 3 == 0 ? 2 : 1,
                                                                      heights, std::nullopt});
        }
        model->setSelection({items[7].id, items[8].id}, {items[7].id, items[8].id});
        const QImage selected = [&] {
            panel(width, PoolBrowsingMode::folders, panelHeight);
            NativePoolColumn& ambience = *board().byID.at("folder:Ambience");
            auto* card = ambience.presentation()->table->existingCard(1);
            if (card != nullptr) {
                test::hoverAt(*card, QPoint(60, 60));
                ambience.presentation()->table->refreshHover();
                test::advanceAnimations(400);
            }
            return frame();
        }();

        // A search that has not answered yet: the columns keep their rows under the overlay.
        model->setQuery("take");
        page->refresh();
        for (NativePoolColumn* column : board().boards) {
            if (column->hasPresentation()) {
                column->refreshRows();
            }
        }
        queue.advance(0.5);
        test::advanceAnimations(300);
        const QImage searching = frame();
        runInteractive();
        model->setQuery("creaks");
        page->refresh();
        runInteractive();
        page->refresh();
        settle();
        test::advanceAnimations(300);
        const QImage empty = frame();
        model->setQuery("");

        numberedLibrary(700, "Chimes");
        const QImage preparing = [&] {
            panel(width, PoolBrowsingMode::automatic, panelHeight);
            queue.advance(0.5);
            test::advanceAnimations(300);
            return frame();
        }();

        painter.drawImage(20, top, selected);
        painter.drawImage(40 + width, top, preparing);
        painter.drawImage(20, top + panelHeight + 20, searching);
        painter.drawImage(40 + width, top + panelHeight + 20, empty);
        top += 2 * panelHeight + 60;
    }
    painter.end();
    EXPECT_TRUE(sheet.save(QStringLiteral("organize-board.png")));
}

} // namespace
} // namespace zav::testing
