/*
 * Paints a contact sheet of Studio controls and saves it as two PNG files, asserting just that the
 * saves succeed; how the controls look is left to a person. The test stacks captioned rows on one
 * sheet widget, with `y` as the running top of the next row and a local `x` moving along the row.
 * States such as hovered, pressed or editing are produced by sending events or calling setters
 * once a control has its geometry. The finished sheet is then rendered once for each combination
 * of palette mode and contrast. Those two settings are shared by the whole process, so the test
 * puts them back afterwards.
 */
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "design/TypeScale.h"
#include "platform/ManualMainQueue.h"
#include "studio/views/NativeStudioChip.h"
#include "studio/views/NativeStudioDisclosure.h"
#include "studio/views/NativeStudioFoldHeading.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/NativeStudioValueField.h"
#include "studio/views/StudioGlyphs.h"
#include "studio/views/StudioSliderFactories.h"

#include "StudioSheetCaption.h"
#include "StudioViewsTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zav {
namespace {

// Sends the enter event straight to the view, so the hovered state appears without moving the real
// pointer. No leave event follows, which keeps the view hovered until the sheet is rendered.
void hover(QWidget& view) {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), view.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&view, &event);
}

// Glyphs drawn with `drawSectionGlyph` at one size.
class GlyphRow final : public QWidget {
public:
    GlyphRow(int size, QWidget* parent)
        : QWidget(parent)
        , size_(size) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        double x = 0;
        // Each glyph gets a square cell with a gap of 10 after it: at size 14 the cells start at
        // 0, 24, 48 and so on. The colour is resolved at paint time, so one widget follows the
        // palette mode of each render.
        for (const QString& id : sectionGlyphIds()) {
            drawSectionGlyph(painter, id, NativePalette::textSecondary().resolve(), QRectF(x, 0, size_, size_));
            x += size_ + 10;
        }
    }

private:
    int size_;
};

