/*
 * Builds the controls in nine rows on a shown host window and renders that window through the
 * caller's painter. A local lambda parents each view to the host, sets its frame and records a
 * named rectangle in sheet coordinates. The host is rendered twice, because two different controls
 * have to appear focused. The test draws the sheet once for each of two palette modes, side by
 * side in one image, and then uses the recorded rectangles to check that no cell came out as a
 * single flat colour.
 */
#include "InterfaceSheetControls.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativeInformationBadge.h"
#include "controls/buttons/NativePopup.h"
#include "controls/buttons/NativeSlider.h"
#include "controls/buttons/NativeSlidingSegments.h"
#include "controls/layout/NativeControlCluster.h"
#include "controls/text/NativeSearchField.h"
#include "design/NativeInputSurface.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"

#include "QtTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace zav::test {
namespace {

constexpr int kWidth = 640;
constexpr int kRow = 48;
// Rows 0 to 8 are addressed by number below, which makes the sheet 9 * 48 = 432 high. Another row
// needs this count raised and the two render calls changed, since they treat row 8 as the last.
constexpr int kRows = 9;

} // namespace

int controlsSheetHeight() {
    return kRows * kRow;
}

// Only the top-left corner of `area` is used; the layout is always kWidth wide. The caller fills
// the background first, since only the host's children are drawn. Cells are appended and never
// cleared, so one list can collect several sheets.
void drawControlsSheet(QPainter& painter, const QRect& area, std::vector<std::pair<QString, QRect>>& cells) {
    QWidget host; // shown, so focus and keyboard rings are real
    host.setGeometry(3000, 3000, kWidth, controlsSheetHeight());
    host.setAttribute(Qt::WA_NoSystemBackground);
    // Reparenting hands the view to the host, which deletes it when the function ends. A default
    // QSize is invalid, so leaving the size out means the view's own size hint.
    const auto place = [&](QWidget& view, QPoint at, const QString& name, QSize size = QSize()) {
        view.setParent(&host);
        view.move(at);
        view.resize(size.isValid() ? size : view.sizeHint());
        // The area's corner is added here: a control at 8, 54 on the right half of the test's
        // sheet is recorded at 648, 54.
        cells.emplace_back(name, QRect(at, view.size()).translated(area.topLeft()));
    };
    const auto rowTop = [](int row) { return row * kRow + 6; };

    // A three-group cluster with a primary button, on the window and on a card.
    for (int onCard : {0, 1}) {
        auto* play = new NativeButton(QString(), QString("play.fill"));
        play->setHelp("Play");
        auto* loop = new NativeButton(QString(), QString("repeat"));
        loop->setHelp("Loop");
        auto* sort = new NativePopup;
        sort->addItems({"Name", "Date"});
        auto* volume = new NativeSlider(0, 1, 0.6);
        volume->setFixedWidth(90);
        auto* cluster = new NativeControlCluster({{play, loop}, {sort}, {volume}}, new NativeButton("Send"),
                                                 false, false);
        if (onCard) {
            auto* card = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(),
                                           16, false, false);
            card->setBorderColour(NativePalette::cardBorder());
            cluster->setParent(card);
            cluster->move(6, 3);
            cluster->resize(cluster->sizeHint());
            // The card is 12 wider and 6 higher than the cluster and starts 3 above the row, so
            // the cluster at 6, 3 inside it still begins at rowTop(1) = 54. The cluster must be
            // resized before this, because the card's size is computed from it.
            place(*card, {8, rowTop(1) - 3}, "cluster on a card", cluster->size() + QSize(12, 6));
        } else {
            place(*cluster, {8, rowTop(0)}, "cluster");
        }
    }

    // Segments with the second chosen (chosen before they are on screen: no motion), titles and symbols.
    auto* segments = new NativeSlidingSegments({"Sounds", "Projects", "Pools"}, {});
    segments->setSelectedSegment(1);
    place(*segments, {8, rowTop(2)}, "segments");
    auto* symbols = new NativeSlidingSegments({}, {{"list.bullet", "List"}, {"square.grid.2x2", "Grid"}});
    symbols->setSelectedSegment(1);
    place(*symbols, {300, rowTop(2)}, "symbol segments");

    // Pop-ups: normal, compact, embedded, keyboard ring, disabled.
    std::vector<NativePopup*> popups;
    // The last pop-up starts at 8 + 4 * 126 = 512 and ends at 632, just inside the 640. Kind 3 is
    // an ordinary pop-up here and gets its ring from the focus set further down.
    for (int kind = 0; kind < 5; ++kind) {
        auto* popup = new NativePopup;
        popup->addItems({kind == 1   ? "Compact"
                         : kind == 2 ? "Embedded"
                         : kind == 3 ? "Focused"
                                     : "Loudest first"});
        popup->setCompact(kind == 1);
        popup->setEmbedded(kind == 2);
        popup->setEnabled(kind != 4);
        place(*popup, {8 + kind * 126, rowTop(3)}, QString("pop-up %1").arg(kind), QSize(120, 32));
        popups.push_back(popup);
    }

    // Sliders: plain, from an origin, disabled.
    auto* plain = new NativeSlider(0, 1, 0.35);
    // Seven down centres an 18-high slider in the 32 that taller controls take: (32 - 18) / 2 = 7.
    place(*plain, {8, rowTop(4) + 7}, "slider", QSize(190, 18));
    auto* pitch = new NativeSlider(-12, 12, -5);
    pitch->setFillOrigin(0.0);
    place(*pitch, {218, rowTop(4) + 7}, "slider from origin", QSize(190, 18));
    auto* off = new NativeSlider(-12, 12, 6);
    off->setFillOrigin(0.0);
    off->setEnabled(false);
    place(*off, {428, rowTop(4) + 7}, "slider disabled", QSize(190, 18));

    // Check boxes.
    const std::pair<QString, CheckState> checks[] = {{"Off", CheckState::off},
                                                     {"On", CheckState::on},
                                                     {"Mixed", CheckState::mixed},
                                                     {"Disabled", CheckState::on}};
    for (int index = 0; index < 4; ++index) {
        auto* check = new NativeCheck(checks[index].first, checks[index].second);
        check->setEnabled(index != 3);
        place(*check, {8 + index * 120, rowTop(5) + 7}, "check " + checks[index].first);
    }

    // Badges: tinted, compact, bare, and a long one given less room than its text.
    int x = 8;
    for (int kind = 0; kind < 5; ++kind) {
        const QString text = kind == 0   ? "12"
                             : kind == 1 ? "Ready"
                             : kind == 2 ? "Compact"
                             : kind == 3 ? "Bare"
                                         : "A badge with a long caption";
        auto* badge = new NativeInformationBadge(text, kind != 3);
        badge->setCompact(kind == 2);
        const QSize size = kind == 4 ? QSize(120, 28) : badge->sizeHint();
        place(*badge, {x, rowTop(6) + (kind == 2 ? 2 : 0)}, "badge " + text, size);
        x += size.width() + 12;
    }

    // The search field, empty and filled.
    auto* empty = new NativeSearchField;
    empty->setPlaceholder("Search sounds");
    place(*empty, {8, rowTop(7)}, "search field empty", QSize(300, 32));
    auto* filled = new NativeSearchField;
    filled->setText("rain on a tin roof");
    filled->setCursorPosition(0);
    place(*filled, {328, rowTop(7)}, "search field filled", QSize(300, 32));

    // An input surface idle and one focused.
    QLineEdit* focusedField = nullptr;
    for (int focused : {0, 1}) {
        auto* field = new QLineEdit;
        field->setPlaceholderText("Pool name");
        if (focused)
            field->setText("Foley");
        NativeInputSurface* surface = wrapInInputSurface(*field).release(); // owned by the host
        place(*surface, {8 + focused * 320, rowTop(8)}, focused ? "input surface focused" : "input surface",
              QSize(300, 32));
        if (focused)
            focusedField = field;
    }

    // Views parented before this call become visible together with the host, so the lambda needs
    // no show() of its own.
    showActive(host);
    runPostedEvents();
    // The keyboard ring on the fourth pop-up first; the focused field's row after.
    popups[3]->setFocus(Qt::TabFocusReason);
    runPostedEvents();
    // Rows 0 to 7, the upper 8 * 48 = 384, are drawn while the pop-up has the focus. Only one
    // widget can hold it at a time, so the last row waits for the second render.
    const QRegion allButLast(QRect(0, 0, kWidth, 8 * kRow));
    host.render(&painter, area.topLeft(), allButLast, QWidget::DrawChildren);
    focusedField->setFocus(Qt::TabFocusReason);
    focusedField->setCursorPosition(5);
    runPostedEvents();
    // render() puts the corner of the region, not of the widget, at the target offset, so the 384
    // must be added to the offset too.
    host.render(&painter, area.topLeft() + QPoint(0, 8 * kRow), QRegion(QRect(0, 8 * kRow, kWidth, kRow)),
                QWidget::DrawChildren);
}

