/*
 * Three tests draw the interface's widgets into images in light and dark, save them as PNGs beside
 * the test program and check that no noted cell is one flat colour. Drawing code appends a name
 * and a rectangle to `cells`, and after the painters have ended each rectangle is cut out of the
 * image and searched for a second colour. The palette mode is shared state: each test saves it,
 * sets it before it resolves colours or makes widgets for a side, and restores it at the end. In
 * the first test the sections are stacked by their height functions, so the sum for the image and
 * the running offsets must name the same ones.
 */
#include "InterfaceSheetControls.h"
#include "InterfaceSheetDialogs.h"
#include "InterfaceSheetLists.h"
#include "InterfaceSheetMenus.h"
#include "InterfaceSheetPages.h"
#include "InterfaceSheetWaveforms.h"
#include "controls/buttons/NativeButton.h"
#include "controls/dialogs/NativeDialogActions.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/motion/NativeLoadingView.h"
#include "design/NativeAccessibleMaterial.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/NativeSymbols.h"
#include "design/SystemAccessibility.h"
#include "design/TypeScale.h"
#include "platform/ManualMainQueue.h"

#include "QtTestSupport.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace zav {
namespace {


// ---- Loading overlays, edge-fading lists and action rows ----------------------------------------

// One list row: a title on the surface colour over a hairline.
class SheetListRow final : public QWidget {
public:
    explicit SheetListRow(QString title)
        : title_(std::move(title)) {
        // Twenty of these rows make 560, well over the 140 of the list's view, so there is
        // something to scroll.
        setFixedHeight(28);
        // A painter opened on a widget starts with the widget's font, so paintEvent() needn't set
        // one.
        setFont(fontForTextStyle(TextStyle::body));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const Appearance appearance = NativePalette::currentAppearance();
        painter.fillRect(rect(), NativePalette::surfaceFill().resolve(appearance));
        // Painted after the fill, on the row's last pixel line, and inset by the same 12 as the
        // title.
        painter.fillRect(QRect(12, height() - 1, width() - 24, 1), NativePalette::separator().resolve(appearance));
        painter.setPen(NativePalette::textPrimary().resolve(appearance));
        painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, title_);
    }

private:
    QString title_;
};

// The host is made this high and the caller leaves this much room. The lowest row starts at 416,
// so a wrapped action bar has 80 to fit into.
constexpr int kWindowRowsHeight = 496;

