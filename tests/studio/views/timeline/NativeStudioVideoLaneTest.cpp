/*
 * Exercises a video lane in two ways: by sending it synthetic mouse and drag events and reading
 * back its texts and callbacks, and by laying four lanes out on one sheet that is saved as an
 * image. Both tests start from the record made by pier() and change single fields of the lane or
 * record from there. Drops go through dropOnLane, which plays the enter and drop sequence. On the
 * sheet a shared y cursor places each caption and lane below the previous one, so the order of the
 * calls is the layout.
 */
#include "studio/views/timeline/NativeStudioVideoLane.h"

#include "studio/views/StudioViewsTestSupport.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace zav {
namespace {

// The numbers feed the caption expected below: 29.97 reads as "30 fps", 6 s as "0:06", and the
// three cuts and three hits are counted. With an offset of 1 the video covers 1 s to 7 s of the
// timeline.
StudioVideo pier(bool analysed = true) {
    StudioVideo video;
    video.name = "Pier at dusk";
    video.path = "/m/Pier.mov";
    video.duration = 6;
    video.frameRate = 29.97;
    video.offset = 1;
    video.analysed = analysed;
    video.cuts = {1.5, 3, 4.5};
    video.hits = {0.8, 2.4, 5.1};
    return video;
}

// A thumbnail of 16:9 in a colour that moves with time, with a darker band, as a film frame might look.
QImage frameAt(double time) {
    QImage image(114, 64, QImage::Format_RGBA8888);
    // QColor::fromHsv takes hues up to 359, hence the modulo. Over a 6 s strip the hue climbs from
    // 3 to 296 without wrapping, so no colour comes round again.
    const int hue = static_cast<int>(time * 50) % 360;
    image.fill(QColor::fromHsv(hue, 120, 200));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 40, 114, 24), QColor::fromHsv(hue, 140, 110));
    painter.fillRect(QRect(70, 12, 20, 20), QColor(250, 240, 200));
    return image;
}

std::vector<NativeStudioVideoLane::Frame> filmStrip(double duration) {
    std::vector<NativeStudioVideoLane::Frame> frames;
    for (int i = 0; i < 40; ++i) {
        // Takes the middle of each of 40 equal slices: for 6 s a slice is 0.15 s, so the times run
        // from 0.075 to 5.925 and never touch either end.
        const double time = (i + 0.5) * duration / 40;
        frames.push_back({time, frameAt(time)});
    }
    return frames;
}

QMimeData* urlsOf(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// Drops `data` (taking it) on the lane's track; whether the lane took it.
bool dropOnLane(NativeStudioVideoLane& lane, QMimeData* data) {
    // Drag events only borrow the mime data, so this owner has to outlive both events; it also
    // frees the data on the early return.
    const std::unique_ptr<QMimeData> owned(data);
    const QPointF at(300, 26);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&lane, &enter);
    // Events sent directly bypass Qt's own drag handling, which gives no drop to a widget that
    // refused the enter, so that rule is applied here.
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&lane, &dropped);
    return dropped.isAccepted();
}

