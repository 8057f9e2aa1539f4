#include "QtTestSupport.h"
#include "ShellLifeFixture.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "design/NativePalette.h"
#include "shell/NativeUpdates.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QThread>

namespace zav {
namespace {

using testing::ShellLifeFixture;

// Release notes with every section filled.
nlohmann::json fullReleaseJSON(std::int64_t build, const std::string& version, const std::string& date) {
    return {{"version", version},
            {"build", build},
            {"date", date},
            {"sections",
             {{"New features", {"Tabs keep their own search and screen.", "Gather sounds from every drive."}},
              {"Improvements", {"Search by sound answers twice as fast on large libraries."}},
              {"Studio", {"No Studio changes in this version."}},
              {"Security", {"None."}},
              {"Fixes", {"Quitting while an import runs waits for the current file."}}}}};
}

class ShellDialogsLook : public ShellLifeFixture {
protected:
    void TearDown() override {
        if (controller) {
            controller->window().hide();
        }
        ShellLifeFixture::TearDown();
        NativePalette::setMode(NativePalette::Mode::system);
    }

    QImage grabWindow() {
        test::runPostedEvents();
        test::advanceAnimations(600);
        return controller->window().grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The window with `alert` shown as its in-window dialog.
    QImage withDialog(const NativeAlert& alert) {
        NativeInlineDialog dialog(alert, controller->window(), nullptr);
        dialog.open();
        const QImage image = grabWindow();
        dialog.finish(alert.cancelIndex());
        test::runPostedEvents();
        return image;
    }

    // The window with a sheet drawn over its top centre, as the desktop shows a window-modal dialog.
    QImage withSheet(QWidget& sheet) {
        QImage image = grabWindow();
        sheet.show();
        test::runPostedEvents();
        const QImage drawn = sheet.grab().toImage();
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(0, 0, 0, 60));
        painter.drawImage(QPoint((image.width() - drawn.width()) / 2, 40), drawn);
        return image;
    }

    std::vector<QImage> renderAll() {
        std::vector<QImage> images;
        // The first Quit's question and Start Over, as the commands build them.
        model->setStateValue("native:background-prompt-seen", false);
        prompts.answer(alertResponse(2));
        life->background.quitOrContinueInBackground([] {}, [] {});
        images.push_back(withDialog(prompts.alerts.back()));
        QPointer<NativeCheck> remember;
        images.push_back(withDialog(QuitQuestions::makeQuitQuestion(QStringLiteral("Alt+Space"), remember)));
        // Start Over asks only while nothing runs (the library's own analysis may have begun).
        const auto running = model->activity().activities();
        for (const auto& activity : running) {
            model->activity().cancel(activity.id);
        }
        prompts.answer(alertResponse(0));
        life->quit.confirmStartOver();
        images.push_back(withDialog(prompts.alerts.back()));
        // What's new with two releases.
        std::vector<NativeReleaseNotes> notes = {
            *NativeReleaseNotes::decode(fullReleaseJSON(301, "1.6", "2025-04-14").dump()),
            *NativeReleaseNotes::decode(fullReleaseJSON(300, "1.5", "2025-03-03").dump())};
        NativeReleasePanel sheet(notes, {}, &controller->window());
        images.push_back(withSheet(sheet));
        sheet.hide();
        // The self-check report.
        prompts.answer(alertResponse(0));
        Job<void> check = life->diagnostics.runSelfCheck();
        EXPECT_TRUE(queue.runUntil([&check] { return check.isDone(); }));
        images.push_back(withDialog(prompts.alerts.back()));
        // The setup host over the workspace.
        life->setup.showFirstRunSetup();
        images.push_back(grabWindow());
        life->setup.setupFinished(true);
        return images;
    }
};

TEST_F(ShellDialogsLook, rendersTheShellsDialogsLightAndDark) {
    open({{"native:setup-version", 2}, {"native:theme-mode", "light"}});
    environment = makeEnvironment();
    environment.setupView = makePlaceholderSetupView();
    life = std::make_unique<WorkspaceLife>(*controller, environment);
    giveSounds({"Door slam heavy", "Footsteps gravel", "Rain on window", "Whoosh fast"});
    model->library().rootURLOverride = folder / "library";
    std::filesystem::create_directories(folder / "library");
    controller->window().resize(1000, 680);
    test::showActive(controller->window());
    const std::vector<QImage> light = renderAll();
    model->setStateValue("native:theme-mode", "dark");
    controller->refreshWorkspace();
    const std::vector<QImage> dark = renderAll();
    ASSERT_EQ(light.size(), 6u);
    ASSERT_EQ(dark.size(), 6u);

    const QSize cell = light.front().size();
    QImage sheet(cell.width() * 3, cell.height() * 4, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    {
        QPainter painter(&sheet);
        for (std::size_t i = 0; i < 6; ++i) {
            const int column = static_cast<int>(i % 3);
            const int row = static_cast<int>(i / 3);
            painter.drawImage(column * cell.width(), row * cell.height(), light[i]);
            painter.drawImage(column * cell.width(), (row + 2) * cell.height(), dark[i]);
        }
    }
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("shell-dialogs.png");
    ASSERT_TRUE(sheet.save(path));
    // The window ignores typed keys for a moment after a dialog ends; let that pass for the tests after.
    for (int wait = 0; wait < 30 && NativeInlineDialog::isWithinKeyPauseAfterDismissal(); ++wait) {
        QThread::msleep(50);
    }
    // Each picture differs from the plain window (something was drawn over it), light from dark.
    for (std::size_t i = 0; i + 1 < 6; ++i) {
        EXPECT_NE(light[i], light[5]) << i;
        EXPECT_NE(light[i], dark[i]) << i;
    }
}

} // namespace
} // namespace zav