// The loading overlay in both styles (its highlight 0.1 s into its sweep), a list scrolled to its middle
// and one at its top, a dialog action row side by side and stacked, and an action bar wide and wrapped,
// drawn into a strip `width` wide from `origin`.
void paintWindowRows(QPainter& painter, QPoint origin, int width, std::vector<std::pair<QString, QRect>>& cells) {
    // Declared before the host, so the overlays, which are built with this queue and owned by the
    // host, are gone before it is.
    ManualMainQueue queue;
    QWidget host; // shown, so the overlays present and their highlight runs
    // Leaves the sheet's own background, already painted by the caller, visible between the
    // widgets.
    host.setAttribute(Qt::WA_NoSystemBackground);
    host.resize(width, kWindowRowsHeight);
    test::showActive(host);
    // Hands the view to the host, which owns it from here. show() comes last because setParent()
    // hides a widget. The cell is noted in sheet coordinates: with the origin at x 640, a frame at
    // x 324 is noted at 964.
    const auto place = [&](QWidget& view, const QRect& frame, const QString& name) {
        view.setParent(&host);
        view.setGeometry(frame);
        view.show();
        cells.emplace_back(name, frame.translated(origin));
    };

    auto* rows = new NativeLoadingView(NativeLoadingView::Style::rows, queue);
    rows->setRowHeight(36);
    place(*rows, {8, 8, 300, 150}, "loading rows");
    auto* waveform = new NativeLoadingView(NativeLoadingView::Style::waveform, queue);
    place(*waveform, {324, 8, 300, 60}, "loading waveform");
    for (NativeLoadingView* overlay : {rows, waveform}) {
        // An empty announcer, put in before the state changes, so that loading has nothing to
        // announce through.
        overlay->setAnnounce([](const QString&) {});
        overlay->setState(NativeLoadingView::State::loading("Loading sounds"), 0);
    }
    // What the overlays have put on the queue runs before animation time moves. The 100 ms that
    // follow then bring the highlight to the 0.1 s point.
    queue.runPending();
    test::advanceAnimations(100);

    for (int middle : {1, 0}) {
        auto* list = new NativeStackView; // owned by its scroll view
        list->setSpacing(0);
        for (int i = 1; i <= 20; ++i)
            list->addArrangedView(*new SheetListRow(QString("Sound %1").arg(i)));
        NativeContentScrollView* scroll = makeVerticalScrollView(*list).release(); // owned by the host
        place(*scroll, {middle ? 8 : 324, 170, 300, 140}, middle ? "list in the middle" : "list at the top");
        // Lays out the list, so the scroll bar knows its range. Before that the maximum could
        // still be 0, and half of it would leave the list at its top. With 560 of rows in a view
        // of 140 the range is about 420 and the middle about 210.
        test::runPostedEvents();
        if (middle)
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    }

    for (int stacked : {0, 1}) {
        auto* cancel = new NativeButton("Cancel");
        auto* confirm = new NativeButton("Move to Trash");
        confirm->setTreatment(ButtonTreatment::destructive);
        auto* actions = new NativeDialogActions({cancel, confirm});
        // The width alone decides between the two layouts: 300 takes both buttons side by side,
        // 150 makes them stack. The height is then asked for that same width, so the stacked row
        // gets the room it needs.
        const int rowWidth = stacked ? 150 : 300;
        place(*actions, {stacked ? 324 : 8, 322, rowWidth, actions->heightForWidth(rowWidth)},
              stacked ? "dialog actions stacked" : "dialog actions in a row");
    }

    for (int wrapped : {0, 1}) {
        auto* import = new NativeButton("Import", QString("square.and.arrow.down"));
        auto* exportButton = new NativeButton("Export", QString("square.and.arrow.up"));
        auto* share = new NativeButton("Share", QString("arrow.up.forward.app"));
        share->setTreatment(ButtonTreatment::primary);
        // The gap takes up the spare width, which keeps Import on the left and moves Export and
        // Share to the right.
        auto* bar = new NativeActionBar({import, new NativeFlexibleGap, exportButton, share}, 8);
        // As with the dialog actions, the narrow width is what forces the wrap, and the height is
        // derived from it.
        const int barWidth = wrapped ? 200 : 300;
        place(*bar, {wrapped ? 324 : 8, 416, barWidth, bar->heightForWidth(barWidth)},
              wrapped ? "action bar wrapped" : "action bar wide");
    }
    // Settles the layout of the rows placed last. The earlier calls ran before those existed.
    test::runPostedEvents();
    host.render(&painter, origin, QRegion(), QWidget::DrawChildren);
}

