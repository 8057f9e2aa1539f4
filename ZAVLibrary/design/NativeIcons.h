#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

class QPainter;

// Icons by symbol name. Names the icon map knows come from the line-icon files (lucide, ISC licence)
// shipped in NativeResources/Lucide, rendered with Qt SVG; every other name, and every name whose file
// is missing or unreadable, is drawn by the vector symbol painter. Either way the result is a 24 × 24
// black template image that the control showing it tints. An icon image remembers the symbol it shows
// and what was done to it (tinted, mirrored, filled with the gradient), so whoever shows it can draw it
// again from the vector source at the size and pixel density of the screen (`iconImage`, `drawIcon`)
// instead of scaling its pixels. Sources and images are cached per name in a bounded cache. Main
// thread only.
namespace zav {

// The icon file (without "lucide-" and extension) the map gives `symbolName`; none for other names.
std::optional<QString> lucideIconName(const QString& symbolName);

// Every icon file name the map uses, each once, in map order.
const std::vector<QString>& lucideIconNames();

// The folder holding the "lucide-<name>.svg" files: "Lucide" in the resources folder when it holds
// them, else the one the build copied them into. May not exist.
std::filesystem::path lucideIconFolder();

// The file of an icon name, when it exists.
std::optional<std::filesystem::path> lucideIconFile(const QString& iconName);

// The image of `symbolName`, 24 × 24 drawn at `devicePixelRatio` (24 × ratio pixels, rounded up), with
// `description` as its accessibility text (the "Description" text of the image; none leaves it empty)
// and the name as its "zav.symbol" text. Never empty: a name nobody knows gets the painter's default glyph.
// Each call returns its own copy, so setting a description never touches other users' images.
QImage symbolImage(const QString& symbolName, const std::optional<QString>& description = std::nullopt,
                   qreal devicePixelRatio = 2);

// `image` made to be shown at `size` on a screen of `devicePixelRatio`: an image from `symbolImage`,
// and every tinted, mirrored or gradient copy of one, is drawn again from its vector source at that
// size and density and given the same treatment; any other image is scaled smoothly. The result has
// ⌈size × ratio⌉ pixels, the ratio set, and keeps the texts that let it be drawn again.
QImage iconImage(const QImage& image, const QSizeF& size, qreal devicePixelRatio);

// Draws `image` into `target` at the density of the painter's device (its device pixel ratio times the
// painter's own scale), as `iconImage` makes it.
void drawIcon(QPainter& painter, const QRectF& target, const QImage& image);

// The cache: at most `iconCacheCapacity` names; the least recently used name goes first.
constexpr std::size_t iconCacheCapacity = 256;
std::size_t iconCacheSize();
void clearIconCache();

// Where an icon of the cache came from.
enum class IconSource { lineIcon, mirroredLineIcon, painted };
IconSource iconSource(const QString& symbolName);

// The three copies below keep the image's texts and note what they did, so `iconImage` can repeat it.
// `image` with every pixel in `colour`, keeping each pixel's alpha.
QImage drawTintedImage(const QImage& image, const QColor& colour);
// `image` mirrored left to right.
QImage drawMirroredImage(const QImage& image);
// `image` filled with the brand gradient at −35°, kept only where the image is opaque.
QImage drawGradientImage(const QImage& image);

// The brand gradient: #4F5BFF, #9B4DFF, #FF5E8A.
const std::vector<QColor>& brandGradientColours();

} // namespace zav
