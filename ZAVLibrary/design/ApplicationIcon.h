#pragma once

#include <QImage>
#include <QSizeF>

#include <filesystem>

// The application's icon: the SVG "zav-library.svg" in the resources folder, the same file the desktop
// launcher shows. Main thread only.
namespace zav {

std::filesystem::path applicationIconFile();

// The icon drawn at `size` points and `devicePixelRatio`. When the file is missing or unreadable, a tile
// in the brand gradient stands in, so the icon is never blank.
QImage applicationIconImage(const QSizeF& size, qreal devicePixelRatio = 2);

} // namespace zav
