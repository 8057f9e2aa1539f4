/*
 * Checks that sound ids survive the trip through makeSoundDragData and soundIDsFromDragData, and
 * how a drop action becomes a recorded operation. Files travel as URLs and ids as lines of a
 * private format, independently of each other, so an item can add to one and not to the other.
 */
#include "delivery/views/SoundDragData.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace zav {
namespace {

TEST(SoundDragDataTest, filesGoAsURIsAndIdsOnePerLineInDragOrder) {
    const std::unique_ptr<QMimeData> data = makeSoundDragData(
        {{"/sounds/Door Slam.wav", "id-2"}, {"/sounds/caf\u00E9 #1.aif", "id-1"}, {"/sounds/b.wav", "id-3"}});
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 3);
    // The space here, and the accent and "#" below, must come back intact; a bare "#" in a URL
    // would start a fragment and cut the name short.
    EXPECT_EQ(urls[0].toLocalFile(), "/sounds/Door Slam.wav");
    EXPECT_EQ(urls[1].toLocalFile(), QString::fromUtf8("/sounds/caf\u00E9 #1.aif"));
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
    EXPECT_EQ(data->data("application/x-com.zavlib.sound-ids"), QByteArray("id-2\nid-1\nid-3\n"));
    EXPECT_EQ(soundIDsFromDragData(*data), (std::vector<std::string>{"id-2", "id-1", "id-3"}));
    EXPECT_FALSE(data->hasFormat("NSFilenamesPboardType"));
}

TEST(SoundDragDataTest, idsAreReadBackFromAnyPayloadOfTheType) {
    QMimeData foreign;
    EXPECT_TRUE(soundIDsFromDragData(foreign).empty());
    // Covers a carriage return before the newline, blank lines, and a last line without an ending:
    // three ids remain.
    foreign.setData("application/x-com.zavlib.sound-ids", "a\r\n\nb\n\nc");
    EXPECT_EQ(soundIDsFromDragData(foreign), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(SoundDragDataTest, anIdWithALineBreakAndAnItemWithoutAFileAddNothingOfThemselves) {
    const std::unique_ptr<QMimeData> data =
        makeSoundDragData({{"/sounds/a.wav", "two\nlines"}, {std::filesystem::path(), "no-file"}});
    // The first item keeps its file but loses its id, which would read back as two; the second has
    // no file to add but keeps its id.
    EXPECT_EQ(data->urls().size(), 1);
    EXPECT_EQ(soundIDsFromDragData(*data), (std::vector<std::string>{"no-file"}));
    EXPECT_TRUE(soundIDsFromDragData(*makeSoundDragData({})).empty());
}

TEST(SoundDragDataTest, aFinishedDragIsRecordedByWhatTheDropDid) {
    const std::pair<Qt::DropAction, NativeDragOperation> cases[] = {
        {Qt::CopyAction, NativeDragOperation::copy},
        {Qt::MoveAction, NativeDragOperation::move},
        {Qt::LinkAction, NativeDragOperation::link},
        {Qt::IgnoreAction, NativeDragOperation::none}, // cancelled or refused
        {Qt::TargetMoveAction, NativeDragOperation::none},
    };
    for (const auto& [action, operation] : cases) {
        EXPECT_EQ(dragOperation(action), operation) << action;
    }
}

} // namespace
} // namespace zav
