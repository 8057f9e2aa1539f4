/*
 * Checks the small table cells of the repositories page by building them directly, without a
 * controller. One test resizes the waveform and preview cells and reads the geometry of their
 * children, and the other paints the source row background in both palette modes and reads single
 * pixels.
 */
#include "pages/repos/NativeRepoCells.h"

#include "QtTestSupport.h"
#include "controls/waveform/NativeWaveformView.h"
#include "design/NativePalette.h"
#include "platform/ManualMainQueue.h"

#include <QImage>

#include <gtest/gtest.h>

namespace zav {
namespace {

TEST(NativeRepoCells, theWaveAndPreviewCellsKeepTheirGeometryInCellsOfAnySize) {
    ManualMainQueue queue;
    for (const QSize size : {QSize(180, 50), QSize(24, 50), QSize(600, 31), QSize(52, 200)}) {
        NativeRepoWaveCell wave(queue);
        wave.resize(size);
        wave.show();
        // The waveform keeps 12 points free on each side, so a 180 wide cell leaves 156 and a 24
        // wide cell leaves exactly 0, never a negative width.
        const QRect frame = wave.waveform().geometry();
        EXPECT_EQ(frame.left(), 12) << size.width();
        EXPECT_EQ(frame.width(), std::max(0, size.width() - 24));
        EXPECT_EQ(frame.height(), 30);
        EXPECT_NEAR(frame.center().y(), wave.rect().center().y(), 1);
        EXPECT_FALSE(wave.waveform().allowsRegionSelection());

        NativeRepoPreviewCell preview;
        preview.resize(size);
        preview.show();
        EXPECT_EQ(preview.button().size(), QSize(32, 32));
        EXPECT_NEAR(preview.button().geometry().center().x(), preview.rect().center().x(), 1);
        EXPECT_NEAR(preview.button().geometry().center().y(), preview.rect().center().y(), 1);
    }
    NativeRepoPreviewCell preview;
    preview.button().click(); // a handler that does nothing until the page sets one
    NativeRepoIconButton long_(QStringLiteral("A very long title for a square button"), QStringLiteral("play.fill"));
    EXPECT_EQ(long_.sizeHint(), QSize(32, 32));
}

TEST(NativeRepoCells, theSourceWellFollowsTheAppearance) {
    const NativePalette::Mode saved = NativePalette::mode();
    NativeSourceRowWell well;
    well.resize(200, 44);
    const auto draw = [&well] {
        QImage image(well.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, so the corner pixels stay
        // transparent unless the well paints them.
        well.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    NativePalette::setMode(NativePalette::Mode::light);
    const QImage light = draw();
    NativePalette::setMode(NativePalette::Mode::dark);
    const QImage dark = draw();
    // The mode is static and outlives the test, so it is put back before the checks.
    NativePalette::setMode(saved);
    EXPECT_EQ(QColor(light.pixel(100, 22)), QColor("#EFEFF2"));
    EXPECT_EQ(QColor(dark.pixel(100, 22)), QColor("#333337"));
    EXPECT_EQ(qAlpha(light.pixel(0, 0)), 0) << "the corners are rounded";
}

} // namespace
} // namespace zav