// A sheet of every symbol, every button treatment, the window material (translucent and under Reduce
// Transparency) and the application's own menus, in light and dark, written next to the test
// program (interface-sheet.png) for a person to look at. It checks only that no cell came out empty.
TEST(InterfaceSheet, everySymbolAndButtonTreatmentInLightAndDark) {
    const std::vector<QString>& symbols = symbolNames();
    const ButtonTreatment treatments[] = {
        ButtonTreatment::standard,    ButtonTreatment::quiet,         ButtonTreatment::utility,
        ButtonTreatment::subtle,      ButtonTreatment::sidebarAction, ButtonTreatment::primary,
        ButtonTreatment::destructive, ButtonTreatment::voice,         ButtonTreatment::navigation,
        ButtonTreatment::play,        ButtonTreatment::cluster,       ButtonTreatment::brand,
    };
    constexpr int symbolCell = 40;
    constexpr int symbolsPerRow = 16;
    constexpr int buttonCellWidth = 150;
    constexpr int buttonCellHeight = 48;
    // Division rounded up, so a part-filled last row still counts: 33 symbols give (33 + 15) / 16
    // = 3 rows.
    const int symbolRows = int((symbols.size() + symbolsPerRow - 1) / symbolsPerRow);
    const int buttonRows = 2 * int(std::size(treatments)); // enabled and disabled
    const int half = symbolsPerRow * symbolCell;
    // Each treatment counts as two button rows but the pair shares one line, hence the division by
    // 2: 12 treatments give 24 * 48 / 2 = 576. The two further cell heights hold the gap of 8 and
    // the line of materials, with 40 left over at the bottom. A section drawn below needs its
    // height in this sum, or it falls outside the image.
    const int height = symbolRows * symbolCell + buttonRows * buttonCellHeight / 2 + 2 * buttonCellHeight +
                       kWindowRowsHeight + test::menuSheetHeight() + test::controlsSheetHeight() +
                       test::listSheetHeight() + test::waveformSheetHeight() + test::dialogSheetHeight() +
                       test::pagesSheetHeight();
    QImage sheet(half * 2, height, QImage::Format_ARGB32_Premultiplied);

    // Kept for the end of the test, as the mode belongs to the whole program and would otherwise
    // stay dark for later tests.
    const NativePalette::Mode savedMode = NativePalette::mode();
    std::vector<std::pair<QString, QRect>> cells;
    for (int side = 0; side < 2; ++side) {
        // Comes before the colours are resolved and the widgets are made, since both depend on the
        // mode.
        NativePalette::setMode(side == 0 ? NativePalette::Mode::light : NativePalette::Mode::dark);
        const Appearance appearance = NativePalette::currentAppearance();
        const QColor background = NativePalette::windowBackground().resolve(appearance);
        const QColor ink = NativePalette::textPrimary().resolve(appearance);
        const int left = side * half;
        // Lives for one side, so no painter is open on the sheet when it is saved and searched.
        QPainter painter(&sheet);
        // A new QImage starts with undefined pixels. This fill covers the whole half, so what the
        // cells are compared on is known.
        painter.fillRect(QRect(left, 0, half, height), background);
        for (std::size_t index = 0; index < symbols.size(); ++index) {
            // The remainder gives the column and the quotient the row: symbol 17 lands in column 1
            // of row 1, at (left + 40, 40).
            const QRect cell(left + int(index % symbolsPerRow) * symbolCell,
                             int(index / symbolsPerRow) * symbolCell, symbolCell, symbolCell);
            const QImage icon = drawTintedImage(symbolImage(symbols[index]), ink);
            painter.drawImage(QRectF(cell.center().x() - 12 + 0.5, cell.center().y() - 12 + 0.5, 24, 24),
                              icon);
            cells.emplace_back(symbols[index], cell);
        }
        int y = symbolRows * symbolCell + 8;
        for (ButtonTreatment treatment : treatments) {
            for (bool enabled : {true, false}) {
                // The play treatment is drawn as a round button, with an icon, no title and a
                // fixed 40 by 40 size.
                const bool round = treatment == ButtonTreatment::play;
                NativeButton button(round ? QString() : QString("Treatment %1").arg(int(treatment)),
                                    round ? QString("play.fill") : QString("star"));
                button.setTreatment(treatment);
                button.setEnabled(enabled);
                button.setActive(true);
                if (treatment == ButtonTreatment::navigation)
                    button.setBadgeText(QString("3"));
                // Asked for after the treatment and badge are set, so the hint takes them in.
                const QSize size = button.sizeHint();
                // Capped at 150 - 8 = 142, which leaves 4 free on either side within the cell.
                button.resize(round ? QSize(40, 40) : QSize(std::min(size.width(), buttonCellWidth - 8), 32));
                // The enabled button goes in the first column and the disabled one beside it, so
                // `y` moves on only after the pair.
                const QRect cell(left + (enabled ? 0 : buttonCellWidth), y, buttonCellWidth,
                                 buttonCellHeight);
                button.render(&painter, cell.topLeft() + QPoint(4, 4), QRegion(), QWidget::DrawChildren);
                cells.emplace_back(QString("button %1%2").arg(int(treatment)).arg(enabled ? "" : " disabled"),
                                   cell);
            }
            y += buttonCellHeight;
        }
        for (bool solid : {false, true}) {
            // Set before the material is made, so that it is built and rendered under this
            // setting.
            SystemAccessibility::shared().setReduceTransparency(solid);
            QWidget holder;
            holder.resize(buttonCellWidth - 8, buttonCellHeight - 8);
            std::unique_ptr<NativeAccessibleMaterial> material = makeWindowMaterial();
            material->setParent(&holder);
            material->setGeometry(holder.rect());
            material.release(); // owned by the holder
            // Created after the material has joined the holder. Later siblings lie on top, so the
            // text isn't covered.
            auto* label = new QLabel(solid ? "Solid material" : "Window material", &holder);
            label->setGeometry(8, 0, buttonCellWidth - 16, buttonCellHeight - 8);
            QPalette labelPalette = label->palette();
            // WindowText is the role a QLabel draws its text in. It gets the ink of this side of
            // the sheet.
            labelPalette.setColor(QPalette::WindowText, ink);
            label->setPalette(labelPalette);
            const QRect cell(left + (solid ? buttonCellWidth : 0), y, buttonCellWidth, buttonCellHeight);
            holder.render(&painter, cell.topLeft() + QPoint(4, 4), QRegion(), QWidget::DrawChildren);
            cells.emplace_back(QString("material%1").arg(solid ? " solid" : ""), cell);
        }
        // The loop ends with the setting on. It is shared, so it is turned off before the sections
        // below are drawn.
        SystemAccessibility::shared().setReduceTransparency(false);
        // `y` still points at the line of materials, which is why one more cell height is added
        // here and for the sections that follow.
        paintWindowRows(painter, QPoint(left, y + buttonCellHeight), half, cells);
        // The application's own menus.
        test::drawMenuSheet(painter, QRect(left, y + buttonCellHeight + kWindowRowsHeight, half, test::menuSheetHeight()),
                            cells);
        // The sections below the menus, one under the other.
        int sectionTop = y + buttonCellHeight + kWindowRowsHeight + test::menuSheetHeight();
        // The control kit: clusters, segments, pop-ups, sliders, check boxes, badges and text inputs.
        test::drawControlsSheet(painter, QRect(left, sectionTop, half, test::controlsSheetHeight()), cells);
        // Moves on by the same height the section's rectangle was given, so the next one starts
        // right where it ends.
        sectionTop += test::controlsSheetHeight();
        // The lists.
        test::drawListSheet(painter, QRect(left, sectionTop, half, test::listSheetHeight()), cells);
        sectionTop += test::listSheetHeight();
        // Waveforms.
        test::drawWaveformSheet(painter, QRect(left, sectionTop, half, test::waveformSheetHeight()), cells);
        sectionTop += test::waveformSheetHeight();
        // Dialogs, prompts and the modal panel.
        test::drawDialogSheet(painter, QRect(left, sectionTop, half, test::dialogSheetHeight()), cells);
        sectionTop += test::dialogSheetHeight();
        // Page blocks: section cards, step numbers, the tip, text cells, the script view and the grip.
        test::drawPagesSheet(painter, QRect(left, sectionTop, half, test::pagesSheetHeight()), cells);
    }
    NativePalette::setMode(savedMode);
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("interface-sheet.png");
    // An expectation rather than an assertion, so a failed save is reported and the cells are
    // still checked.
    EXPECT_TRUE(sheet.save(path));

    for (const auto& [name, cell] : cells) {
        // The painter of each side has closed by now, and the rectangles are already in sheet
        // coordinates, so they can be cut out as they are.
        const QImage part = sheet.copy(cell);
        const QRgb first = part.pixel(0, 0);
        bool varied = false;
        // Both loop conditions test `varied`, so the search ends at the first pixel that differs.
        // A cell holding nothing but background runs to its end and fails under its name.
        for (int y = 0; y < part.height() && !varied; ++y)
            for (int x = 0; x < part.width() && !varied; ++x)
                varied = part.pixel(x, y) != first;
        EXPECT_TRUE(varied) << name.toStdString() << " is empty";
    }
}

