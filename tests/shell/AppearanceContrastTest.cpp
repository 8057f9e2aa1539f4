// Every text of the workspace can be read in both appearances: the header's search field (empty and
// with a query), the menu bar and an open menu, the sidebar and the page's rows keep a contrast of at
// least 4.5:1 between their text and its background, measured on the drawn pixels. The renders are
// written to appearance-contrast.png beside the test program for a person to look at.

#include "QtTestSupport.h"

#include "ChromeFixture.h"
#include "controls/tables/NativeOutlineView.h"
#include "controls/text/NativeSearchField.h"
#include "design/NativePalette.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace zav {
namespace {

using testing::ChromeFixture;
using json = nlohmann::json;

using test::textContrast;

// Converts a rectangle from a widget's own coordinates to those of the window, where the grabbed
// image is measured. Only the corner moves: for a widget at (100, 40), a local corner (30, 4)
// becomes (130, 44). The window must be an ancestor of the widget, as mapTo requires.
QRect areaIn(const QWidget& widget, const QWidget& window, const QRect& local) {
    return QRect(widget.mapTo(&window, local.topLeft()), local.size());
}

class AppearanceContrast : public ChromeFixture {
protected:
    void TearDown() override {
        if (menu_) {
            menu_->hide();
        }
        if (controller) {
            controller->window().hide();
        }
        ChromeFixture::TearDown();
        // The palette mode is shared by the whole process, so it is put back after the base
        // teardown; otherwise the dark mode set last would carry over into later tests.
        NativePalette::setMode(NativePalette::Mode::system);
        NativePalette::repaintAllWindows();
    }

    void open() {
        openChrome({{"native:setup-version", 2},
                    {"native:theme-mode", "light"},
                    {"native:sidebar-expanded", json::array({"discover", "pools"})}});
        std::filesystem::create_directories(folder / "library" / "Pack");
        const std::vector<std::string> names = {"Door slam heavy", "Footsteps gravel", "Rain on window",
                                                "Thunder distant", "Whoosh fast",      "Glass break"};
        for (const std::string& name : names) {
            // Each file holds its own name as content, so no two are identical.
            std::ofstream(folder / "library" / "Pack" / (name + ".wav")) << name;
        }
        giveSounds(names);
        QMenuBar* bar = controller->window().menuBar();
        for (const char* title : {"ZAV Library", "File", "Edit", "View", "Window", "Help"}) {
            QMenu* added = bar->addMenu(QString::fromUtf8(title));
            added->addAction(QStringLiteral("New Tab"));
            // The doubled ampersand is drawn as a single one; a lone one would mark a keyboard
            // mnemonic.
            added->addAction(QStringLiteral("Discover && Centralize Sounds…"));
            // Keeps the first menu for renderMenu. The menu bar owns it, so the fixture hides it
            // but never deletes it.
            if (menu_ == nullptr) {
                menu_ = added;
            }
        }
        controller->window().resize(1200, 760);
        test::showActive(controller->window());
    }

    // Stores the mode, has the workspace apply it, then delivers posted events and advances
    // animations, so that no half-faded colour gets measured.
    void setMode(const char* mode) {
        model->setStateValue("native:theme-mode", mode);
        controller->refreshWorkspace();
        test::runPostedEvents();
        test::advanceAnimations(600);
    }

