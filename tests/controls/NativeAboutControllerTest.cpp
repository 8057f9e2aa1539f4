/*
 * Drives the About window's controller from outside: each test builds it from a hand-made bundle
 * description and a licence folder, calls show(), picks sections and notices, then reads the
 * widgets back. The window exists only once show() has run, so checks on its contents come after
 * that call. The section list, the heading, the text view and the notice chooser are checked
 * together, because one choice of row has to update them all. The fixture puts the menus on a
 * manual queue while a test runs. Only the final test changes the process-wide palette, and it
 * puts the earlier mode back.
 */
#include "controls/dialogs/NativeAboutController.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/menus/NativeMenuSupport.h"
#include "controls/tables/NativeTableView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativeAccessibleMaterial.h"
#include "design/NativePalette.h"
#include "platform/BundleInfo.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"

#include "QtTestSupport.h"
#include "TestPaths.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QTextBlock>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <fstream>
#include <stdlib.h>

namespace zav {
namespace {

// mkdtemp replaces the six X's inside the buffer it is given, so the pattern has to be a writable
// string, and after the call that same string holds the real folder name. Each call makes a new
// folder, so repeated runs don't meet each other's files.
std::filesystem::path privateFolder(const std::string& prefix) {
    std::string pattern = (testRunFolder() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Binary mode keeps the bytes as given, which the invalid text below relies on. The stream closes
// on return, so the file is complete before a controller reads it.
void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

// An absent argument leaves its key out of the object instead of storing null, so a test can
// present a bundle that never had the entry.
nlohmann::json bundle(std::optional<std::string> version, std::optional<std::string> build,
                      std::optional<std::string> tag = std::nullopt) {
    nlohmann::json info = {{"CFBundleIdentifier", "com.zavlib.mac"}};
    if (version)
        info["CFBundleShortVersionString"] = *version;
    if (build)
        info["CFBundleVersion"] = *build;
    if (tag)
        info["ZAVComparisonBuild"] = *tag;
    return info;
}

// The real notices from the source tree, so a renamed or missing licence file fails these tests.
std::filesystem::path shippedLicenses() {
    return test::sourceResourcesFolder() / "Licenses";
}

// Reads plain text, so the comparisons don't depend on markup or links. The callers show the
// window first.
QString shownText(const NativeAboutController& about) {
    return about.text()->document()->toPlainText();
}

// setMenuQueue is handed the address of a fixture member, so TearDown must clear it before the
// fixture, and the queue with it, is destroyed. Controllers are locals of the test body and are
// gone by then.
class NativeAboutControllerTest : public ::testing::Test {
protected:
    void SetUp() override { setMenuQueue(&queue); }
    void TearDown() override { setMenuQueue(nullptr); }

    ManualMainQueue queue;
};

TEST_F(NativeAboutControllerTest, theVersionLineAndTitleNameTheBuild) {
    EXPECT_EQ(NativeAboutController::versionText(bundle("2.4.0", "2.4.0")), "Version 2.4.0 (2.4.0)");
    EXPECT_EQ(NativeAboutController::versionText(bundle(std::nullopt, std::nullopt)),
              "Version Development (—)");
    // The comparison tag takes the build number's place in the brackets, while the version in
    // front stays.
    EXPECT_EQ(NativeAboutController::versionText(bundle("2.4.0", "2.4.0", "A-251")), "Version 2.4.0 (A-251)");
    // A value of the wrong type counts as missing: the number 7 gives the same text as no version
    // at all, with no exception from the JSON access.
    nlohmann::json odd = bundle(std::nullopt, std::nullopt);
    odd["CFBundleShortVersionString"] = 7;
    EXPECT_EQ(NativeAboutController::versionText(odd), "Version Development (—)");

    EXPECT_EQ(NativeAboutController::productName(bundle("1", "1")), "ZAV Vorlek");
    EXPECT_EQ(NativeAboutController::productName(bundle("1", "1", "A-300")), "ZAV Vorlek A-251");

    // Build 77 differs from both the version and the tag, so the label checked below would show it
    // if the tag did not win.
    NativeAboutController comparison(bundle("2.4.0", "77", "A-300"), shippedLicenses());
    comparison.show();
    EXPECT_EQ(comparison.window()->windowTitle(), "About ZAV Vorlek A-251");
    EXPECT_EQ(comparison.productLabel()->text(), "ZAV Vorlek A-251");
    EXPECT_EQ(comparison.versionLabel()->text(), "Version 2.4.0 (A-300)");
    EXPECT_EQ(comparison.checkForUpdatesButton()->toolTip(),
              "Look for a newer version of ZAV Vorlek A-251 now");

    // The application's own controller reads the bundle information of this build.
    EXPECT_EQ(NativeAboutController::versionText(mainBundleInfo()).left(8), "Version ");
}

// Closing must hide the window, not destroy it: the second show() has to return the same pointer
// with the chosen section still in place.
TEST_F(NativeAboutControllerTest, oneWindowHoweverOftenShownWithItsSizeAndSection) {
    NativeAboutController about(bundle("1.0", "1"), shippedLicenses());
    EXPECT_EQ(about.window(), nullptr);
    about.renderSection(); // nothing before there is a window
    about.show();
    QWidget* window = about.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(760, 540));
    EXPECT_EQ(window->minimumSize(), QSize(660, 440));
    EXPECT_TRUE(hasWindowMaterial(*window));
    EXPECT_EQ(window->focusWidget(), about.navigation());
    about.selectSection(2);
    window->close();
    EXPECT_FALSE(window->isVisible());
    about.show();
    EXPECT_EQ(about.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(about.section(), NativeAboutController::Section::contributors);
    EXPECT_EQ(about.heading()->text(), "Contributors");
    // topLevelWidgets also lists hidden windows, so a second About window would be counted even if
    // it were never visible. Each title comparison adds 0 or 1.
    int aboutWindows = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        aboutWindows += top->windowTitle() == "About ZAV Vorlek";
    EXPECT_EQ(aboutWindows, 1);
}

TEST_F(NativeAboutControllerTest, eachSectionShowsItsTextAndTheChooserOnlyOnCredits) {
    NativeAboutController about(bundle("1.0", "1"), shippedLicenses());
    about.show();
    struct Case {
        int row;
        const char* heading;
        const char* contains;
        bool chooser;
    };
    // The row is also compared with the section's enum value, so the order of the list and the
    // order of the enum have to stay the same.
    const Case cases[] = {
        {0, "About", "A sound design workspace for finding, organizing and using your sounds.", false},
        {1, "License", "GNU General Public License", false},
        {2, "Contributors", "Third-party software and model authors are acknowledged in Credits.", false},
        {3, "Credits", "Freesound is a project of the Music Technology Group", true},
    };
    for (const Case& c : cases) {
        // Goes through the list instead of selectSection, so the path from a selected row to the
        // controller is tested too.
        about.navigation()->selectRow(c.row);
        EXPECT_EQ(int(about.section()), c.row);
        EXPECT_EQ(about.heading()->text(), c.heading);
        EXPECT_TRUE(shownText(about).contains(c.contains)) << c.heading;
        EXPECT_EQ(about.noticePicker()->isVisible(), c.chooser) << c.heading;
        // The cursor is back at the start after each change, so a new section doesn't open at a
        // position left from the one before.
        EXPECT_EQ(about.text()->textCursor().position(), 0);
    }
    // Sections use paragraph spacing 12 with line spacing 3.
    const QTextBlockFormat format = about.text()->document()->firstBlock().blockFormat();
    EXPECT_EQ(format.bottomMargin(), 12);
    // With LineDistanceHeight the 3 is extra space added between lines, not a percentage or a full
    // line height. The loop ended on row 3, so this is the format of Credits.
    EXPECT_EQ(format.lineHeight(), 3);
    EXPECT_EQ(format.lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));

    // The licence section links the licence's text.
    about.selectSection(1);
    EXPECT_TRUE(about.text()->document()->toHtml().contains("https://www.gnu.org/licenses/gpl-3.0.html"));
    EXPECT_TRUE(about.text()->openExternalLinks());
    EXPECT_TRUE(about.text()->isReadOnly());
}

TEST_F(NativeAboutControllerTest, theNoticesThisBuildShipsAreShownAndAcknowledgementsComeBack) {
    NativeAboutController about(bundle("1.0", "1"), shippedLicenses());
    about.show();
    about.selectSection(3);
    const QStringList expectedItems{"Acknowledgements", "Studio instruments — Fluid (R3) MIT",
                                    "WordNet — WordNet 3.0 License", "Lucide — ISC"};
    EXPECT_EQ(
        QStringList(about.noticePicker()->itemTitles().begin(), about.noticePicker()->itemTitles().end()),
        expectedItems);
    const char* expectedStarts[] = {"Fluid (R3)", "WordNet 3.0", "ISC License"};
    // Item 0 is the acknowledgements, so the notices start at 1 and item 1 matches
    // expectedStarts[0].
    for (int index = 1; index <= 3; ++index) {
        about.chooseNotice(index);
        EXPECT_TRUE(shownText(about).startsWith(expectedStarts[index - 1])) << index;
        EXPECT_FALSE(shownText(about).contains(NativeAboutController::noticeFailureText()));
        const QTextBlockFormat format = about.text()->document()->firstBlock().blockFormat();
        // Notices are set tighter than sections: 4 below a paragraph and 2 between lines, against
        // 12 and 3.
        EXPECT_EQ(format.bottomMargin(), 4);
        EXPECT_EQ(format.lineHeight(), 2);
    }
    // The loop leaves item 3 chosen, so this looks further into the ISC text than its first words.
    EXPECT_TRUE(
        shownText(about).contains("Permission to use, copy, modify, and/or distribute this software"));

    // Going back to item 0 must restore the section's wider spacing as well as its text.
    about.chooseNotice(0);
    EXPECT_TRUE(shownText(about).startsWith("Software and models"));
    EXPECT_EQ(about.text()->document()->firstBlock().blockFormat().bottomMargin(), 12);

    // Every notice the chooser lists is in the resources.
    for (const NativeAboutController::Notice& notice : NativeAboutController::notices())
        EXPECT_TRUE(NativeAboutController::loadLicenseNotice(shippedLicenses(), notice.file).has_value())
            << notice.file.toStdString();
}

TEST_F(NativeAboutControllerTest, anUnreadableNoticeShowsTheFailureText) {
    const std::filesystem::path folder = privateFolder("licenses");
    // The bytes FF and FE never occur in valid UTF-8, so this file exists and opens but can't be
    // decoded. The length 14 is 4 for "ISC ", 2 for the bad bytes and 8 for " License".
    writeFile(folder / "LICENSE-LUCIDE.txt", std::string("ISC \xff\xfe License", 14));
    writeFile(folder / "FluidR3-MIT.txt", "Fluid notice");
    EXPECT_EQ(NativeAboutController::loadLicenseNotice(folder, "LICENSE-LUCIDE.txt"), std::nullopt);
    EXPECT_EQ(NativeAboutController::loadLicenseNotice(folder, "missing.txt"), std::nullopt);
    EXPECT_EQ(NativeAboutController::loadLicenseNotice(folder, "../licenses/FluidR3-MIT.txt"), std::nullopt);
    EXPECT_EQ(NativeAboutController::loadLicenseNotice(folder, "FluidR3-MIT.txt"), QString("Fluid notice"));
    EXPECT_EQ(NativeAboutController::loadLicenseNotice(folder / "none", "FluidR3-MIT.txt"), std::nullopt);

    NativeAboutController about(bundle("1.0", "1"), folder);
    about.show();
    about.selectSection(3);
    // Item 3 is the undecodable Lucide file and item 1 the readable Fluid one, so this order also
    // shows that a failure doesn't stick once another notice is picked.
    about.chooseNotice(3);
    EXPECT_EQ(shownText(about), NativeAboutController::noticeFailureText());
    about.chooseNotice(1);
    EXPECT_EQ(shownText(about), "Fluid notice");

    // This subfolder is never created, so the controller has to open normally and report the
    // failure only in the text of a chosen notice.
    NativeAboutController withoutFolder(bundle("1.0", "1"), folder / "Licenses");
    withoutFolder.show();
    withoutFolder.selectSection(3);
    withoutFolder.chooseNotice(2);
    EXPECT_EQ(shownText(withoutFolder), NativeAboutController::noticeFailureText());
}

TEST_F(NativeAboutControllerTest, theSectionListNeverLosesItsSelection) {
    NativeAboutController about(bundle("1.0", "1"), shippedLicenses());
    about.show();
    test::showActive(*about.window());
    about.selectSection(1);
    QTableView& table = *about.navigation();
    // Clearing the selection directly on the view goes around the controller's own methods, yet
    // row 1 must be selected again by the time the call returns.
    table.clearSelection();
    ASSERT_EQ(table.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table.selectionModel()->selectedRows().front().row(), 1);

    // A click on the empty space below the rows keeps the section.
    const QPoint below(20, table.rowViewportPosition(3) + 32 + 20);
    // The point lies 20 pixels past a 32-pixel last row: if row 3 began at 96, it would be at 148.
    // Were it outside the viewport, the click would not test the empty space at all, so the test
    // stops here.
    ASSERT_LT(below.y(), table.viewport()->height());
    test::clickAt(*table.viewport(), below);
    EXPECT_EQ(about.section(), NativeAboutController::Section::license);
    ASSERT_EQ(table.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table.selectionModel()->selectedRows().front().row(), 1);

    // A click on a row chooses it; rows out of range change nothing.
    test::clickAt(*table.viewport(), table.visualRect(table.model()->index(3, 0)).center());
    EXPECT_EQ(about.section(), NativeAboutController::Section::credits);
    // Valid rows are 0 to 3. Both calls must be ignored, not clamped: -1 clamped to 0 would move
    // the section to About.
    about.selectSection(7);
    about.selectSection(-1);
    EXPECT_EQ(about.section(), NativeAboutController::Section::credits);
}

TEST_F(NativeAboutControllerTest, checkForUpdatesWaitsForItsHook) {
    NativeAboutController about(bundle("1.0", "1"), shippedLicenses());
    about.show();
    NativeButton& button = *about.checkForUpdatesButton();
    EXPECT_EQ(button.title(), "Check for Updates…");
    EXPECT_FALSE(button.isEnabled());
    int checks = 0;
    // Installing a hook enables the button and an empty function disables it again, so the button
    // is never enabled with nothing to call. The hook captures a local by reference, which
    // outlives the controller because it is declared after it only in this scope's shared
    // lifetime.
    about.setCheckForUpdates([&] { ++checks; });
    EXPECT_TRUE(button.isEnabled());
    button.click();
    EXPECT_EQ(checks, 1);
    about.setCheckForUpdates({});
    EXPECT_FALSE(button.isEnabled());
}

TEST_F(NativeAboutControllerTest, partsAreNamedForAssistiveTechnology) {
    NativeAboutController about(bundle("1.0", "1"), shippedLicenses());
    about.show();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(about.navigation())->text(QAccessible::Name),
              "About sections");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(about.text())->text(QAccessible::Name),
              "About information");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(about.noticePicker())->text(QAccessible::Name),
              "Third-party license");
    // The icon is found by its object name, so renaming that breaks the test. It is marked
    // invisible to assistive technology because it carries no information of its own.
    QWidget* icon = about.window()->findChild<QWidget*>("aboutIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(icon)->state().invisible);
}

// Every section, and Credits with a notice, in light (left) and dark (right), written next to the test
// program as about-window.png for a person to look at.
TEST_F(NativeAboutControllerTest, rendersEverySectionInBothAppearances) {
    NativeAboutController about(bundle("1.0.0", "1.0.0"), shippedLicenses());
    about.setCheckForUpdates([] {});
    about.show();
    test::showActive(*about.window());
    QWidget& window = *about.window();
    const QSize size = window.size();
    // Views 0 to 3 are the four sections. View 4 is Credits again with a notice chosen, which is
    // why the row below is capped at 3.
    constexpr int kViews = 5;
    // Two columns by five rows of whole windows: at 760 by 540 the sheet is 1520 by 2700 pixels.
    QImage sheet(size.width() * 2, size.height() * kViews, QImage::Format_ARGB32_Premultiplied);
    // The palette mode is shared by the whole process, so it is kept here and restored after the
    // loops, or later tests would run in dark.
    const NativePalette::Mode savedMode = NativePalette::mode();
    for (int side = 0; side < 2; ++side) {
        NativePalette::setMode(side == 0 ? NativePalette::Mode::light : NativePalette::Mode::dark);
        NativePalette::repaintAllWindows();
        for (int view = 0; view < kViews; ++view) {
            about.selectSection(std::min(view, 3));
            // Choosing item 0 for the other views matters on the second side, which starts after
            // view 4 has left notice 3 chosen.
            about.chooseNotice(view == 4 ? 3 : 0);
            // Delivers pending events first, so the window is drawn with the new section and not
            // halfway through the change.
            test::runPostedEvents();
            QPainter painter(&sheet);
            // Side 1, view 2 starts at (760, 1080) in a window of 760 by 540.
            const QPoint origin(side * size.width(), view * size.height());
            // DrawChildren leaves out the window's own background, so the palette's colour is
            // filled in first for the children to be drawn over.
            painter.fillRect(QRect(origin, size), NativePalette::windowBackground().resolve());
            window.render(&painter, origin, QRegion(), QWidget::DrawChildren);
            painter.end();
            const QImage part = sheet.copy(QRect(origin, size));
            // Something is drawn in the card's text area.
            const QRect textArea =
                about.text()->geometry().translated(about.text()->parentWidget()->mapTo(&window, QPoint()));
            // The text view's geometry is relative to its parent and has been mapped to the
            // window. Cutting it to the image keeps every pixel read below in range.
            const QImage text = part.copy(textArea.intersected(part.rect()));
            // One pixel unlike the top left corner is enough. A flat area, or an empty one where
            // the loops never run, leaves this false and fails the check.
            bool varied = false;
            for (int y = 0; y < text.height() && !varied; ++y)
                for (int x = 0; x < text.width() && !varied; ++x)
                    varied = text.pixel(x, y) != text.pixel(0, 0);
            EXPECT_TRUE(varied) << "view " << view << " side " << side;
        }
    }
    NativePalette::setMode(savedMode);
    NativePalette::repaintAllWindows();
    EXPECT_TRUE(sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath("about-window.png")));
}

} // namespace
} // namespace zav
