#include "QtTestSupport.h"
#include "ShellFixture.h"
#include "design/NativePalette.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

namespace zav {
namespace {

using testing::ShellFixture;

// The mean luminance (0…255) of `area` in `image`.
double meanLuminance(const QImage& image, const QRect& area) {
    double sum = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4) {
        for (int x = area.left(); x <= area.right(); x += 4) {
            const QColor colour = image.pixelColor(x, y);
            sum += 0.2126 * colour.red() + 0.7152 * colour.green() + 0.0722 * colour.blue();
            ++count;
        }
    }
    return count ? sum / count : 0;
}

class WorkspaceLook : public ShellFixture {
protected:
    void TearDown() override {
        if (controller) {
            controller->window().hide();
        }
        ShellFixture::TearDown();
        NativePalette::setMode(NativePalette::Mode::system);
        NativePalette::setColours(NativePalette::Colours::vivid);
    }

    QImage render() {
        controller->refreshWorkspace();
        test::runPostedEvents();
        test::advanceAnimations(600);
        return controller->window().grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// The workspace window with its placeholder pages over a few sounds, light above and dark below, written
// to workspace-window.png beside the test program for a person to look at.
TEST_F(WorkspaceLook, rendersTheWorkspaceWindowLightAndDark) {
    open({{"native:setup-version", 2}, {"native:theme-mode", "light"}});
    giveSounds({"Door slam heavy", "Footsteps gravel", "Rain on window", "Thunder distant", "Whoosh fast",
                "Glass break", "Crowd murmur", "Wind howl", "Button click", "Engine idle"});
    controller->window().resize(1360, 840);
    test::showActive(controller->window());
    model->activity().postNotice("Library is up to date.", NativeActivityCenter::LogEntry::Outcome::done);
    const QImage light = render();

    model->setStateValue("native:theme-mode", "dark");
    const QImage dark = render();
    ASSERT_EQ(light.size(), dark.size());
    ASSERT_FALSE(light.isNull());

    QImage sheet(light.width(), light.height() * 2, QImage::Format_RGB32);
    {
        QPainter painter(&sheet);
        painter.drawImage(0, 0, light);
        painter.drawImage(0, light.height(), dark);
    }
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("workspace-window.png");
    ASSERT_TRUE(sheet.save(path));

    // The page area follows the appearance; the sidebar and the page differ from nothing drawn.
    const QRect page(light.width() / 2, light.height() / 2, light.width() / 3, light.height() / 3);
    EXPECT_GT(meanLuminance(light, page), 200);
    EXPECT_LT(meanLuminance(dark, page), 80);
    EXPECT_NE(light, dark);
}

} // namespace
} // namespace zav
