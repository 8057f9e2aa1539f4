/*
 * Drives a sound picker through a LibrarySoundSource built on a real search model, so that
 * filtering, order and playback are checked together. Each test opens the model and sets its
 * library before it builds the source and the picker. Typed text goes into the search field and
 * the outcome is read back from the picker's rows and its table; a preview goes the other way,
 * from the selected row through the source to the model's current item. The last test draws the
 * picker in both appearances into one image.
 */
#include "projects/views/LibrarySoundSource.h"
#include "../../model/SearchModelSupport.h"
#include "QtTestSupport.h"
#include "controls/text/NativeSearchField.h"
#include "design/NativePalette.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

// The sound picker over a real library model: its sounds, names, prepared search and preview.
namespace zav::testing {
namespace {

class LibrarySoundSourceTest : public SearchModelFixture {
protected:
    // Asks the model for the names rather than reading the items, so the comparison covers the
    // shown text, such as "Door Slam" for Doors/Door Slam.wav.
    std::vector<std::string> listed(const NativeSoundPicker& picker) const {
        std::vector<std::string> names;
        for (const LibrarySnapshot::Item& row : picker.rows()) {
            names.push_back(model->displayName(row));
        }
        return names;
    }
};

TEST_F(LibrarySoundSourceTest, typedNamesListTheModelsMatchingSoundsSortedByName) {
    openSearchModel();
    // Given out of order, with file10 before file9, so the sorted result can't come from the order
    // of insertion.
    setLibrary({"Hits/file10.wav", "Rain/Rain Heavy.wav", "Hits/file9.wav", "Doors/Door Slam.wav",
                "Doors/Door Creak.wav"});
    LibrarySoundSource source(*model);
    NativeSoundPicker picker(source, QString(), true);

    const struct {
        const char* typed;
        std::vector<std::string> expected;
    } cases[] = {
        {"", {"Door Creak", "Door Slam", "file9", "file10", "Rain Heavy"}}, // numbers by value
        {"  \t", {"Door Creak", "Door Slam", "file9", "file10", "Rain Heavy"}},
        {"door", {"Door Creak", "Door Slam"}},
        {"rain", {"Rain Heavy"}},
        {"zzzqx", {}},
    };
    // One picker serves all the cases, so each text has to replace the result before it: "rain"
    // must bring back a row that "door" had filtered out.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.typed);
        picker.searchField().setText(QString::fromUtf8(entry.typed));
        EXPECT_EQ(listed(picker), entry.expected);
        // Counted apart from rows(), so a table that did not follow the filtered list would show
        // up here.
        EXPECT_EQ(picker.table().model()->rowCount(), static_cast<int>(entry.expected.size()));
    }

    // A query of 10,000 characters lists nothing and keeps the field usable.
    picker.searchField().setText(QString(10000, QLatin1Char('x')));
    EXPECT_TRUE(picker.rows().empty());
    picker.searchField().clear();
    EXPECT_EQ(picker.rows().size(), 5u);
}

TEST_F(LibrarySoundSourceTest, previewPlaysTheSelectedSoundThroughTheModel) {
    openSearchModel();
    setLibrary({"Doors/Door Slam.wav", "Rain/Rain Heavy.wav"});
    LibrarySoundSource source(*model);
    // The starting query "rain" leaves one of the two sounds, which makes row 0 below Rain Heavy.
    NativeSoundPicker picker(source, QStringLiteral("rain"), false);
    picker.previewSelectedSound();
    EXPECT_FALSE(model->currentItem().has_value()) << "nothing selected, nothing played";
    ASSERT_EQ(picker.rows().size(), 1u);
    picker.table().selectRow(0);
    picker.previewSelectedSound();
    // Work still pending on the queue runs here, before the current item is read.
    queue.runPending();
    ASSERT_TRUE(model->currentItem().has_value());
    EXPECT_EQ(model->currentItem()->rel, "Rain/Rain Heavy.wav");
}

// The picker with a selected row, light on the left and dark on the right, written as sound-picker.png
// beside the test program for a person to look at.
TEST_F(LibrarySoundSourceTest, renderedInLightAndDark) {
    openSearchModel();
    setLibrary({"Doors/Door Slam.wav", "Doors/Door Creak.wav", "Rain/Rain Heavy on a tin roof at night.wav",
                "Hits/file9.wav", "Hits/file10.wav"});
    LibrarySoundSource source(*model);
    // Two pictures of 600 by 360 with margins of 8: 8 + 600 + 8 + 600 + 8 = 1224 wide and 8 + 360
    // + 8 = 376 high.
    QImage sheet(600 * 2 + 24, 360 + 16, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::gray);
    QPainter painter(&sheet);
    // The mode is shared by the whole test program, so it is put back at the end for the tests
    // that run later.
    const NativePalette::Mode savedMode = NativePalette::mode();
    for (int side = 0; side < 2; ++side) {
        NativePalette::setMode(side == 0 ? NativePalette::Mode::light : NativePalette::Mode::dark);
        NativePalette::repaintAllWindows();
        NativeSoundPicker picker(source, QString(), true);
        picker.setPalette(NativePalette::widgetPalette(NativePalette::currentAppearance()));
        picker.setAutoFillBackground(true);
        picker.resize(600, 360);
        test::showActive(picker);
        picker.table().selectRow(1);
        const QImage image = picker.grab().toImage();
        painter.drawImage(QPoint(8 + side * 608, 8), image);
    }
    painter.end();
    NativePalette::setMode(savedMode);
    NativePalette::repaintAllWindows();
    EXPECT_TRUE(sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath("sound-picker.png")));
}

} // namespace
} // namespace zav::testing
