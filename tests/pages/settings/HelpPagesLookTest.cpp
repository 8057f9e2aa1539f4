/*
 * Draws the help pages and the feedback prompt off screen in the light and dark palettes and saves
 * each set of pairs as one image beside the test program. The setup joins the resource catalogue
 * with the short test guide and fills the library. The render methods then set the palette, build
 * the widgets afresh and grab them. Palette mode, number locale and the shared feedback object
 * live outside the fixture, so a test that changes them has to put them back.
 */
#include "HelpPagesFixture.h"
#include "SettingsPageFixture.h"
#include "design/NativePalette.h"
#include "pages/settings/NativeBetaFeedback.h"
#include "pages/settings/NativeHowToContent.h"
#include "platform/BundleInfo.h"
#include "platform/NumberFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QPlainTextEdit>

#include <fstream>

namespace zav {
namespace {

// The how-to page unfiltered, filtered to a few rows and empty, and the guide with three sections, light
// (left) and dark (right) into help-pages.png; the feedback prompt with a rating chosen into
// feedback-sheet.png.
class HelpPagesLook : public testing::HelpPagesFixture {
protected:
    void SetUp() override {
        // Pins the grouping of large counts, so the picture does not depend on the locale of the
        // machine.
        setFormattingLocale("en_US");
        std::ifstream file(resourcesFolder() / "catalog.json");
        nlohmann::json catalog = nlohmann::json::parse(file);
        // The how-to topics stay as the resource file has them; the guide is swapped for the three
        // short sections so that its picture stays small.
        catalog["guide"] = testing::helpTestCatalog()["guide"];
        openWithCatalog(catalog);
        std::vector<std::string> sounds;
        for (int index = 0; index < 1240; ++index) {
            // index % 7 spreads the 1240 sounds over seven packs, Pack 0 to Pack 6; the running
            // index keeps the paths distinct.
            sounds.push_back("Pack " + std::to_string(index % 7) + "/" + std::to_string(index) + ".wav");
        }
        setSounds(sounds);
    }
    void TearDown() override {
        // The palette mode is static state and would otherwise carry over into the next test of
        // the same process.
        NativePalette::setMode(NativePalette::Mode::system);
        setFormattingLocale("");
        HelpPagesFixture::TearDown();
    }

    // Returns a picture of one page in one mode. The mode is set before the page is made, so the
    // widgets are built under the palette they are drawn with.
    QImage render(NativePalette::Mode mode, bool guide, const QString& query, QSize size = QSize(820, 620)) {
        NativePalette::setMode(mode);
        // Drops the page of the previous shot; the next one starts without its query or its
        // colours.
        pages.clear();
        NativeReferenceController& page = this->page(guide);
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(size);
        // The first call of view() loads the view. It has to come before buildGuide, because an
        // unloaded how-to page ignores a query.
        page.view().setParent(&window);
        page.view().setGeometry(window.rect());
        page.buildGuide(query);
        NativePalette::paintWindowBackground(window);
        test::showActive(window);
        // Showing the window comes first, then the refresh of the whole tree, then the posted
        // events, so that pending layout and paint work is done when the picture is taken.
        NativePalette::refreshViewTree(window);
        test::runPostedEvents();
        // RGB32 has no alpha channel, so the saved sheet shows opaque pixels.
        QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The window is a local object and deletes its children when it ends. Taking the view out
        // first keeps it alive for the controller in pages, which still refers to it.
        page.view().setParent(nullptr);
        return image;
    }

    // Returns a null image when no sheet was presented; the caller has to check for that before
    // saving.
    QImage renderSheet(NativePalette::Mode mode) {
        NativePalette::setMode(mode);
        QWidget window;
        window.resize(560, 460);
        // This is one object for the whole process, so the queue and the hook set here outlast the
        // call unless they are put back.
        NativeBetaFeedback& feedback = NativeBetaFeedback::shared();
        feedback.setQueue(&queue);
        feedback.sendsFeedback = [] { return true; }; // as a build with a feedback address
        feedback.present(&window, *model, "prompt");
        NativeFeedbackSheet* sheet = feedback.current();
        EXPECT_NE(sheet, nullptr);
        if (sheet == nullptr) {
            feedback.sendsFeedback = &NativeBetaFeedback::buildSendsFeedback;
            return {};
        }
        // Without a parent the sheet becomes a window of its own and can be grabbed alone.
        // setParent also hides a widget, which is why it is shown again further down.
        sheet->setParent(nullptr);
        sheet->setWindowFlags(Qt::Window);
        sheet->setAutoFillBackground(true);
        NativePalette::paintWindowBackground(*sheet);
        // A rating and some words are filled in before showing, so the picture has the chosen
        // state and not the empty form.
        sheet->chooseRating(3);
        sheet->words().setPlainText(QStringLiteral("Search by sound finds my whooshes in seconds."));
        test::showActive(*sheet);
        NativePalette::refreshViewTree(*sheet);
        test::runPostedEvents();
        QImage image = sheet->grab().toImage().convertToFormat(QImage::Format_RGB32);
        sheet->close();
        test::runPostedEvents();
        // The queue belongs to the fixture and ends with it, so the shared object must not keep
        // its address.
        feedback.setQueue(nullptr);
        feedback.sendsFeedback = &NativeBetaFeedback::buildSendsFeedback;
        return image;
    }

    QString outputPath(const char* name) const {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
    }
};

TEST_F(HelpPagesLook, rendersTheHelpPagesLightAndDark) {
    struct Shot {
        bool guide;
        QString query;
    };
    // In order: every row, a query that leaves a few rows, a query meant to match nothing, and the
    // guide.
    const std::vector<Shot> shots = {{false, QString()}, {false, QStringLiteral("project")},
                                     {false, QStringLiteral("theremin")}, {true, QString()}};
    std::vector<std::pair<QImage, QImage>> rendered;
    for (const Shot& shot : shots) {
        // The order in which the two arguments are evaluated is unspecified. That does no harm, as
        // render sets its own mode and makes its own page.
        rendered.emplace_back(render(NativePalette::Mode::light, shot.guide, shot.query),
                              render(NativePalette::Mode::dark, shot.guide, shot.query));
    }
    ASSERT_TRUE(testing::lightAndDarkSheet(rendered).save(outputPath("help-pages.png")));
    // A point near the lower left corner of the 820 by 620 picture. Equal colours there would mean
    // that the mode did not reach the background and both halves show the same palette.
    EXPECT_NE(rendered[0].first.pixelColor(10, 600), rendered[0].second.pixelColor(10, 600));
}

TEST_F(HelpPagesLook, rendersTheFeedbackPromptWithARatingChosen) {
    const QImage light = renderSheet(NativePalette::Mode::light);
    const QImage dark = renderSheet(NativePalette::Mode::dark);
    // renderSheet gives a null image when the prompt did not open, so the test stops before it
    // saves an empty picture.
    ASSERT_FALSE(light.isNull());
    ASSERT_TRUE(testing::lightAndDarkSheet({{light, dark}}).save(outputPath("feedback-sheet.png")));
}

} // namespace
} // namespace zav