// ---------------------------------------------------------------------------------------------------------
// Badges in rows, every treatment switched back and forth, and icons at 1×, 2× and 3×.

// True when some pixel of `part` differs from its first one.
bool isVaried(const QImage& part) {
    // Needs a part with at least one pixel, since the top left one is what the others are measured
    // against.
    const QRgb first = part.pixel(0, 0);
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            if (part.pixel(x, y) != first)
                return true;
    return false;
}

// Drives the second test: one line of the sheet for each entry. The sheet's height is taken from
// the array's size, so a new entry makes its own room.
const ButtonTreatment everyTreatment[] = {
    ButtonTreatment::standard,    ButtonTreatment::quiet,         ButtonTreatment::utility,
    ButtonTreatment::subtle,      ButtonTreatment::sidebarAction, ButtonTreatment::primary,
    ButtonTreatment::destructive, ButtonTreatment::voice,         ButtonTreatment::navigation,
    ButtonTreatment::play,        ButtonTreatment::cluster,       ButtonTreatment::brand,
};

// Makes a button without a parent, held by the caller. Two calls with the same treatment give
// buttons set up alike, which is what makes the columns of the second test comparable by eye.
std::unique_ptr<NativeButton> sheetButton(ButtonTreatment treatment) {
    const bool round = treatment == ButtonTreatment::play;
    auto button =
        std::make_unique<NativeButton>(round ? QString() : QString("Treatment %1").arg(int(treatment)),
                                       round ? QString("play.fill") : QString("star"));
    button->setTreatment(treatment);
    button->setActive(true);
    return button;
}

