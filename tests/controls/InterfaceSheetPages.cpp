/*
 * Builds a set of page widgets inside one host window, lets them settle and renders the host into
 * the sheet in one pass. The local place() hands each widget to the host, which then owns it, and
 * notes its rectangle in sheet coordinates. A running `y` moves down by the height constants, so
 * those, the gaps and the total height have to agree. The lamp tiles and the open tip are painted
 * after the host, on top of it. The palette's colour intensity and the menu queue are changed on
 * the way and put back.
 */
#include "InterfaceSheetPages.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeInfoButton.h"
#include "controls/buttons/NativeStepNumber.h"
#include "controls/layout/NativePanelSplitView.h"
#include "controls/layout/SectionCard.h"
#include "controls/menus/NativeMenuSupport.h"
#include "controls/tables/NativeTextCell.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeScriptTextView.h"
#include "design/InfoBulb.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "platform/ManualMainQueue.h"

#include "QtTestSupport.h"

#include <QPainter>

namespace zav::test {
namespace {

constexpr int kCardHeight = 176;
constexpr int kCellsHeight = 128;
constexpr int kScriptHeight = 96;
constexpr int kSplitHeight = 120;
// Comes to 572. The 12s are the same gaps that drawPagesSheet adds to `y` after each block, and
// the 8s are the margins above and below.
constexpr int kPagesHeight = 8 + kCardHeight + 12 + kCellsHeight + 12 + kScriptHeight + 12 + kSplitHeight + 8;

// A pane of the split view: a surface with a caption.
class Pane final : public QWidget {
public:
    explicit Pane(QString caption)
        : caption_(std::move(caption)) {}

protected:
    // The colours are resolved at paint time, so a pane takes the appearance in force when the
    // host is rendered.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousCornerPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12),
                         NativePalette::surfaceFill().resolve());
        painter.setPen(NativePalette::textSecondary().resolve());
        painter.setFont(fontForTextStyle(TextStyle::body));
        painter.drawText(rect(), Qt::AlignCenter, caption_);
    }

private:
    QString caption_;
};

} // namespace

int pagesSheetHeight() {
    return kPagesHeight;
}

