// quick-search-actions.png: the panel with results and, from top to bottom, the Direct Drop chooser
// (After Effects highlighted), the keep-one notice and the result menu of a multiple selection; light on
// the left, dark on the right. The checks keep the chooser and the menu whole inside the panel and the
// chooser's titles unclipped.
#include "quicksearch/NativeQuickSearch.h"

#include "QtTestSupport.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/menus/NativeMenuSupport.h"
#include "controls/popups/NativeDropdownSurface.h"
#include "design/NativePalette.h"
#include "platform/ManualMainQueue.h"
#include "quicksearch/NativeQuickDropChooser.h"
#include "quicksearch/NativeQuickSearchCard.h"
#include "quicksearch/NativeQuickSearchPanel.h"
#include "quicksearch/NativeQuickTable.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace zav {
namespace {

// Answers each desktop question with a fixed value, so the pictures do not depend on the machine's
// windows, pointer or running programs.
class LookDesktop final : public QuickSearchDesktop {
public:
    std::optional<Application> frontmostApplication() const override {
        return Application{42, "After Effects", "com.adobe.AfterEffects"};
    }
    long long ownProcess() const override { return 7; }
    bool isApplicationActive() const override { return true; }
    bool isRunning(long long) const override { return true; }
    bool buttonHeld() const override { return false; }
    // The screen spans 0 to 900 in height, and desktopTop() returns the same 900. The two have to
    // agree if either is changed.
    std::optional<QuickSearchLayout::UpFrame> screenUnderPointer() const override {
        return QuickSearchLayout::UpFrame{0, 0, 1440, 900};
    }
    double desktopTop() const override { return 900; }
    bool otherWindowVisible() const override { return false; }
    // Nothing is handed back, since the application in front exists only as data here.
    void handBack(const Application&) override {}
};

// Derives the paths from the name: "Door Slam" gives the file "Door Slam.wav" and the relative
// path "Foley/Door Slam.wav". The remaining fields keep their defaults.
LibrarySnapshot::Item namedSound(const std::string& id, const std::string& name) {
    LibrarySnapshot::Item item;
    item.id = id;
    item.name = name;
    item.file = name + ".wav";
    item.rel = "Foley/" + item.file;
    return item;
}

TEST(QuickSearchActionsLook, rendersTheChooserTheNoticeAndTheMenuInBothAppearances) {
    QuickSearchModel hooks;
    // A null pointer for each key means that the search finds no stored state.
    hooks.stateValue = [](const std::string&) -> const nlohmann::json* { return nullptr; };
    NativeQuickSearch search(hooks, std::make_unique<LookDesktop>());
    std::vector<RunningEditor> editors = {{"com.adobe.AfterEffects", 11},
                                          {"com.adobe.premierepro", 12},
                                          {"com.blackmagic-design.DaVinciResolve", 13}};
    // The list is captured by reference. Assigning to `editors` later changes which processes the
    // next direct drop sees, and that selects chooser or notice.
    search.sending.runningDropProcesses = [&editors] { return editors; };
    search.sending.defaultEditor = [] { return NativeEditorDestination::premiere; };
    search.sending.isLibraryItem = [](const std::string&) { return true; };

    search.show();
    QuickSearchContent content;
    content.results = {namedSound("1", "Door Slam"), namedSound("2", "Door Creak"),
                       namedSound("3", "Wooden Door Knock"), namedSound("4", "Car Door Close")};
    search.showContent(content, "door");
    static_cast<QLineEdit&>(static_cast<QWidget&>(search.card().field())).setText(QStringLiteral("door"));
    // The list's height is the results' (the controller's own relayout counts no rows yet).
    const auto fit = [&search] {
        // Four rows match the four results above; both numbers have to change together.
        search.card().setListHeight(4 * QuickRows::kRowHeight);
        search.card().setNotice(
            search.noticeText() ? std::optional(QString::fromStdString(*search.noticeText())) : std::nullopt);
        // The card's height is read only after the list height and notice are set. The margin is
        // added twice, for above and below the card.
        const int height = static_cast<int>(search.card().cardHeight() + 2 * QuickSearchLayout::kMargin);
        search.panel().resize(static_cast<int>(QuickSearchLayout::kPanelWidth), height);
        // The halo covers the whole panel from its origin, so its cardRect() can be compared with
        // panel coordinates further down.
        search.halo().setGeometry(search.panel().rect());
        test::runPostedEvents();
    };
    fit();
    test::showActive(search.panel());
    ManualMainQueue menus;
    // Menu work now waits on a queue that moves only when the test advances it. The queue is a
    // local object, so the pointer is reset before the test ends.
    setMenuQueue(&menus);

    const int width = static_cast<int>(QuickSearchLayout::kPanelWidth);
    // Index 0 holds the light pictures and index 1 the dark ones, each in the order chooser,
    // notice, menu.
    std::vector<QImage> shots[2];
    // The palette mode is shared by the whole process, so it is remembered here and put back after
    // the loop.
    const NativePalette::Mode savedMode = NativePalette::mode();
    for (int side = 0; side < 2; ++side) {
        NativePalette::setMode(side == 0 ? NativePalette::Mode::light : NativePalette::Mode::dark);
        NativePalette::repaintAllWindows();
        const auto shoot = [&] {
            // Pending layout and paint work has to be done first, or the picture could show the
            // state before the last step.
            test::runPostedEvents();
            QImage image(search.panel().size(), QImage::Format_ARGB32_Premultiplied);
            // Only the children are rendered below, not the panel's own background, so this fill
            // is what shows around the card.
            image.fill(side == 0 ? QColor(0xE4, 0xE6, 0xEB) : QColor(0x24, 0x25, 0x29));
            QPainter painter(&image);
            search.panel().render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            painter.end();
            shots[side].push_back(image);
        };

        // The chooser over the footer, the second choice highlighted.
        editors = {{"com.adobe.AfterEffects", 11}, {"com.blackmagic-design.DaVinciResolve", 13}};
        // Rows 0 and 2 are "Door Slam" and "Wooden Door Knock". The selection is used by the
        // chooser, the notice and the menu alike.
        search.table().selectRows({0, 2});
        search.startDirectDrop(search.selectedItems());
        ASSERT_NE(search.dropChooser(), nullptr);
        QTest::keyClick(search.panel().focusWidget(), Qt::Key_Down);
        QTest::keyClick(search.panel().focusWidget(), Qt::Key_Down);
        NativeQuickDropChooser& chooser = *search.dropChooser();
        const QRect card = search.halo().cardRect();
        // The chooser's origin is mapped into the panel, which puts its rectangle in the same
        // coordinates as the card's.
        const QRect chooserInPanel(chooser.mapTo(&search.panel(), QPoint(0, 0)), chooser.size());
        EXPECT_TRUE(card.contains(chooserInPanel)) << "the chooser stands on the card";
        for (const NativeDropChoiceButton* button : chooser.buttons()) {
            const QFontMetrics metrics(button->buttonFont());
            // The title must leave 16 pixels of the button free: a title 100 wide needs a button
            // of at least 116.
            EXPECT_LE(metrics.horizontalAdvance(button->title()) + 16, button->width())
                << button->title().toStdString();
            EXPECT_EQ(button->height(), 30);
        }
        shoot();
        // The chosen (primary) button is filled; the quiet one keeps the card's colour inside its outline.
        const QImage& chooserShot = shots[side].back();
        // Samples 10 pixels from the left edge at half height. The image has the panel's size at
        // ratio 1, so mapped widget positions are pixel positions. The image reference holds only
        // until the next shoot() appends to the vector.
        const auto lightness = [&](const NativeDropChoiceButton& button) {
            return chooserShot.pixelColor(button.mapTo(&search.panel(), QPoint(10, button.height() / 2)))
                .lightness();
        };
        // The absolute difference is taken because the filled button may be the darker or the
        // lighter one, depending on the mode.
        EXPECT_GT(std::abs(lightness(*chooser.buttons()[1]) - lightness(*chooser.buttons()[0])), 100);
        // The chooser has to go before the next drop, which is expected to end in a notice
        // instead.
        search.dismissDropChooser(true);

        // Two Premiere Pro processes: the keep-one notice.
        editors = {{"com.adobe.premierepro", 12}, {"com.adobe.PremierePro.25", 14}};
        search.startDirectDrop(search.selectedItems());
        ASSERT_TRUE(search.noticeText());
        // The notice takes part in the card's layout, so the panel is fitted again before the
        // picture and once more after the notice is dismissed.
        fit();
        shoot();
        search.dismissNotice();
        fit();

        // The result menu of the two selected sounds.
        const QRect row = search.table().visualRect(search.table().model()->index(2, 0));
        // The point lies 200 pixels left of the row's centre, given in the coordinates of the
        // panel's window.
        const QPoint at =
            search.table().viewport()->mapTo(search.panel().window(), row.center() + QPoint(-200, 0));
        // Row 2 is part of the selection, so the menu is the one for several sounds.
        ASSERT_TRUE(search.showResultMenu(2, search.table(), at));
        NativeCommandMenu* menu = NativeCommandMenu::current();
        ASSERT_NE(menu, nullptr);
        // The opening animation is moved on by hand, so the surface is measured and drawn after it
        // and not midway.
        test::advanceAnimations(400);
        // A QPointer becomes null when its widget is deleted. The check after dismissal therefore
        // accepts a deleted surface as well as a hidden one.
        QPointer<NativeDropdownSurface> surface = menu->level(0).panel;
        ASSERT_NE(surface, nullptr);
        const QRect menuInPanel(surface->mapTo(&search.panel(), QPoint(0, 0)), surface->size());
        EXPECT_TRUE(search.panel().rect().contains(menuInPanel)) << "the menu stays inside the panel";
        shoot();
        NativeCommandMenu::dismissCurrent(false);
        test::advanceAnimations(400);
        // Advances the manual queue as well, since work the menu left there would not run by
        // itself.
        menus.advance(1);
        EXPECT_FALSE(surface != nullptr && surface->isVisible())
            << "the menu is gone before the next picture";
    }
    // Restores the shared mode and menu queue, so tests that run later in the process start as
    // this one did.
    NativePalette::setMode(savedMode);
    NativePalette::repaintAllWindows();
    setMenuQueue(nullptr);

    int height = 0;
    // The light pictures alone give the sheet's height; the dark column is drawn beside them with
    // its own running y.
    for (const QImage& shot : shots[0]) {
        height += shot.height();
    }
    QImage sheet(width * 2, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int side = 0; side < 2; ++side) {
        int y = 0;
        for (const QImage& shot : shots[side]) {
            painter.drawImage(side * width, y, shot);
            y += shot.height();
        }
    }
    painter.end();
    // The sheet is written beside the test program, and a failed save fails the test.
    EXPECT_TRUE(
        sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath("quick-search-actions.png")));
}

} // namespace
} // namespace zav