// Sizes the button anew on each call, because its treatment may have changed since the last one. A
// play button switched to `standard`, for instance, goes from 40 by 40 to a height of 32 and a
// width from its hint. The button is rendered without being shown.
void renderButton(NativeButton& button, QPainter& painter, QPoint at, int maximumWidth) {
    const bool round = button.treatment() == ButtonTreatment::play;
    const QSize size = button.sizeHint();
    button.resize(round ? QSize(40, 40) : QSize(std::min(size.width(), maximumWidth), 32));
    button.render(&painter, at, QRegion(), QWidget::DrawChildren);
}

// Light on the left, dark on the right: two rows of badges (one wide, one squeezed so the long badge
// truncates), then every treatment as made, switched to `standard`, and switched back, then navigation
// rows and an accented segment, enabled and disabled. Written as interface-sheet-badges-and-switches.png.
TEST(InterfaceSheet, badgesInRowsAndEveryTreatmentSwitchedBackAndForth) {
    constexpr int columnWidth = 170;
    constexpr int rowHeight = 44;
    constexpr int half = 3 * columnWidth;
    const int treatmentRows = int(std::size(everyTreatment));
    // Two lines of badges, one line for each treatment, then one of navigation rows and one of
    // segments: with 12 treatments, 16 * 44 = 704.
    const int height = 2 * rowHeight + treatmentRows * rowHeight + 2 * rowHeight;
    QImage sheet(half * 2, height, QImage::Format_ARGB32_Premultiplied);
    const NativePalette::Mode savedMode = NativePalette::mode();
    std::vector<std::pair<QString, QRect>> cells;
    for (int side = 0; side < 2; ++side) {
        NativePalette::setMode(side == 0 ? NativePalette::Mode::light : NativePalette::Mode::dark);
        const Appearance appearance = NativePalette::currentAppearance();
        const int left = side * half;
        QPainter painter(&sheet);
        painter.fillRect(QRect(left, 0, half, height), NativePalette::windowBackground().resolve(appearance));

        for (int squeezed = 0; squeezed < 2; ++squeezed) {
            QWidget row;
            auto* layout = new QHBoxLayout(&row); // owned by the row
            layout->setContentsMargins(8, 0, 8, 0);
            layout->setSpacing(8);
            for (const QString& text :
                 {QString("3"), QString("12"), QString("New"), QString("Thirty characters in one badge")})
                layout->addWidget(makeBadge(text, std::nullopt).release()); // owned by the row
            layout->addWidget(makeBadge("Accent", NativePalette::accentWash()).release());
            // Takes the width left over, so the badges stay together on the left and aren't spread
            // across the row.
            layout->addStretch(1);
            // The squeezed row is 330 wide and the other fills its 510. Both are noted with the
            // full cell.
            row.resize(squeezed ? 330 : half, rowHeight);
            // The row is never shown, so its layout is applied here for the width just set.
            layout->activate();
            const QRect cell(left, squeezed * rowHeight, half, rowHeight);
            row.render(&painter, cell.topLeft(), QRegion(), QWidget::DrawChildren);
            cells.emplace_back(QString("badges%1").arg(squeezed ? " squeezed" : ""), cell);
        }

        int y = 2 * rowHeight;
        for (ButtonTreatment treatment : everyTreatment) {
            // As made; switched to the system look; switched back (and once more round, for good measure).
            std::unique_ptr<NativeButton> made = sheetButton(treatment);
            // Drawn in its first look and then switched once. Its next drawing, in the new look,
            // is the one on the sheet.
            std::unique_ptr<NativeButton> toStandard = sheetButton(treatment);
            std::unique_ptr<NativeButton> back = sheetButton(treatment);
            // `standard` can't be switched to itself, so it goes to `quiet` and back. The others
            // go to `standard`.
            const ButtonTreatment other =
                treatment == ButtonTreatment::standard ? ButtonTreatment::quiet : ButtonTreatment::standard;
            // Drawn once in each look before the switch, so each look has placed its icon and title.
            QImage scratch(columnWidth, rowHeight, QImage::Format_ARGB32_Premultiplied);
            // The scratch image is only drawn on and never read, so it needs no fill.
            QPainter scratchPainter(&scratch);
            for (NativeButton* button : {toStandard.get(), back.get()}) {
                renderButton(*button, scratchPainter, QPoint(), columnWidth - 8);
                button->setTreatment(other);
            }
            // The second drawing in the round trip: this button has now been drawn in its own look
            // and in the other one, and then goes back to its own. What it still carries from the
            // other look would show in the third column beside the untouched button in the first.
            renderButton(*back, scratchPainter, QPoint(), columnWidth - 8);
            back->setTreatment(treatment);
            int column = 0;
            // The order sets the columns: as made, switched, and switched back. The check looks at
            // each cell by itself and doesn't compare them.
            for (NativeButton* button : {made.get(), toStandard.get(), back.get()}) {
                const QRect cell(left + column * columnWidth, y, columnWidth, rowHeight);
                renderButton(*button, painter, cell.topLeft() + QPoint(4, 4), columnWidth - 8);
                cells.emplace_back(QString("treatment %1 column %2").arg(int(treatment)).arg(column), cell);
                ++column;
            }
            y += rowHeight;
        }

        // Counts on past the loop: the two navigation rows take columns 0 and 1, and the
        // emphasized row in the block below takes column 2.
        int column = 0;
        for (bool enabled : {true, false}) {
            NativeButton row("Library", QString("folder"));
            row.setTreatment(ButtonTreatment::navigation);
            row.setActive(true);
            row.setBadgeText(QString("12"));
            row.setEnabled(enabled);
            const QRect cell(left + column * columnWidth, y, columnWidth, rowHeight);
            // Sized by hand to the cell less its margins, not from the hint, so the badge has the
            // full width of a row to sit in.
            row.resize(columnWidth - 8, 32);
            row.render(&painter, cell.topLeft() + QPoint(4, 4), QRegion(), QWidget::DrawChildren);
            cells.emplace_back(QString("navigation%1").arg(enabled ? "" : " disabled"), cell);
            ++column;
        }
        {
            NativeButton row("Search", QString("magnifyingglass"));
            row.setTreatment(ButtonTreatment::navigation);
            row.setEmphasized(true);
            row.setShortcutHint(QString("Ctrl+K"));
            const QRect cell(left + column * columnWidth, y, columnWidth, rowHeight);
            row.resize(columnWidth - 8, 32);
            row.render(&painter, cell.topLeft() + QPoint(4, 4), QRegion(), QWidget::DrawChildren);
            cells.emplace_back("navigation emphasized", cell);
        }
        y += rowHeight;
        // The segments start again from the left on the line below.
        column = 0;
        for (bool enabled : {true, false}) {
            NativeButton segment("Grid", QString("square.grid.2x2"));
            segment.setTreatment(ButtonTreatment::cluster);
            segment.setAccentsSelection(true);
            segment.setActive(true);
            segment.setEnabled(enabled);
            const QRect cell(left + column * columnWidth, y, columnWidth, rowHeight);
            segment.resize(100, 32);
            segment.render(&painter, cell.topLeft() + QPoint(4, 4), QRegion(), QWidget::DrawChildren);
            cells.emplace_back(QString("segment%1").arg(enabled ? "" : " disabled"), cell);
            ++column;
        }
    }
    NativePalette::setMode(savedMode);
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).filePath("interface-sheet-badges-and-switches.png");
    EXPECT_TRUE(sheet.save(path));
    // Runs after both sides are finished, so one empty cell doesn't keep the image from being
    // written.
    for (const auto& [name, cell] : cells)
        EXPECT_TRUE(isVaried(sheet.copy(cell))) << name.toStdString() << " is empty";
}

