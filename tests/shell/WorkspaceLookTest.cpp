#include "QtTestSupport.h"
#include <QMenu>

#include "ChromeFixture.h"
#include "controls/tables/NativeOutlineView.h"
#include "shell/WorkspacePlayer.h"

#include "design/NativePalette.h"
#include <QItemSelectionModel>
#include <QTest>
#include <fstream>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

namespace zav {
namespace {

using testing::ChromeFixture;
using json = nlohmann::json;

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

class WorkspaceLook : public ChromeFixture {
protected:
    void TearDown() override {
        if (controller) {
            controller->window().hide();
        }
        ChromeFixture::TearDown();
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
// to workspace-window.png beside the test program for a person to look at: three tabs (the active one
// joined to the page, one hovered), the sidebar with counts, coloured pools, a project, tags and a selected
// row, and the dock playing a sound with a region.
TEST_F(WorkspaceLook, rendersTheWorkspaceWindowLightAndDark) {
    beforeWindow = [this] {
        projectStore->documentValue["projects"] =
            json::array({{{"id", "p1"},
                          {"name", "Harbour film"},
                          {"color", "Teal"},
                          {"cues", json::array({{{"id", "a"}}, {{"id", "b"}}})}}});
    };
    openChrome({{"native:setup-version", 2},
                {"native:theme-mode", "light"},
                {"native:sidebar-expanded", json::array({"discover", "pools", "projects", "tags"})}});
    std::filesystem::create_directories(folder / "library" / "Pack");
    const std::vector<std::string> names = {
        "Door slam heavy", "Footsteps gravel", "Rain on window", "Thunder distant", "Whoosh fast",
        "Glass break",     "Crowd murmur",     "Wind howl",      "Button click",    "Engine idle"};
    for (const std::string& name : names) {
        std::ofstream(folder / "library" / "Pack" / (name + ".wav")) << name;
    }
    giveSounds(names);
    const LibrarySnapshot::Item door = model->items()[0];
    model->toggleFavorites({door.id, model->items()[2].id});
    model->addTag("impact", {door.id});
    model->addTag("Interior", {door.id});
    PeaksByID peaks;
    std::vector<std::uint8_t> heights;
    for (int i = 0; i < 90; ++i) {
        heights.push_back(static_cast<std::uint8_t>(10 + (i * 37 % 80)));
    }
    peaks[door.id] = PeakSnapshot{4, 48000, 2, heights, std::nullopt};
    model->setPeaks(peaks);
    controller->window().resize(1360, 840);
    test::showActive(controller->window());
    // Three tabs: the Explorer on the favourites (active), on a tag, and Organize.
    controller->newTab();
    controller->showScreen(QStringLiteral("organize"));
    controller->newTab();
    model->setFilter("tag:impact");
    controller->refreshWorkspace();
    controller->selectTab(0);
    model->setFilter("favorites");
    controller->refreshWorkspace();
    model->playSound(door, false, false, std::nullopt, std::nullopt);
    queue.runUntil([&] { return model->transport().playingID() == door.id; });
    engine().setCurrentTime(1.4);
    controller->setRegionFromWaveform(SoundRegion{1.0, 2.6});
    controller->refreshWorkspace();
    test::advanceAnimations(600);
    // The pointer rests on the second tab.
    QTest::mouseMove(controller->tabStrip().buttons()[1], QPoint(40, 15));
    test::runPostedEvents();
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
    const QRect page(light.width() / 2, light.height() / 3, light.width() / 3, light.height() / 4);
    EXPECT_EQ(controller->tabs().size(), 3u);
    EXPECT_TRUE(controller->playerVisible());
    EXPECT_GT(meanLuminance(light, page), 200);
    EXPECT_LT(meanLuminance(dark, page), 80);
    EXPECT_NE(light, dark);
}

} // namespace
} // namespace zav