void drawPagesSheet(QPainter& painter, const QRect& area, std::vector<std::pair<QString, QRect>>& cells) {
    // Declared before the host, so it is destroyed after the host and the widgets in it.
    ManualMainQueue queue;
    setMenuQueue(&queue);
    QWidget host;
    // The host paints no background of its own, and the sheet's shows between the widgets.
    host.setAttribute(Qt::WA_NoSystemBackground);
    host.setGeometry(5000, 5000, area.width(), kPagesHeight);
    test::showActive(host);
    // The frame is in host coordinates and the noted cell in sheet coordinates: with the area at
    // (640, 2000), a frame at (12, 8) is noted at (652, 2008). show() has to follow setParent(),
    // which hides a widget.
    const auto place = [&](QWidget& view, const QRect& frame, const QString& name) {
        view.setParent(&host);
        view.setGeometry(frame);
        view.show();
        cells.emplace_back(name, frame.translated(area.topLeft()));
    };
    int y = 8;

    // A section card: step, title, info button and a body.
    auto* note =
        makeWrappingLabel("Folders and drives to scan for sounds. Sounds stay where they are until you "
                          "gather them.",
                          TextStyle::body, true)
            .release();
    auto* choose = new NativeButton("Add Folder…", QString("folder.badge.plus"));
    NativeSurface* card =
        makeSectionHeader("Choose where to look", QString("Pick the folders and drives to scan."),
                          std::nullopt, 1, {note, choose})
            .release();
    place(*card, {12, y, 300, kCardHeight - 16}, "section card");

    // Step numbers in the three intensities, and one too wide for the disc.
    const NativePalette::Colours saved = NativePalette::colours();
    int x = 330;
    // The discs stand 32 apart, at x 330, 362 and 394, which leaves 426 for the wide one.
    for (NativePalette::Colours colours :
         {NativePalette::Colours::vivid, NativePalette::Colours::soft, NativePalette::Colours::off}) {
        NativePalette::setColours(colours);
        auto* step = new NativeStepNumber(2);
        place(*step, {x, y + 2, step->width(), step->height()},
              QString("step number %1").arg(QString::fromUtf8(NativePalette::coloursName(colours).data())));
        x += 32;
    }
    // Put back before the next widgets are made, so the changed intensity stays within the loop.
    NativePalette::setColours(saved);
    auto* wide = new NativeStepNumber(1000);
    place(*wide, {x, y + 2, wide->width(), wide->height()}, "step number 1000");

    // The lamp tile at its size and twice it (drawn into the sheet after the host).
    for (int scale : {1, 2}) {
        // A bare placeholder: it holds the tile's place in the host and carries its scale as a
        // property, which the loop after the render reads. Scale 1 gives a 24 square at x 330,
        // scale 2 a 48 square at x 370.
        auto* lamp = new QWidget;
        lamp->setProperty("zavLampScale", scale);
        place(*lamp, {330 + (scale - 1) * 40, y + 34, 24 * scale, 24 * scale},
              QString("lamp tile %1x").arg(scale));
    }

    // The tip as it opens under its button (drawn beside the button after the host).
    auto* info = makeInfoButton("Pick the folders to scan.", "Choose where to look").release();
    place(*info, {330, y + 96, 16, 16}, "info button");
    // Clicked once the button has its place in the shown host. The popover's widget is fetched
    // straight away and may be null, which is checked before it is drawn.
    info->click();
    QWidget* tip = info->popover().popover();
    y += kCardHeight + 12;

    // Text cells: detail and icon; detail and accessory; a subdued long title.
    struct CellSpec {
        QString title;
        bool subdued;
        std::optional<QString> detail;
        std::optional<QString> symbol;
        bool accessory;
    };
    const CellSpec specs[] = {
        {"Trailer Mix", false, QString("12 cues · edited today"), QString("folder"), false},
        {"Night Traffic on the Ring Road, Take 12.wav", false, QString("Field Recordings / City"),
         std::nullopt, true},
        {"Untitled project with a very long name that cannot fit", true, std::nullopt, QString("doc.text"),
         false},
        {"Door Slam", false, QString("Foley · 0:02"), QString("clock"), true},
    };
    for (int index = 0; index < 4; ++index) {
        const CellSpec& spec = specs[index];
        QWidget* accessory = nullptr;
        if (spec.accessory) {
            auto* button = new NativeButton("Open");
            // Held at its size hint, so laying out the cell can't stretch or squeeze it.
            button->setFixedSize(button->sizeHint());
            accessory = button;
        }
        auto* surface = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 10,
                                          false, false);
        auto* cell =
            new NativeTextCell(spec.title, spec.subdued, spec.detail,
                               spec.symbol ? std::optional<QImage>(symbolImage(*spec.symbol)) : std::nullopt,
                               accessory, surface);
        // Two columns and two rows: index 3 gives column 1 and row 1, so x is 12 + 310 = 322 and
        // the top is y + 60.
        const QRect frame(12 + (index % 2) * 310, y + (index / 2) * 60, 300, 52);
        place(*surface, frame, QString("text cell %1").arg(index));
        // Follows place(), because the surface has its size only from then on.
        cell->setGeometry(surface->rect());
    }
    y += kCellsHeight + 12;

    // The script view empty and filled.
    for (int filled : {0, 1}) {
        auto* surface = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::inputFill(), 10,
                                          false, false);
        surface->setBorderColour(NativePalette::hairline());
        auto* script = new NativeScriptTextView(
            filled ? QString("Welcome back. Your sounds are ready.") : QString(), surface);
        script->setTextContainerInset(QSizeF(6, 8));
        QPalette palette = script->palette();
        // With a clear base and no viewport fill, the surface's input colour shows through behind
        // the text.
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, NativePalette::textPrimary().resolve());
        script->setPalette(palette);
        script->viewport()->setAutoFillBackground(false);
        script->setFont(systemFont(13));
        place(*surface, {12 + filled * 310, y, 300, kScriptHeight - 8},
              filled ? "script view filled" : "script view empty");
        // One point in on each side, so the text view doesn't cover the surface's border.
        script->setGeometry(surface->rect().adjusted(1, 1, -1, -1));
    }
    y += kScriptHeight + 12;

    // The split view's grip between a page and its inspector.
    auto* split = new NativePanelSplitView(Qt::Horizontal);
    split->addWidget(new Pane("Page"));
    split->addWidget(new Pane("Inspector"));
    place(*split, {12, y, 610, kSplitHeight - 8}, "split grip");
    // Set after place(), when the split has its width of 610. The two panes take 598 of it and
    // leave 12 over.
    split->setSizes({400, 198});

    // Layout and other posted work first, then 0.4 s of animation, so the render shows the widgets
    // at rest.
    test::runPostedEvents();
    test::advanceAnimations(400);
    host.render(&painter, area.topLeft(), QRegion(), QWidget::DrawChildren);
    for (QWidget* lamp : host.findChildren<QWidget*>()) {
        // findChildren() also returns widgets inside other widgets. Those without the property
        // give 0 here and are passed over.
        const int scale = lamp->property("zavLampScale").toInt();
        if (scale > 0)
            painter.drawImage(QRectF(lamp->geometry().translated(area.topLeft())),
                              tipLampTileImage(2 * scale));
    }
    if (tip != nullptr) {
        // The tip beside the card, where the sheet has room.
        const QPoint at = area.topLeft() + QPoint(356, 8 + 80);
        // The point lies 10 to the right of the info button, whose right edge is at 330 + 16 =
        // 346.
        tip->render(&painter, at, QRegion(), QWidget::DrawChildren);
        cells.emplace_back("tip", QRect(at, tip->size()));
        info->popover().close();
    }
    // The queue ends with this call, so the pointer to it is cleared first.
    setMenuQueue(nullptr);
}

} // namespace zav::test