TEST(NativeStudioVideoLane, readsItsRecordForScreenReadersAndHandsOnClicksMenusAndFiles) {
    NativeStudioVideoLane lane(pier());
    EXPECT_EQ(lane.height(), 52);
    EXPECT_EQ(lane.accessibleName(), QStringLiteral("Video Pier at dusk"));
    EXPECT_EQ(lane.caption(), QStringLiteral("30 fps \u00b7 0:06 \u00b7 3 cuts \u00b7 3 hits"));
    EXPECT_EQ(lane.accessibleDescription(), lane.caption());
    lane.missing = true;
    // The flag above is a bare field, so the accessible texts are brought up to date by this
    // explicit call.
    lane.refreshAccessibility();
    EXPECT_EQ(lane.accessibleDescription(), QStringLiteral("Missing \u00b7 right-click to replace"));

    int clicks = 0;
    lane.onClick = [&] { ++clicks; };
    lane.resize(640, 52);
    QTest::mouseClick(&lane, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_EQ(clicks, 1);

    // Keeps one entry per callback call, so its size counts deliveries as well as holding their
    // addresses.
    std::vector<QList<QUrl>> dropped;
    lane.onDropFiles = [&](const QList<QUrl>& urls) { dropped.push_back(urls); };
    auto* clipping = new QMimeData;
    clipping->setText(QStringLiteral("a text clipping"));
    EXPECT_FALSE(dropOnLane(lane, clipping));
    EXPECT_FALSE(dropOnLane(lane, urlsOf({QUrl(QStringLiteral("https://example.com/a.mov"))})));
    EXPECT_FALSE(dropOnLane(lane, urlsOf({QUrl::fromLocalFile(QStringLiteral("/m/a.mov")),
                                    QUrl(QStringLiteral("https://example.com/b.mov"))})))
        << "one address that is not a file refuses the drop";
    EXPECT_TRUE(dropped.empty());
    const QList<QUrl> movies{QUrl::fromLocalFile(QStringLiteral("/m/a.mov")), QUrl::fromLocalFile(QStringLiteral("/m/b.mp4"))};
    EXPECT_TRUE(dropOnLane(lane, urlsOf(movies)));
    // Folders and many files pass as they are: what to do with them is the owner's.
    QList<QUrl> many;
    for (int i = 0; i < 500; ++i) {
        many.push_back(QUrl::fromLocalFile(QStringLiteral("/m/%1.wav").arg(i)));
    }
    many.push_back(QUrl::fromLocalFile(QStringLiteral("/m/folder/")));
    EXPECT_TRUE(dropOnLane(lane, urlsOf(many)));
    // Stops the test here on a mismatch, since the next lines index both entries.
    ASSERT_EQ(dropped.size(), 2U);
    EXPECT_EQ(dropped[0], movies);
    EXPECT_EQ(dropped[1].size(), 501);
}

// The video lane as the timeline shows it, light beside dark: studio-video-lane.png, for a person to look at.
TEST(NativeStudioVideoLaneLook, rendersAnAnalysedLaneAMissingOneAndOneStillReading) {
    QWidget sheet;
    sheet.setAttribute(Qt::WA_NoSystemBackground);
    constexpr int kWidth = 760;
    // Both lambdas advance this cursor: 18 for a caption, 64 for a lane of 52, which leaves a gap
    // of 12. Its final value becomes the sheet's height.
    int y = 10;
    const auto caption = [&](const QString& text) {
        auto* label = new test::StudioSheetCaption(text, &sheet);
        label->setGeometry(16, y, kWidth - 32, 14);
        y += 18;
    };
    const auto place = [&](NativeStudioVideoLane* lane) {
        // The lanes are created without a parent; this hands them to the sheet, which deletes them
        // with itself.
        lane->setParent(&sheet);
        lane->setGeometry(0, y, kWidth, 52);
        y += 64;
    };

    caption(QStringLiteral("Analysed, thumbnails from 1 s to 7 s of a 10 s sound, three hits"));
    auto* analysed = new NativeStudioVideoLane(pier());
    analysed->frames = filmStrip(6);
    analysed->total = 10;
    place(analysed);

    caption(QStringLiteral("Zoomed to 3…8 s: the strip starts left of the track and ends at the video's end"));
    auto* zoomed = new NativeStudioVideoLane(pier());
    zoomed->frames = filmStrip(6);
    zoomed->total = 10;
    // The span is in fractions of the total: 0.3 and 0.8 of 10 s give 3 s to 8 s. The video runs
    // from 1 s to 7 s, so its first 2 s are cut off and the last second of the track stays empty.
    zoomed->span = {0.3, 0.8};
    place(zoomed);

    caption(QStringLiteral("Missing: only its chip, hits still drawn"));
    auto* missing = new NativeStudioVideoLane(pier());
    missing->missing = true;
    missing->total = 10;
    place(missing);

    caption(QStringLiteral("Still reading, a long name, no sound"));
    StudioVideo reading = pier(false);
    reading.name = "A very long name of a reference video that cannot fit its header";
    reading.hasAudio = false;
    reading.duration = 125.4;
    auto* still = new NativeStudioVideoLane(reading);
    // With its offset of 1 the video ends at 126.4 s, just inside this total.
    still->total = 130;
    place(still);

    sheet.resize(kWidth, y);
    EXPECT_TRUE(test::saveLookSheet(sheet, QStringLiteral("studio-video-lane")));
}

} // namespace
} // namespace zav
