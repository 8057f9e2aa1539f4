#pragma once

#include "design/DynamicColour.h"

#include <QColor>

// The colours of Studio's tiles and instrument pictures: the cover gradient behind a tile's picture and
// the fixed colours the pictures are painted in. Main thread only (the adaptive ones are made once).
namespace zav {

// #FFFFFF / #191B21 at the top of a tile's picture well, #E6EDFC / #202838 at its bottom.
const DynamicColour& studioCoverGradientStart();
const DynamicColour& studioCoverGradientEnd();

// The same in every appearance.
inline QColor studioArtAmber() { return QColor::fromRgbF(0.88F, 0.68F, 0.42F); }
inline QColor studioArtBrown() { return QColor::fromRgbF(0.52F, 0.30F, 0.14F); }
inline QColor studioArtCharcoal() { return QColor::fromRgbF(0.16F, 0.16F, 0.19F); }
inline QColor studioArtIvory() { return QColor::fromRgbF(0.98F, 0.97F, 0.94F); }
inline QColor studioArtSilver() { return QColor::fromRgbF(0.80F, 0.83F, 0.87F); }

} // namespace zav
