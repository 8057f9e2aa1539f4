#include "SettingsPageFixture.h"
#include "design/NativePalette.h"
#include "platform/NumberFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

namespace zav {
namespace {

// The General, Direct Drop, Library and Permissions sections at the page's usual size, and General at the narrowest
// the workspace window leaves it, rendered light (left) and dark (right) into settings-page.png.
class SettingsPageLook : public testing::SettingsPageFixture {
protected:
    void TearDown() override {
        NativePalette::setMode(NativePalette::Mode::system);
        setFormattingLocale("");
        SettingsPageFixture::TearDown();
    }

    QImage render(NativePalette::Mode mode, const std::string& section, QSize size) {
        return renderSection(mode, section, size);
    }
};

TEST_F(SettingsPageLook, rendersTheSectionsLightAndDark) {
    setFormattingLocale("en_US");
    const std::filesystem::path sounds = folder / "Sound Effects";
    std::filesystem::create_directories(sounds);
    model->library().rootURLOverride = sounds;
    std::vector<LibrarySnapshot::Item> items;
    for (int index = 0; index < 1240; ++index) {
        items.push_back(testing::itemAt("Pack/" + std::to_string(index) + ".wav"));
    }
    model->content().setItems(std::move(items));

    const QSize usual(900, 640);
    const QSize narrowest(680, 500);
    const std::vector<std::pair<std::string, QSize>> shots = {
        {"general", usual}, {"send", usual}, {"library", usual}, {"permissions", usual}, {"general", narrowest}};
    std::vector<std::pair<QImage, QImage>> rendered;
    for (const auto& [section, size] : shots) {
        rendered.emplace_back(render(NativePalette::Mode::light, section, size),
                              render(NativePalette::Mode::dark, section, size));
    }
    const QImage sheet = testing::lightAndDarkSheet(rendered);
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("settings-page.png");
    ASSERT_TRUE(sheet.save(path));
    EXPECT_NE(rendered[0].first.pixelColor(400, 600), rendered[0].second.pixelColor(400, 600));
}

} // namespace
} // namespace zav
