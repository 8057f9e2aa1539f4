/*
 * Paints six waveform views, each in its own state, through the caller's painter, and a test saves
 * the same drawing at double density, light above dark. The views are children of one host widget
 * and are rendered together, after the queue, the posted events and the animations have been
 * stepped. Each view's place is reported in the painter's coordinates, not the host's.
 */
#include "InterfaceSheetWaveforms.h"

#include "controls/waveform/NativeWaveformPositionControl.h"
#include "controls/waveform/NativeWaveformView.h"
#include "design/NativePalette.h"
#include "platform/ManualMainQueue.h"

#include "QtTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace zav::test {
namespace {

constexpr int kCellWidth = 300;
constexpr int kCellHeight = 84;
constexpr int kViewHeight = 64;

// A sound that swells and dies away twice, with a little grain, `slices` long (same every run).
std::vector<std::uint8_t> soundShape(std::size_t slices, double phase) {
    std::vector<std::uint8_t> shape(slices);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < slices; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double t = static_cast<double>(i) / static_cast<double>(slices);
        // The decay falls from 1 to about 0.05 over half the sound, then starts again. With phase
        // 0 it restarts at t = 0.5, where the sine is 1, so that slice gets 100 times the grain:
        // 55 to just under 100.
        const double envelope = std::exp(-6 * std::fmod(t + phase, 0.5)) * (0.35 + 0.65 * std::sin(M_PI * t));
        const double grain = 0.55 + 0.45 * ((seed >> 8) % 1000) / 1000.0;
        shape[i] = static_cast<std::uint8_t>(std::clamp(100 * envelope * grain, 1.0, 100.0));
    }
    return shape;
}

PeakSnapshot monoPeak() {
    PeakSnapshot peak;
    peak.d = 8;
    peak.r = 48000;
    peak.c = 1;
    peak.p = soundShape(600, 0);
    return peak;
}

PeakSnapshot stereoPeak() {
    PeakSnapshot peak = monoPeak();
    peak.c = 2;
    // The phases put the restarts at t = 0.4 and 0.9 in one shape and at 0.2 and 0.7 in the other,
    // so the two can be told apart.
    peak.pc = std::vector<std::vector<std::uint8_t>>{soundShape(600, 0.1), soundShape(600, 0.3)};
    return peak;
}

} // namespace

int waveformSheetHeight() {
    return 3 * kCellHeight + 8;
}

void drawWaveformSheet(QPainter& painter, const QRect& area, std::vector<std::pair<QString, QRect>>& cells) {
    // Declared before the host, so it outlives the host and the views that were given it.
    ManualMainQueue queue;
    QWidget host; // shown and active, so the keyboard ring can be drawn
    host.setAttribute(Qt::WA_NoSystemBackground);
    host.resize(area.width(), waveformSheetHeight());
    showActive(host);
    const auto place = [&](int column, int row, const QString& name) {
        auto* view = new NativeWaveformView(queue, &host);
        const QRect frame(8 + column * (kCellWidth + 8), 8 + row * kCellHeight, kCellWidth, kViewHeight);
        view->setGeometry(frame);
        // The host is already shown, and a child added to a shown parent stays hidden until it is
        // shown itself.
        view->show();
        cells.emplace_back(name, frame.translated(area.topLeft()));
        return view;
    };

    NativeWaveformView* regular = place(0, 0, "waveform with region and playhead");
    regular->setPeak(monoPeak());
    regular->setOnSeek([](double) {});
    regular->setRegion(WaveformRegion{2.2, 5.6});
    regular->setPosition(4.1);

    NativeWaveformView* focused = place(1, 0, "waveform with the ring on the start edge");
    focused->setPeak(monoPeak());
    focused->setAccent(NativePalette::accent());
    focused->setOnSeek([](double) {});
    focused->setOnRegion([](std::optional<WaveformRegion>) {});
    focused->setRegion(WaveformRegion{1.5, 4.5});
    focused->setPosition(3.2);
    for (const auto& control : focused->positionControls())
        if (control->part() == NativeWaveformPart::start)
            control->setAccessibilityFocused(true);

    NativeWaveformView* stereo = place(0, 1, "stereo lanes");
    stereo->setPeak(stereoPeak());
    stereo->setPosition(3);

    NativeWaveformView* compact = place(1, 1, "compact with accent");
    // Stays inside the cell already reported: 32 high and 16 down centres it in the frame's 64.
    compact->setGeometry(
        QRect(compact->geometry().topLeft() + QPoint(0, 16), QSize(180, 32))); // a row's size
    compact->setCompact(true);
    compact->setAccent(NativePalette::accent());
    compact->setPeak(monoPeak());

    NativeWaveformView* empty = place(0, 2, "empty with message");
    empty->setEmptyMessage(QStringLiteral("No waveform for this sound"));

    NativeWaveformView* loading = place(1, 2, "loading skeleton");
    loading->setPreparing(true);
    // These steps must come after the last view is set up and before the render, which paints
    // whatever state they lead to.
    queue.advance(0.18);
    runPostedEvents();
    advanceAnimations(100);

    // Only the children are drawn, so the background the caller filled stays visible around them.
    host.render(&painter, area.topLeft(), QRegion(), QWidget::DrawChildren);
}

namespace {

// The waveforms alone at twice the density, light above dark, for a close look at the bars' crispness:
// interface-sheet-waveforms-2x.png.
TEST(InterfaceSheet, waveformsAtTwiceTheDensity) {
    const QSize logical(2 * (kCellWidth + 8) + 8, 2 * waveformSheetHeight());
    // 1248 by 1040 pixels; with the ratio of 2 the painter still works in the logical 624 by 520.
    QImage sheet(logical * 2, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    // The mode is shared state, so it is put back for the tests that follow.
    const NativePalette::Mode savedMode = NativePalette::mode();
    std::vector<std::pair<QString, QRect>> cells;
    for (int side = 0; side < 2; ++side) {
        NativePalette::setMode(side == 0 ? NativePalette::Mode::light : NativePalette::Mode::dark);
        const QRect area(0, side * waveformSheetHeight(), logical.width(), waveformSheetHeight());
        QPainter painter(&sheet);
        painter.fillRect(area, NativePalette::windowBackground().resolve(NativePalette::currentAppearance()));
        drawWaveformSheet(painter, area, cells);
    }
    NativePalette::setMode(savedMode);
    EXPECT_TRUE(sheet.save(
        QDir(QCoreApplication::applicationDirPath()).filePath("interface-sheet-waveforms-2x.png")));
    EXPECT_EQ(cells.size(), 12U);
}

} // namespace
} // namespace zav::test
