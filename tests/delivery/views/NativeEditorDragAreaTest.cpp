/*
 * Checks the card that a person drags into an editor: its texts and sizes, the files it carries,
 * how a press and a move start a drag, and how long it holds access to a folder. The drag tests
 * replace the card's drag starter with one that records the files and operations, so no system
 * drag begins. A card takes its files from a given list or, without one, from its assets, and that
 * choice also sets its headline and height.
 */
#include "delivery/views/NativeEditorDragArea.h"

#include "delivery/DeliveryTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace zav {
namespace {

namespace fs = std::filesystem;

// The drags a card started: their files and offered operations.
struct DragLog {
    std::vector<QList<QUrl>> urls;
    std::vector<Qt::DropActions> operations;
    // The returned function keeps a pointer to this log, so the log must stay in place for as long
    // as the card may start a drag.
    NativeEditorDragArea::DragStarter starter() {
        return [this](std::unique_ptr<QMimeData> data, const QPixmap& image, Qt::DropActions offered) {
            // The starter owns the data and frees it on return, which is why the URLs are copied
            // out below.
            EXPECT_FALSE(image.isNull());
            urls.push_back(data->urls());
            operations.push_back(offered);
        };
    }
};

// These are paths only and no files are created; a count of 3 gives Hit 0 to Hit 2.
std::vector<fs::path> filesNamed(std::size_t count) {
    std::vector<fs::path> files;
    for (std::size_t index = 0; index < count; ++index) {
        files.push_back("/sounds/Hit " + std::to_string(index) + ".wav");
    }
    return files;
}

TEST(NativeEditorDragAreaTest, TextsHeightsAndTheFanFollowTheCardsForm) {
    EXPECT_EQ(editorDragHeadline(true), "Drag onto your timeline");
    EXPECT_EQ(editorDragHeadline(false), "Drag audio into your editor");
    EXPECT_EQ(editorDragAreaHeight(true), 76);
    EXPECT_EQ(editorDragAreaHeight(false), 94);
    EXPECT_EQ(editorDragCountText(1), "1 file");
    EXPECT_EQ(editorDragCountText(2), "2 files");
    // Thousands are separated by a comma.
    EXPECT_EQ(editorDragCountText(1234), "1,234 files");

    const std::vector<QRectF> frames = editorDragItemFrames(7);
    ASSERT_EQ(frames.size(), 7u);
    // The fan moves 6 points to the right per file and starts again after five: 12 + 6 × (index
    // mod 5) gives 36 for index 4 and 12 for index 5.
    const std::vector<qreal> lefts = {12, 18, 24, 30, 36, 12, 18};
    for (std::size_t index = 0; index < frames.size(); ++index) {
        EXPECT_EQ(frames[index], QRectF(lefts[index], 12, 32, 32)) << index;
    }
    // The number of frames is not capped; later ones repeat the same five positions.
    EXPECT_EQ(editorDragItemFrames(1234).size(), 1234u);

    // Passing true withdraws the link operation and leaves copy alone.
    EXPECT_EQ(editorDragOperations(false), Qt::CopyAction | Qt::LinkAction);
    EXPECT_EQ(editorDragOperations(true), Qt::DropActions(Qt::CopyAction));
}

TEST(NativeEditorDragAreaTest, ACardMadeFromFilesOrFromAssetsCarriesTheirURLs) {
    NativeEditorDragArea fromFiles({}, true, filesNamed(3), nullptr);
    EXPECT_EQ(fromFiles.urls(), filesNamed(3));
    EXPECT_FALSE(fromFiles.finalCut()); // the flag counts only for a card without files
    // The height is a minimum, since a taller font may need more room.
    EXPECT_GE(fromFiles.height(), 76);
    EXPECT_EQ(fromFiles.headlineLabel().text(), "Drag onto your timeline");
    EXPECT_EQ(fromFiles.countLabel().text(), "3 files");
    EXPECT_EQ(fromFiles.accessibleName(), "Drag prepared audio into your editor");
    EXPECT_EQ(fromFiles.toolTip(),
              QString::fromUtf8("Drag this card into the editor’s media area or timeline"));

    const std::vector<NativeEditorAsset> assets = {{"One", "/copies/01-One.wav", 10, 48000, 2},
                                                   {"Two", "/copies/02-Two.wav", 20, 44100, 1}};
    // The file list is absent here, so the URLs come from the assets, in their order, and the
    // final cut flag takes effect.
    NativeEditorDragArea fromAssets(assets, true, std::nullopt, nullptr);
    EXPECT_EQ(fromAssets.urls(), (std::vector<fs::path>{"/copies/01-One.wav", "/copies/02-Two.wav"}));
    EXPECT_EQ(fromAssets.assets(), assets);
    EXPECT_TRUE(fromAssets.finalCut());
    EXPECT_GE(fromAssets.height(), 94);
    EXPECT_EQ(fromAssets.headlineLabel().text(), "Drag audio into your editor");
    EXPECT_EQ(fromAssets.countLabel().text(), "2 files");

    const std::unique_ptr<QMimeData> data = fromAssets.dragData();
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
    ASSERT_EQ(data->urls().size(), 2);
    EXPECT_EQ(data->urls()[1].toLocalFile(), "/copies/02-Two.wav");
}

// Both lines lie inside the card's padding, whatever the font's line height: nothing is clipped.
TEST(NativeEditorDragAreaTest, TheCardNeverClipsItsCount) {
    for (const bool fromFiles : {true, false}) {
        SCOPED_TRACE(fromFiles);
        NativeEditorDragArea card({{"One", "/copies/01-One.wav", 10, 48000, 2}}, false,
                                  fromFiles ? std::optional(filesNamed(1)) : std::nullopt, nullptr);
        card.resize(372, card.height());
        // The labels get their final geometry once the card is shown and its events are handled,
        // so measuring earlier could read old positions.
        card.show();
        QApplication::processEvents();
        const QRect count(card.countLabel().mapTo(&card, QPoint(0, 0)), card.countLabel().size());
        EXPECT_GE(count.height(), card.countLabel().sizeHint().height());
        // QRect::bottom() is one less than the real lower edge, hence the + 1. The lower 16 points
        // are padding, so on a card 94 high the count must end at 78 or above.
        EXPECT_LE(count.bottom() + 1, card.height() - 16);
        EXPECT_GE(card.height(), editorDragAreaHeight(fromFiles));
    }
}

TEST(NativeEditorDragAreaTest, APressAnywhereOnTheCardDragsEveryFile) {
    QWidget window;
    window.resize(420, 120);
    // The window is the card's parent and deletes it.
    auto* card = new NativeEditorDragArea({}, false, filesNamed(1234), nullptr, &window);
    // The card is offset from the window's corner so that the two coordinate systems differ.
    // hitTest takes a point in the parent's, which makes (5, 5) a miss.
    card->setGeometry(10, 10, 372, 76);
    window.show();
    DragLog log;
    card->setDragStarter(log.starter());
    EXPECT_EQ(card->countLabel().text(), "1,234 files");

    // The labels and the card never take the pointer: the press on the count belongs to the card.
    const QPoint onCount = card->countLabel().mapTo(card, card->countLabel().rect().center());
    // childAt passes over children that are transparent to the mouse, so null means the label does
    // not catch the press.
    EXPECT_EQ(card->childAt(onCount), nullptr);
    EXPECT_EQ(card->hitTest(card->mapToParent(onCount)), card);
    EXPECT_EQ(card->hitTest(QPoint(5, 5)), nullptr);

    QTest::mousePress(card, Qt::LeftButton, {}, onCount);
    // Built by hand so that it reports the left button as held; NoButton is correct for a move,
    // which no button causes. The 30 points are well past Qt's usual distance for starting a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(onCount + QPoint(30, 0)),
                     card->mapToGlobal(QPointF(onCount + QPoint(30, 0))), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(card, &move);
    QTest::mouseRelease(card, Qt::LeftButton, {}, onCount + QPoint(30, 0));

    ASSERT_EQ(log.urls.size(), 1u);
    ASSERT_EQ(log.urls[0].size(), 1234);
    EXPECT_EQ(log.urls[0].front().toLocalFile(), "/sounds/Hit 0.wav");
    EXPECT_EQ(log.urls[0].back().toLocalFile(), "/sounds/Hit 1233.wav");
    EXPECT_EQ(log.operations[0], Qt::CopyAction | Qt::LinkAction);

    // A move without a press, or a hidden card, starts nothing.
    QApplication::sendEvent(card, &move);
    // The move sent again above still claims a held button, so after the release the card must
    // rely on having seen a press.
    card->hide();
    EXPECT_EQ(card->hitTest(card->mapToParent(onCount)), nullptr);
    EXPECT_EQ(log.urls.size(), 1u);
}

TEST(NativeEditorDragAreaTest, TheCardHoldsTheFoldersAccessForItsLife) {
    testing::TemporaryFolder folder("drag-access");
    // Declared outside the blocks so that it outlives the cards and can be asked for its counts
    // after they are gone.
    FolderAccess access;
    {
        NativeEditorDragArea card({}, false, filesNamed(1),
                                  std::make_unique<NativeDropFileAccess>(folder.path(), access));
        ASSERT_NE(card.access(), nullptr);
        EXPECT_EQ(card.access()->root(), folder.path());
        EXPECT_EQ(access.openCount(), 1);
    }
    // The card owns its access object, so leaving the block closes the folder exactly once.
    EXPECT_EQ(access.openCount(), 0);
    EXPECT_EQ(access.stoppedCount(), 1);

    // Access that could not be started leaves no root, and nothing is stopped when the card goes.
    {
        NativeEditorDragArea card({}, false, filesNamed(1),
                                  std::make_unique<NativeDropFileAccess>(folder / "missing", access));
        // The access object still exists; only its root is empty.
        EXPECT_EQ(card.access()->root(), std::nullopt);
    }
    {
        NativeEditorDragArea card({}, false, filesNamed(1),
                                  std::make_unique<NativeDropFileAccess>(std::nullopt, access));
        EXPECT_EQ(card.access()->root(), std::nullopt);
    }
    // Only the missing folder counts as refused, because with no folder given nothing was tried.
    // The stopped count is still the 1 from the first card.
    EXPECT_EQ(access.refusedCount(), 1);
    EXPECT_EQ(access.stoppedCount(), 1);
}

} // namespace
} // namespace zav
