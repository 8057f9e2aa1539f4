#pragma once

#include <QRect>
#include <QString>

#include <utility>
#include <vector>

class QPainter;

// The waveforms' part of the interface sheet: a regular waveform with its region, handles, played part
// and playhead at a fixed moment; one with the keyboard ring on its start edge; stereo lanes; the
// compact form with an accent; the empty form with its message; the loading skeleton. Drawn in the
// present appearance into `area` (waveformSheetHeight() high, at least 640 wide); the cells it drew go
// to `cells` for the sheet's emptiness check.
namespace zav::test {

int waveformSheetHeight();
void drawWaveformSheet(QPainter& painter, const QRect& area, std::vector<std::pair<QString, QRect>>& cells);

} // namespace zav::test