// Every Studio control in its styles and states, in light, dark and light with increased contrast, drawn
// at twice the size as on a 2× screen: studio-controls.png, for a person to look at.
TEST(StudioControlsLook, rendersEveryControlInEveryAppearance) {
    // Declared before the sheet so that it is destroyed after it: the sliders are built with this
    // queue and are children of the sheet.
    ManualMainQueue queue;
    QWidget sheet;
    sheet.setAttribute(Qt::WA_NoSystemBackground);
    constexpr int kWidth = 560;
    // The height is provisional; the sheet is cut to the final `y` once the rows are placed.
    sheet.resize(kWidth, 720);
    std::vector<std::function<void()>> keep;
    int y = 12;
    const auto caption = [&](const QString& text) {
        auto* label = new test::StudioSheetCaption(text, &sheet);
        label->setGeometry(16, y, kWidth - 32, 14);
        y += 18;
    };
    // Takes `x` by reference and moves it past the view plus a gap of 8, so calls in a row line up
    // from left to right. `y` is not touched, so each section has to add its own row height. A
    // width of -1 means the view's own size hint.
    const auto place = [&](QWidget* view, int& x, int width = -1) {
        view->setParent(&sheet);
        const QSize size = view->sizeHint();
        view->setGeometry(x, y, width > 0 ? width : size.width(), size.height());
        x += view->width() + 8;
    };
    const auto pill = [](const QString& title, std::optional<QString> symbol, NativeStudioPill::Style style) {
        return new NativeStudioPill(title, std::move(symbol), style, [] {});
    };
    using Style = NativeStudioPill::Style;

    for (const Style style : {Style::bordered, Style::plain, Style::prominent}) {
        caption(style == Style::bordered ? "Pills, bordered: off, on, hovered, pressed, disabled, disabled on"
                : style == Style::plain  ? "Pills, plain: off, on, hovered, pressed, disabled, disabled on"
                                         : "Pills, prominent: normal, on, hovered, pressed, disabled, disabled on");
        int x = 16;
        std::vector<NativeStudioPill*> row;
        // The index picks the state: 0 stays as built, 1 is on and has a symbol, 2 is hovered, 3
        // is pressed, 4 is disabled, 5 is on and disabled. The last two share the title "Off".
        for (int i = 0; i < 6; ++i) {
            auto* view = pill(i == 0 ? "Loop" : i == 1 ? "Solo" : i == 2 ? "Hover" : i == 3 ? "Pressed" : "Off",
                              i == 1 ? std::optional<QString>("repeat") : std::nullopt, style);
            place(view, x);
            row.push_back(view);
        }
        row[1]->setOn(true);
        hover(*row[2]);
        // A press with no release after it leaves the pill in its pressed look for the render.
        test::sendMouse(*row[3], QEvent::MouseButtonPress, 4);
        row[4]->setEnabled(false);
        row[5]->setOn(true);
        row[5]->setEnabled(false);
        y += 34;
    }

    caption("Pills: small, small with menu, icon only, icon with menu, stacked, symbol with menu, long title");
    {
        int x = 16;
        auto* small = pill("Mute", std::nullopt, Style::bordered);
        small->setSmall(true);
        place(small, x);
        auto* smallMenu = pill("Units", QString("clock"), Style::bordered);
        smallMenu->setSmall(true);
        smallMenu->setMenuIndicator(true);
        place(smallMenu, x);
        auto* icon = pill("", QString("chevron.left"), Style::bordered);
        place(icon, x);
        auto* iconMenu = pill("More", QString("ellipsis"), Style::bordered);
        iconMenu->setIconOnly(true);
        iconMenu->setMenuIndicator(true);
        place(iconMenu, x);
        auto* stacked = pill("Record", QString("studio.mic"), Style::plain);
        stacked->setStacked(true);
        place(stacked, x);
        auto* menu = pill("Export", QString("studio.export"), Style::bordered);
        menu->setMenuIndicator(true);
        place(menu, x);
        // 300 wide letters can't fit into 70 points, so this shows how a pill treats a title that
        // is far too long. The explicit width matters: the size hint would follow the title.
        auto* longTitle = pill(QString(300, QChar('W')), std::nullopt, Style::bordered);
        place(longTitle, x, 70);
        // More than the 34 of the other pill rows, because this one holds the stacked pill.
        y += 42;
    }

    caption("Chips: selected, plain, hovered");
    {
        int x = 16;
        auto* all = new NativeStudioChip("all", "All", NativePalette::accent(), {});
        all->setSelected(true);
        place(all, x);
        place(new NativeStudioChip("Haptic", "Haptic", NativePalette::accent(), {}), x);
        auto* hovered = new NativeStudioChip("Interface", "Interface", NativePalette::accent(), {});
        place(hovered, x);
        hover(*hovered);
        place(new NativeStudioChip("tones", "Tones", NativePalette::accent(), {}), x);
        y += 34;
    }

    caption("Fold headings (open, folded and hovered) and disclosures (closed, open, hovered)");
    {
        // The three headings are placed by hand with gaps of 14: 16 to 186, 200 to 370 and 384 to
        // 544, which leaves the right margin of 16.
        auto* open = new NativeStudioFoldHeading("Interface", "Interface", &sheet);
        open->setCount(12);
        open->setGeometry(16, y, 170, 22);
        auto* folded = new NativeStudioFoldHeading("Motion presets", "Motion presets", &sheet);
        folded->setFolded(true);
        folded->setCount(7);
        folded->setGeometry(200, y, 170, 22);
        // An overlong name again, to show what is left of it in 160 points.
        auto* hovered = new NativeStudioFoldHeading(QString(300, QChar('x')), "tones", &sheet);
        hovered->setGeometry(384, y, 160, 22);
        hover(*hovered);
        y += 28;
        int x = 16;
        place(new NativeStudioDisclosure("More sliders", false), x);
        place(new NativeStudioDisclosure("Transitions", true), x);
        auto* hoveredDisclosure = new NativeStudioDisclosure("Effects", true);
        place(hoveredDisclosure, x);
        hover(*hoveredDisclosure);
        y += 30;
    }

    caption("Tray panel");
    {
        auto* tray = new NativeStudioSectionPanel(Qt::red, true, &sheet);
        tray->setGeometry(16, y, kWidth - 32, 44);
        // A sibling of the tray, not its child. Being created later, it is stacked above the tray
        // and stays visible. The offset of 11 centres it: (44 - 22) / 2.
        auto* inside = new NativeStudioDisclosure("Inside a tray", true, &sheet);
        inside->setGeometry(36, y + 11, 160, 22);
        y += 52;
    }

    caption("Sliders: empty, ticked, hovered with typing, dragging, narrow, with the editor open");
    {
        // The factory returns an owning pointer. Ownership is released here and passes to the
        // sheet through setParent, so no slider needs deleting by hand.
        const auto slider = [&](const QString& name, double value, StudioSliderText text) {
            auto made = makeFormatSlider(queue, name, studioSliderFormat(text), value);
            NativeStudioSlider* view = made.release();
            view->setParent(&sheet);
            return view;
        };
        // Two columns of 256: 16 to 272 and 288 to 544, the same margins as the captions.
        auto* empty = slider("Level", 0, StudioSliderText::percent);
        empty->setGeometry(16, y, 256, 30);
        auto* ticked = slider("Pan", 0.25, StudioSliderText::balance);
        ticked->setGeometry(288, y, 256, 30);
        y += 38;
        auto* hovered = slider("Fade in", 0.55, StudioSliderText::seconds);
        // The parser makes this slider accept typing, which is the variant the caption asks for.
        // Its fixed result of 0.5 is of no importance, as nothing is committed here.
        hovered->setParse([](const QString&) { return std::optional<double>(0.5); });
        hovered->setGeometry(16, y, 256, 30);
        hover(*hovered);
        auto* dragging = slider("Tempo", 0.7, StudioSliderText::tempo);
        dragging->setGeometry(288, y, 256, 30);
        // The press lands at 179.2 of 256, the same fraction as the slider's value of 0.7, and is
        // never released, so the slider is painted mid-drag.
        test::sendMouse(*dragging, QEvent::MouseButtonPress, 0.7 * 256);
        y += 38;
        auto* narrow = slider("Pitch", 0.6, StudioSliderText::semitones);
        narrow->setGeometry(16, y, 90, 30);
        auto* editing = slider("Length", 0.4, StudioSliderText::bars);
        editing->setParse([](const QString&) { return std::optional<double>(0.5); });
        editing->setGeometry(288, y, 256, 30);
        // Opened last, after the parser and the geometry are set, and left open for the render.
        editing->beginEditing();
        y += 38;
    }

    caption("Value fields: normal, hovered, disabled, editing");
    {
        const auto field = [&](const QString& name) {
            // The parser rejects all text. That is enough here, because the editing field is
            // opened but never committed.
            return new NativeStudioValueField(name, 1.2, [](double v) { return QString::number(v, 'f', 2) + " s"; },
                                              [](const QString&) { return std::optional<double>(); });
        };
        int x = 16;
        place(field("Hit at"), x);
        auto* hovered = field("Offset");
        place(hovered, x);
        hover(*hovered);
        auto* disabled = field("Start");
        place(disabled, x);
        disabled->setEnabled(false);
        auto* editing = field("End");
        // Given 110 points instead of its size hint, to leave room for the open editor.
        place(editing, x, 110);
        editing->beginEditing();
        y += 32;
    }

    // The joined glyph names are cut to 80 characters to keep the caption to one line; the
    // ellipsis stands for the rest.
    caption("Glyphs at 14 and 24 points: " + QStringList(sectionGlyphIds().begin(), sectionGlyphIds().end()).join(", ").left(80) + "…");
    {
        auto* small = new GlyphRow(14, &sheet);
        small->setGeometry(16, y, kWidth - 32, 14);
        y += 22;
        auto* large = new GlyphRow(24, &sheet);
        large->setGeometry(16, y, kWidth - 32, 24);
        y += 36;
    }
    sheet.resize(kWidth, y);

    const NativePalette::Mode savedMode = NativePalette::mode();
    struct Look {
        NativePalette::Mode mode;
        bool contrast;
    };
    const Look looks[] = {{NativePalette::Mode::light, false}, {NativePalette::Mode::dark, false},
                          {NativePalette::Mode::light, true}, {NativePalette::Mode::dark, true}};
    // The picture is a grid of two by two sheets in device pixels, so both sides carry a further
    // factor of 2: 2240 across for a width of 560. With the device pixel ratio of 2, the painter
    // below still works in points.
    QImage image(QSize(kWidth * 2, y * 2) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    QPainter painter(&image);
    for (std::size_t i = 0; i < std::size(looks); ++i) {
        // Mode and contrast have to be set before the background is resolved and the sheet
        // rendered, since colours are looked up while painting.
        NativePalette::setMode(looks[i].mode);
        SystemAccessibility::shared().setIncreaseContrast(looks[i].contrast);
        // Column is i % 2 and row is i / 2, so look 3, dark with contrast, starts at (560, y).
        const QPoint origin(int(i % 2) * kWidth, int(i / 2) * y);
        painter.fillRect(QRect(origin, sheet.size()), NativePalette::windowBackground().resolve());
        // DrawChildren alone leaves out the sheet's own background, so the fill just painted stays
        // visible between the controls. The sheet is never shown; render paints it off screen.
        sheet.render(&painter, origin, QRegion(), QWidget::DrawChildren);
    }
    // The painter has to let go of the image before it is saved.
    painter.end();
    SystemAccessibility::shared().setIncreaseContrast(false);

    // The dark appearance once more at 1×, for crispness on an ordinary screen.
    NativePalette::setMode(NativePalette::Mode::dark);
    // No device pixel ratio is set, so one point is one pixel here.
    QImage single(QSize(kWidth, y), QImage::Format_ARGB32_Premultiplied);
    single.fill(NativePalette::windowBackground().resolve());
    sheet.render(&single, QPoint(), QRegion(), QWidget::DrawChildren);
    // Restored before the expectations, so a failed save can't leave other tests in dark mode.
    NativePalette::setMode(savedMode);
    const QDir folder(QCoreApplication::applicationDirPath());
    EXPECT_TRUE(image.save(folder.filePath("studio-controls.png")));
    EXPECT_TRUE(single.save(folder.filePath("studio-controls-1x.png")));
}

} // namespace
} // namespace zav
