/*
 * Draws sections of the settings page in light and dark and saves them as three PNG sheets beside
 * the test program; the assertions cover only a few texts, the opened tips, one pixel and the
 * saving. Each picture goes through renderSection, which discards the old page and builds a new
 * one, so services and stored choices must be set before the call that should show them. Palette
 * mode, number format, model folders and HF_HUB_CACHE belong to the whole process, so they are set
 * back after use.
 */
#include "SettingsPageFixture.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeInfoButton.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "platform/TextEmbedding.h"
#include "search/AudioSearchModelFolder.h"
#include "search/ClapHubFolder.h"
#include "search/CutShortClapPair.h"
#include "player/OutputDevices.h"
#include "platform/NumberFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include <cstdlib>
#include <fstream>

namespace zav {
namespace {

// The General, Direct Drop, Library and Permissions sections at the page's usual size, and General at the narrowest
// the workspace window leaves it, rendered light (left) and dark (right) into settings-page.png.
class SettingsPageLook : public testing::SettingsPageFixture {
protected:
    // Runs even when an ASSERT has ended a test early, so neither the last picture's mode nor the
    // fixed locale reaches the next test.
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
    // Fixed so the pictures do not vary with the locale of the machine.
    setFormattingLocale("en_US");
    const std::filesystem::path sounds = folder / "Sound Effects";
    std::filesystem::create_directories(sounds);
    model->library().rootURLOverride = sounds;
    std::vector<LibrarySnapshot::Item> items;
    // A four-digit count, which en_US writes with a separator: 1,240.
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
        // C++ leaves open which of the two arguments is drawn first. That does no harm, as each
        // call sets its own mode and builds its own page.
        rendered.emplace_back(render(NativePalette::Mode::light, section, size),
                              render(NativePalette::Mode::dark, section, size));
    }
    const QImage sheet = testing::lightAndDarkSheet(rendered);
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("settings-page.png");
    ASSERT_TRUE(sheet.save(path));
    // The first pair is General at 900 by 640, so the point lies inside both pictures. Equal
    // colours there would mean that the mode had no effect.
    EXPECT_NE(rendered[0].first.pixelColor(400, 600), rendered[0].second.pixelColor(400, 600));
}

// A sound system whose server the test takes away and brings back.
class ServerOutputs final : public OutputDevices::Backend {
public:
    // The same two devices are listed with or without the server; only switchesSystemOutput()
    // follows the flag.
    std::optional<std::vector<OutputDevices::RawDevice>> devices() override {
        std::vector<OutputDevices::RawDevice> list;
        for (const char* name : {"Built-in Speakers", "USB Headphones"}) {
            OutputDevices::RawDevice device;
            device.name = name;
            // The name doubles as the identifier, which is how defaultDeviceUID() matches the
            // second device.
            device.uid = name;
            // The braces make a list with one entry of value 2, not a list of two entries.
            device.outputStreams = std::vector<std::uint32_t>{2};
            list.push_back(device);
        }
        return list;
    }
    std::optional<std::string> defaultDeviceUID() override { return std::string("USB Headphones"); }
    int setDefaultDevice(const std::string&) override { return 0; }
    bool switchesSystemOutput() override { return server; }
    bool server = true;
};

// The rows that follow the sound server, the notifier, the chosen model and the data folder: Audio
// output with and without a server (its tip open), Permissions with and without a notifier, Library while
// a chosen model loads, and Storage with its tip open; light (left) and dark (right) into
// settings-followers.png.
TEST_F(SettingsPageLook, rendersTheRowsThatFollowTheServerTheNotifierTheModelAndTheFolder) {
    const QSize usual(900, 640);
    // The section, and under it the tip of its first info button opened by a click, when `tip`.
    const auto shot = [&](NativePalette::Mode mode, const std::string& section, bool tip) {
        // Stays null unless a tip is opened and grabbed, which is how the code below knows whether
        // to add one.
        QImage tipImage;
        QImage sectionImage = renderSection(mode, section, usual, [&](QWidget&) {
            if (!tip) {
                return;
            }
            NativeInfoButton* info = nullptr;
            for (NativeInfoButton* button : page().sectionPage(section)->findChildren<NativeInfoButton*>()) {
                // The first button found is kept unless a later one's text begins with "Kept in";
                // among several of those, the last wins.
                if (info == nullptr || button->popover().text().startsWith(QStringLiteral("Kept in"))) {
                    info = button;
                }
            }
            // An ASSERT inside a lambda leaves only the lambda. The test is marked failed, but the
            // drawing goes on and the section comes back without its tip.
            ASSERT_NE(info, nullptr);
            test::clickAt(*info, info->rect().center());
            test::runPostedEvents();
            ASSERT_TRUE(info->popover().isShown());
            // The tip is grabbed on its own while it is open, then closed before renderSection
            // grabs the window.
            tipImage = info->popover().popover()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            info->popover().close();
        });
        if (tipImage.isNull()) {
            return sectionImage;
        }
        // A section 640 high with a tip 100 high gives a picture 748 high, the tip starting at 648
        // below a grey gap of 8. The width stays that of the section.
        QImage withTip(sectionImage.width(), sectionImage.height() + tipImage.height() + 8, QImage::Format_RGB32);
        withTip.fill(Qt::gray);
        QPainter painter(&withTip);
        painter.drawImage(0, 0, sectionImage);
        painter.drawImage(16, sectionImage.height() + 8, tipImage);
        return withTip;
    };
    std::vector<std::pair<QImage, QImage>> rendered;
    const auto both = [&](const std::string& section, bool tip) {
        rendered.emplace_back(shot(NativePalette::Mode::light, section, tip), shot(NativePalette::Mode::dark, section, tip));
    };
    auto outputs = std::make_shared<ServerOutputs>();
    pageServices.outputDevices = outputs;
    both("output", true);
    // The services hold this same object, so flipping the flag is enough for the next pages to see
    // the server gone.
    outputs->server = false;
    both("output", true);

    NotificationAccess access = NotificationAccess::unavailable;
    // Answers at once and reads access by reference, so the assignment further down changes the
    // reply without a new callback.
    pageServices.notificationAccess = [&](std::function<void(NotificationAccess)> done) { done(access); };
    both("permissions", false);
    access = NotificationAccess::allowed;
    both("permissions", false);

    // Keeps the check of the chosen folder from running, so the row is still at "Checking…" when
    // the picture is taken.
    testing::HeldWork background;
    pageServices.background = &background;
    const std::filesystem::path chosen = folder / "Models" / "my-model";
    std::filesystem::create_directories(chosen);
    for (const NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        QImage image = renderSection(mode, "library", usual, [&](QWidget&) {
            // Stands in for the folder dialog and returns the prepared folder immediately.
            page().onChooseSentenceModelFolder = [chosen] { return std::optional<std::filesystem::path>(chosen); };
            page().refresh();
            NativeButton& choose = page().chooseMeaningModel();
            test::clickAt(choose, choose.rect().center());
            test::runPostedEvents();
            ASSERT_EQ(page().meaningModel().text(), QStringLiteral("Checking…"));
        });
        // Light comes first in the loop and opens a pair with an empty second picture, which the
        // dark round fills.
        if (mode == NativePalette::Mode::light) {
            rendered.emplace_back(image, QImage());
        } else {
            rendered.back().second = image;
        }
        // Only now does the check run, followed by whatever it put on the main queue. Doing both
        // here finishes the work while its page still exists and leaves none for the next round.
        background.runAll();
        queue.runPending();
    }
    // The choice made by the clicks is kept outside the page, so building a new one would not
    // clear it.
    setSentenceModelFolder(std::nullopt);
    // The Storage pages get no held executor, since nothing would run its work any more.
    pageServices.background = nullptr;
    both("storage", true);

    const QImage sheet = testing::lightAndDarkSheet(rendered);
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("settings-followers.png");
    ASSERT_TRUE(sheet.save(path));
}

// The Library section's "Search by sound" row while a chosen pair loads, after a damaged one failed to,
// and with the trained pair of the hub's cache once it loaded (where the cache holds one); light (left)
// and dark (right) into settings-sound-model.png.
TEST_F(SettingsPageLook, rendersTheSoundModelRowWhileAPairLoadsWhenItFailedAndWhenItLoaded) {
    const char* before = std::getenv("HF_HUB_CACHE");
    // Copied because the pointer from getenv may no longer be valid once the variable is set
    // again. An empty optional records that it was not set at all.
    const std::optional<std::string> kept = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
    std::optional<std::filesystem::path> trained;
    // The first model name with a snapshot wins. The search has to come before the variable is
    // pointed at an empty folder, where none would be found.
    for (const std::string_view name : kClapModels) {
        if (!trained) {
            trained = modelHubSnapshot(name);
        }
    }
    ::setenv("HF_HUB_CACHE", (folder / "empty-hub").c_str(), 1);
    // A pair whose weights are cut short, one for each appearance (an outcome is remembered).
    const auto damagedPair = [&](const char* where) {
        const std::filesystem::path pair = folder / where / "my-pair";
        test::writeCutShortClapPair(pair);
        return pair;
    };
    const QSize usual(900, 800); // tall enough for the row's note
    testing::HeldWork background;
    pageServices.background = &background;
    std::vector<std::pair<QImage, QImage>> rendered;
    // An empty pair for the loop to fill, light into first and dark into second.
    rendered.emplace_back();
    for (const NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        // Each round starts without a chosen pair, both in the process and in the stored state;
        // otherwise the dark page would begin with the light round's folder.
        setClapModelFolder(std::nullopt);
        model->setStateValue(std::string(kClapModelFolderStateKey), nlohmann::json(nullptr));
        const std::filesystem::path chosen = damagedPair(mode == NativePalette::Mode::light ? "Models" : "Library Models");
        QImage image = renderSection(mode, "library", usual, [&](QWidget&) {
            // The sound model's button uses this same callback, despite the name.
            page().onChooseSentenceModelFolder = [chosen] { return std::optional<std::filesystem::path>(chosen); };
            page().refresh();
            NativeButton& choose = page().chooseSoundModel();
            test::clickAt(choose, choose.rect().center());
            test::runPostedEvents();
            ASSERT_EQ(page().soundModel().text(), QStringLiteral("Checking…"));
        });
        (mode == NativePalette::Mode::light ? rendered.back().first : rendered.back().second) = image;
        // The cut-short pair is loaded here, after its "Checking…" picture, and its failure is
        // what the next two pictures show.
        background.runAll();
        queue.runPending();
    }
    // Nothing was cleared after the loop, so both pictures show the failure of the dark round's
    // pair.
    rendered.emplace_back(renderSection(NativePalette::Mode::light, "library", usual),
                          renderSection(NativePalette::Mode::dark, "library", usual));
    // Only the ending is compared, which leaves the text before it free.
    ASSERT_TRUE(page().soundModelNote().text().endsWith(QStringLiteral("Choose another model folder, or use the hub's model.")))
        << page().soundModelNote().text().toStdString();
    if (trained) {
        // With no folder chosen, the pair comes from the hub's cache. A snapshot lies at
        // root/models--name/snapshots/revision, so three steps up from it give the root that the
        // variable needs.
        setClapModelFolder(std::nullopt);
        model->setStateValue(std::string(kClapModelFolderStateKey), nlohmann::json(nullptr));
        ::setenv("HF_HUB_CACHE", trained->parent_path().parent_path().parent_path().c_str(), 1);
        (void)checkClapPair();
        // The pair was checked directly just before, and its outcome is remembered, so these pages
        // need not wait for work held in the executor.
        rendered.emplace_back(renderSection(NativePalette::Mode::light, "library", usual),
                              renderSection(NativePalette::Mode::dark, "library", usual));
        EXPECT_TRUE(page().soundModelNote().text().endsWith(QStringLiteral(", which also makes the sound classes.")))
            << page().soundModelNote().text().toStdString();
    }
    setClapModelFolder(std::nullopt);
    // A variable that was not set before is removed again, because an empty value is not the same
    // as none.
    if (kept) {
        ::setenv("HF_HUB_CACHE", kept->c_str(), 1);
    } else {
        ::unsetenv("HF_HUB_CACHE");
    }
    // Holds two pairs, or three when the cache had a trained model.
    const QImage sheet = testing::lightAndDarkSheet(rendered);
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("settings-sound-model.png");
    ASSERT_TRUE(sheet.save(path));
}

} // namespace
} // namespace zav
