/*
 * Paints five states of first-run setup in two appearances and joins the ten pictures into one PNG
 * beside the test program. render() walks a single setup from its first page to its last, and
 * shot() settles whatever is moving before it paints. Each appearance gets a setup of its own,
 * torn down before the next is made. Apart from the number of pictures and the saving, only one
 * background pixel is checked.
 */
#include "SetupViewFixture.h"

#include "controls/layout/NativePageHost.h"
#include "controls/motion/NativeLayer.h"
#include "design/NativePalette.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

namespace zav::testing {
namespace {

// The four pages of first-run setup, the shortcut page waiting and recognised with its picker open,
// light and dark, for a person to look at.
class FirstRunSetupLook : public SetupViewFixture {
protected:
    // Runs after each appearance from render() and once more from the test framework, so it has to
    // bear being repeated.
    void TearDown() override {
        NativePalette::setMode(NativePalette::Mode::system);
        SetupViewFixture::TearDown();
    }

    // Transitions are ended first, or the picture would catch a page halfway through its fade.
    QImage shot() {
        setup->viewport().finishTransitions();
        setup->primary().titleView().endTransition();
        if (setup->shortcutKeyboard()) {
            if (NativeLayer* layer = NativeLayer::existing(*setup->shortcutKeyboard())) {
                layer->removeFadeTransition();
            }
        }
        QCoreApplication::processEvents();
        QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and DrawChildren alone leaves out the window's own
        // background, so it is filled in here.
        image.fill(NativePalette::windowBackground().resolve(NativePalette::currentAppearance()));
        window->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    std::vector<QImage> render(NativePalette::Mode mode) {
        // Set before the setup is made, so the widgets are built in this appearance.
        NativePalette::setMode(mode);
        std::vector<QImage> shots;
        makeSetup();
        window->resize(720, 640);
        setup->view().setGeometry(window->rect());
        shots.push_back(shot());
        setup->advance();
        shots.push_back(shot());
        setup->advance();
        shots.push_back(shot());
        setup->togglePicker();
        setup->handleShortcutPress();
        setup->closePracticePanel();
        shots.push_back(shot());
        setup->advance();
        setup->backgroundSwitch()->toggle();
        shots.push_back(shot());
        TearDown();
        return shots;
    }
};

TEST_F(FirstRunSetupLook, rendersEveryPageLightAndDark) {
    const std::vector<QImage> light = render(NativePalette::Mode::light);
    const std::vector<QImage> dark = render(NativePalette::Mode::dark);
    ASSERT_EQ(light.size(), 5U);
    const QSize cell = light.front().size();
    // Light on top, dark below: cells of 720 × 640 make a sheet of 3600 × 1280.
    QImage sheet(cell.width() * 5, cell.height() * 2, QImage::Format_RGB32);
    sheet.fill(Qt::gray);
    QPainter painter(&sheet);
    for (std::size_t index = 0; index < light.size(); ++index) {
        painter.drawImage(static_cast<int>(index) * cell.width(), 0, light[index]);
        painter.drawImage(static_cast<int>(index) * cell.width(), cell.height(), dark[index]);
    }
    // The painter has to let go of the image before it is saved.
    painter.end();
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("first-run-setup.png");
    ASSERT_TRUE(sheet.save(path));
    // The window background differs between the appearances.
    EXPECT_NE(light[0].pixelColor(4, 4), dark[0].pixelColor(4, 4));
}

} // namespace
} // namespace zav::testing
