// The Organize page as a person sees it, light above and dark below, written beside the test program as
// organize-page.png: automatic mode with titled buttons and with icon-only buttons on a narrow page,
// folders mode, the empty-folders state, and a frame caught while the header slides to folders mode.
#include "OrganizePageFixture.h"

#include "design/SystemAccessibility.h"
#include "pages/organize/NativePoolViewSwitch.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

class OrganizeLook : public OrganizePageFixture {
protected:
    void TearDown() override {
        NativePalette::setMode(savedMode);
        NativePalette::repaintAllWindows();
        OrganizePageFixture::TearDown();
    }

    QImage frame() {
        test::runPostedEvents();
        return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // A fresh page shown `width` wide in `mode`, its motion settled.
    QImage panel(int width, PoolBrowsingMode mode) {
        page.reset();
        window.reset();
        model->setPoolBrowsingMode(mode);
        makePage();
        show(width, 420);
        test::advanceAnimations(900);
        settle();
        return frame();
    }

    const NativePalette::Mode savedMode = NativePalette::mode();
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

} // namespace
} // namespace zav::testing