// Every symbol of the sheet above at 24 points, then a navigation row and a quiet button with
// icons, drawn at 1×, 2× and 3× into interface-sheet-icons-<n>x.png (light above, dark below), so each
// file shows the device pixels of that density.
TEST(InterfaceSheet, iconsAtOneTwoAndThreeTimes) {
    const std::vector<QString>& symbols = symbolNames();
    constexpr int cellSize = 36;
    constexpr int perRow = 18;
    const int symbolRows = int((symbols.size() + perRow - 1) / perRow);
    // The 48 below the symbols hold the line of buttons. It starts 8 down, and the play button,
    // raised by 4 and 40 high, ends at 44.
    const int halfHeight = symbolRows * cellSize + 48;
    const QSize logical(perRow * cellSize, 2 * halfHeight);
    const NativePalette::Mode savedMode = NativePalette::mode();
    for (int ratio : {1, 2, 3}) {
        // The image has `ratio` times the logical size in pixels: 648 points across make 1944
        // pixels at 3×.
        QImage sheet(logical * ratio, QImage::Format_ARGB32_Premultiplied);
        // Set before a painter opens on the sheet, so drawing stays in logical points and the same
        // coordinates serve the three densities.
        sheet.setDevicePixelRatio(ratio);
        std::vector<std::pair<QString, QRect>> cells; // in logical pixels
        for (int side = 0; side < 2; ++side) {
            NativePalette::setMode(side == 0 ? NativePalette::Mode::light : NativePalette::Mode::dark);
            const Appearance appearance = NativePalette::currentAppearance();
            const QColor ink = NativePalette::textPrimary().resolve(appearance);
            // The sides are stacked here, not set side by side: light starts at 0 and dark at
            // `halfHeight`.
            const int top = side * halfHeight;
            QPainter painter(&sheet);
            painter.fillRect(QRect(0, top, logical.width(), halfHeight),
                             NativePalette::windowBackground().resolve(appearance));
            for (std::size_t index = 0; index < symbols.size(); ++index) {
                const QRect cell(int(index % perRow) * cellSize, top + int(index / perRow) * cellSize,
                                 cellSize, cellSize);
                // A 24 point icon centred in a cell of 36, with 6 on each side. At 3× it covers 72
                // by 72 pixels.
                drawIcon(painter, QRectF(cell.left() + 6, cell.top() + 6, 24, 24),
                         drawTintedImage(symbolImage(symbols[index]), ink));
                cells.emplace_back(symbols[index], cell);
            }
            const int y = top + symbolRows * cellSize + 8;
            NativeButton row("Explorer", QString("zav.explorer"));
            row.setTreatment(ButtonTreatment::navigation);
            row.resize(180, 32);
            row.render(&painter, QPoint(8, y), QRegion(), QWidget::DrawChildren);
            cells.emplace_back("navigation row", QRect(8, y, 180, 32));
            NativeButton quiet("Download", QString("arrow.down"));
            quiet.resize(quiet.sizeHint());
            quiet.render(&painter, QPoint(200, y), QRegion(), QWidget::DrawChildren);
            cells.emplace_back("quiet button", QRect(QPoint(200, y), quiet.size()));
            NativeButton play(QString(), QString("play.fill"));
            play.setTreatment(ButtonTreatment::play);
            play.resize(40, 40);
            // Raised by 4, so that its 40 height is centred on the buttons of 32 beside it.
            play.render(&painter, QPoint(340, y - 4), QRegion(), QWidget::DrawChildren);
            cells.emplace_back("play button", QRect(340, y - 4, 40, 40));
        }
        // The ratio is part of the name, so the three passes don't overwrite one another.
        const QString path = QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QString("interface-sheet-icons-%1x.png").arg(ratio));
        EXPECT_TRUE(sheet.save(path));
        for (const auto& [name, cell] : cells) {
            // QImage::copy() works in device pixels while the cells are in points, so both corner
            // and size are scaled. At 2× the cell at (36, 0) of size 36 is read from (72, 0) at
            // size 72.
            const QRect pixels(cell.topLeft() * ratio, cell.size() * ratio);
            EXPECT_TRUE(isVaried(sheet.copy(pixels)))
                << name.toStdString() << " at " << ratio << "x is empty";
        }
    }
    // Each pass ends in dark mode and the next sets light again by itself, so one restore after
    // the last pass is enough.
    NativePalette::setMode(savedMode);
}

} // namespace
} // namespace zav