// The control kit alone at 2×, light on the left and dark on the right, written as
// interface-sheet-controls-2x.png to look at the device pixels.
TEST(InterfaceSheet, controlKitAtTwoTimes) {
    // The mode is shared palette state, so it is put back before the checks, whatever their
    // result.
    const NativePalette::Mode saved = NativePalette::mode();
    // In pixels this is 2560 by 1728; with the ratio set to 2 the painter keeps working in layout
    // units. A new QImage holds undefined pixels, and the two fillRect calls together cover it
    // all.
    QImage sheet(QSize(2 * kWidth, controlsSheetHeight()) * 2, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    std::vector<std::pair<QString, QRect>> cells;
    for (int side = 0; side < 2; ++side) {
        NativePalette::setMode(side == 0 ? NativePalette::Mode::light : NativePalette::Mode::dark);
        QPainter painter(&sheet);
        const QRect area(side * kWidth, 0, kWidth, controlsSheetHeight());
        painter.fillRect(area, NativePalette::windowBackground().resolve(NativePalette::currentAppearance()));
        drawControlsSheet(painter, area, cells);
    }
    NativePalette::setMode(saved);
    EXPECT_TRUE(
        sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath("interface-sheet-controls-2x.png")));
    for (const auto& [name, cell] : cells) {
        // Cells are in layout units but copy() takes device pixels, hence the factor 2.
        const QImage part = sheet.copy(QRect(cell.topLeft() * 2, cell.size() * 2));
        // One pixel unlike the top-left one is enough to pass, and the search stops there.
        bool varied = false;
        for (int y = 0; y < part.height() && !varied; ++y)
            for (int x = 0; x < part.width() && !varied; ++x)
                varied = part.pixel(x, y) != part.pixel(0, 0);
        EXPECT_TRUE(varied) << name.toStdString() << " is empty";
    }
}

} // namespace zav::test
