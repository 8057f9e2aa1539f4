// The Explorer page as a person sees it, light above and dark below, written to explorer.png (and a
// 500-wide page to explorer-500.png) beside the test program: the badge and its matches, both group
// headers, a selected row with its bar and accented waveform, a hovered row, coloured and plain pills
// and a sound made in Studio.
#include "ExplorerPageFixture.h"

#include "controls/tables/NativeTableView.h"
#include "design/NativePalette.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

// One test fills the model, shows the page and renders it at two widths in both modes. The same
// page is reused throughout, so selection and query persist from one picture to the next.
class ExplorerLook : public ExplorerPageFixture {
protected:
    // The palette mode is shared by the whole process and the test ends in dark, so it is put back
    // before the base class takes the page down.
    void TearDown() override {
        NativePalette::setMode(savedMode);
        ExplorerPageFixture::TearDown();
    }

    void fill() {
        const std::vector<std::string> names = {"Foley/Door slam heavy.wav",
                                                "Foley/Door creak slow.aiff",
                                                "Imports/Made in Studio/Door whoosh.wav",
                                                "Foley/Wooden knock.wav",
                                                "Ambience/Hallway tone.flac",
                                                "Foley/Cupboard close.wav",
                                                "Impacts/Metal hit.wav",
                                                "Foley/Doorbell ring.mp3",
                                                "Foley/Door lock click.wav"};
        items = setLibrary(names);
        PeaksByID peaks;
        for (std::size_t index = 0; index < items.size(); ++index) {
            PeakSnapshot peak;
            // From 0.8 s for the first sound to 3.76 s for the ninth. The varying lengths, rates
            // and channel counts keep the rows distinguishable.
            peak.d = 0.8 + 0.37 * double(index);
            peak.r = index % 2 ? 44100 : 48000;
            peak.c = index % 3 ? 2 : 1;
            for (int slice = 0; slice < 90; ++slice) {
                const double envelope = std::exp(-double(slice) / (12.0 + 4.0 * double(index)));
                peak.p.push_back(static_cast<std::uint8_t>(std::clamp(
                    8.0 + 90.0 * envelope * (0.6 + 0.4 * std::sin(slice * (0.7 + 0.1 * double(index)))), 1.0,
                    100.0)));
            }
            peaks[items[index].id] = peak;
        }
        model->setPeaks(peaks);
        model->addTag("door", {items[0].id, items[1].id});
        model->setQuery("door");
        // The two counts are set by hand and do not follow from the nine names: three matches and
        // three similar sounds.
        NativeSearchRows rows = searchRows(items, 3, 3);
        NativeSearchReasonMap::Map reasons;
        for (const LibrarySnapshot::Item& item : items) {
            reasons[item.id] = {"name"};
        }
        // Replaces the single reason given in the loop, as the first sound also carries the tag.
        // The whole map then replaces the one that searchRows() had made.
        reasons[items[0].id] = {"name", "tag: door"};
        rows.reasons = std::move(reasons);
        publish(rows);
    }

    // The order matters: the new size must reach the child widgets through the posted events
    // before the columns are laid out, and cells are placed only once the column widths are known.
    QImage render(int width) {
        QWidget& view = page->view();
        view.resize(width, 560);
        test::runPostedEvents();
        page->refresh();
        page->layoutColumns();
        page->placeCells();
        test::runPostedEvents();
        test::advanceAnimations(600);
        // The columns fit the list: nothing hangs over its right edge.
        int total = 0;
        for (int column = 0; column < kExplorerColumnCount; ++column) {
            // Hidden columns count as nothing. The sum may fall up to 2 pixels short of the
            // viewport but never exceed it.
            total += page->table()->isColumnHidden(column) ? 0 : page->table()->columnWidth(column);
        }
        EXPECT_LE(total, page->table()->viewport()->width()) << width;
        EXPECT_GE(total, page->table()->viewport()->width() - 2) << width;
        return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QImage lightAndDark(int width) {
        NativePalette::setMode(NativePalette::Mode::light);
        const QImage light = render(width);
        NativePalette::setMode(NativePalette::Mode::dark);
        // Asks for a repaint, since the second render keeps the same size and the resize alone
        // would not cause one.
        page->view().update();
        const QImage dark = render(width);
        // Both halves are 560 high, so any point of the light page has its dark counterpart
        // exactly half the sheet further down.
        QImage sheet(light.width(), light.height() * 2, QImage::Format_RGB32);
        QPainter painter(&sheet);
        painter.drawImage(0, 0, light);
        painter.drawImage(0, light.height(), dark);
        return sheet;
    }

    // Mean grey value from 0 to 255 over the rectangle. QRect's right() and bottom() are the last
    // pixels inside it, hence the inclusive loops: 40 × 20 gives 800 pixels. An empty rectangle
    // gives 0 instead of dividing by zero.
    static double luminance(const QImage& image, const QRect& rect) {
        double sum = 0;
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                sum += qGray(image.pixel(x, y));
                ++count;
            }
        }
        return count ? sum / count : 0;
    }

    std::vector<LibrarySnapshot::Item> items;
    const NativePalette::Mode savedMode = NativePalette::mode();
};

TEST_F(ExplorerLook, rendersThePageLightAndDark) {
    fill();
    show(1360, 560);
    model->setSelection({items[1].id}, {items[1].id});
    page->refresh();
    // No pointer is involved, so the hovered row is set directly, after the refresh that builds
    // the rows.
    page->table()->rows().setHoveredRow(page->tableModel()->index(5, 0));

    const QImage sheet = lightAndDark(1360);
    ASSERT_FALSE(sheet.isNull());
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("explorer.png");
    ASSERT_TRUE(sheet.save(path));

    // The card follows the appearance.
    const int half = sheet.height() / 2;
    const QRect card(sheet.width() / 2, half / 2, 40, 20);
    // The sample starts at (680, 280) in the light half and at (680, 840) in the dark one. An
    // average over an area tolerates some text or a line inside it.
    EXPECT_GT(luminance(sheet, card), 200);
    EXPECT_LT(luminance(sheet, card.translated(0, half)), 90);

    const QImage narrow = lightAndDark(500);
    ASSERT_TRUE(narrow.save(QDir(QCoreApplication::applicationDirPath()).filePath("explorer-500.png")));
    // The grab has the size of the view, so this fails if a minimum width keeps the page from
    // shrinking to 500.
    EXPECT_EQ(narrow.width(), 500);
}

} // namespace
} // namespace zav::testing