    // Settles the window again before grabbing, because the search text may have changed since
    // setMode. The conversion to RGB32 leaves opaque pixels without an alpha channel.
    QImage renderWindow() {
        controller->refreshWorkspace();
        test::runPostedEvents();
        test::advanceAnimations(600);
        return controller->window().grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QImage renderMenu() {
        // A popup is a window of its own and does not appear in a grab of the main window, so it
        // is rendered separately. popup() returns at once, where exec() would block the test.
        menu_->popup(controller->window().mapToGlobal(QPoint(20, 30)));
        test::runPostedEvents();
        const QImage image = menu_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        menu_->hide();
        return image;
    }

    QMenu* menu_ = nullptr;
};

TEST_F(AppearanceContrast, everyTextKeepsItsContrastInLightAndDark) {
    open();
    QMainWindow& window = controller->window();
    NativeSearchField& search = controller->searchField();
    std::vector<QImage> sheets;
    for (const char* mode : {"light", "dark"}) {
        SCOPED_TRACE(mode);
        setMode(mode);
        search.clear();
        search.clearFocus();
        const QImage empty = renderWindow();
        // Typed while the field has the focus, measured left of the text cursor.
        search.setFocus();
        QTest::keyClicks(&search, QStringLiteral("door slam"));
        const QImage typed = renderWindow();
        const QImage menu = renderMenu();

        // Cuts 30 pixels from each side and 4 from top and bottom, so the field's edges stay out
        // of the measurement.
        const QRect field = areaIn(search, window, search.rect().adjusted(30, 4, -30, -4));
        EXPECT_GE(textContrast(empty, field), 4.5) << "the search field's placeholder";
        // Starts one pixel past the left text margin and spans only "door sl", 7 of the 9 typed
        // characters, so the cursor after the last letter lies outside the area.
        const int textStart = search.textMargins().left() + 1;
        const QRect query(textStart, 4,
                          QFontMetrics(search.font()).horizontalAdvance(QStringLiteral("door sl")),
                          search.height() - 8);
        EXPECT_GE(textContrast(typed, areaIn(search, window, query)), 4.5) << "the search field's query";
        QMenuBar* bar = window.menuBar();
        ASSERT_TRUE(bar->isVisible());
        EXPECT_GE(textContrast(typed, areaIn(*bar, window, bar->actionGeometry(bar->actions()[1]))), 4.5)
            << "the menu bar";
        // Keeps the upper half of the menu, less a margin. For a menu 60 pixels high, 4 go at the
        // top and 30 at the bottom, leaving 26.
        const QRect item = menu.rect().adjusted(8, 4, -8, -(menu.height() / 2));
        EXPECT_GE(textContrast(menu, item), 4.5) << "an open menu";
        NativeOutlineView& outline = controller->sidebarOutline();
        // Takes the second top-level row. visualRect answers in viewport coordinates, which is why
        // the viewport and not the outline is mapped to the window below.
        const QRect sidebarRow = outline.visualRect(outline.model()->index(1, 0)).adjusted(28, 2, -40, -2);
        EXPECT_GE(textContrast(typed, areaIn(*outline.viewport(), window, sidebarRow)), 4.5)
            << "a sidebar row";
        // The rows of the page: the sounds it lists.
        const QLabel* rows = nullptr;
        // Looks for a visible label that contains the name, since one label may list several
        // sounds; if more than one matches, the last is used.
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            if (label->isVisible() && label->text().contains(QStringLiteral("Door slam heavy"))) {
                rows = label;
            }
        }
        ASSERT_NE(rows, nullptr);
        EXPECT_GE(textContrast(typed, areaIn(*rows, window, rows->rect())), 4.5) << "the page's rows";

        // Each mode adds three images in the order typed, empty, menu, and the contact sheet below
        // relies on that count.
        sheets.push_back(typed);
        QImage menuSheet(typed.size(), QImage::Format_RGB32);
        menuSheet.fill(Qt::gray);
        // Draws the menu at the offset where it was popped up. The temporary painter ends with
        // this statement, before the image is copied into the list.
        QPainter(&menuSheet).drawImage(20, 30, menu);
        sheets.push_back(empty);
        sheets.push_back(menuSheet);
        search.clear();
    }
    // Three columns for the images and two rows for the modes. Index 4, for example, lands in
    // column 1 of row 1: the dark window with an empty search field.
    QImage sheet(sheets[0].width() * 3, sheets[0].height() * 2, QImage::Format_RGB32);
    {
        // The painter lives in its own block so that it has finished with the sheet before the
        // sheet is saved.
        QPainter painter(&sheet);
        for (std::size_t index = 0; index < sheets.size(); ++index) {
            painter.drawImage(static_cast<int>(index % 3) * sheets[0].width(),
                              static_cast<int>(index / 3) * sheets[0].height(), sheets[index]);
        }
    }
    ASSERT_TRUE(sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath("appearance-contrast.png")));
}

} // namespace
} // namespace zav
