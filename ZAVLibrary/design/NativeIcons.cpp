/*
 * Turns symbol names into images, from a vector line icon where the table names one that loads and
 * from the painted symbol otherwise. A cache keeps each recently used symbol with its source and
 * its rendered images. Images carry their symbol name and the steps done to them (tint, mirror,
 * gradient) as texts. `iconImage` reads those texts to draw the symbol anew at the wanted size and
 * replay the steps, instead of scaling pixels, and `drawIcon` does this at the painter's real
 * resolution. The cache has no lock, so callers have to stay on one thread.
 */
#include "design/NativeIcons.h"

#include "design/NativeSymbols.h"
#include "platform/BundleInfo.h"

#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>

#ifndef ZAV_GENERATED_LUCIDE_DIR
#define ZAV_GENERATED_LUCIDE_DIR ""
#endif

namespace zav {

namespace {

// The side of the canvas that painted symbols are laid out on, and the size in points of the
// images from `symbolImage`.
constexpr int iconSize = 24;
// The ratio `symbolImage` falls back to when it is given one that is not a positive finite number.
constexpr qreal pixelDensity = 2;

using MapEntry = std::pair<const char*, std::vector<const char*>>;

// Each row gives an icon file's name, without its prefix and extension, and then the symbols it
// stands for. `iconMap` turns this round for lookup by symbol.
const std::vector<MapEntry>& iconMapEntries() {
    static const std::vector<MapEntry> entries = {
        {"layout-grid", {"zav.explorer", "waveform.circle.fill", "square.grid.2x2", "studio.all"}},
        {"mouse-pointer-click", {"cursorarrow", "studio.Interface"}},
        {"list", {"list.bullet", "zav.organize"}},
        {"audio-lines", {"waveform", "waveform.badge.plus"}},
        {"user-round", {"zav.voiceover"}},
        {"wand-sparkles", {"zav.voice", "wand.and.stars"}},
        {"search", {"magnifyingglass", "zav.search"}},
        {"settings", {"gearshape"}},
        {"sliders-horizontal",
         {"slider.horizontal.3", "slider.horizontal.below.rectangle", "line.3.horizontal.decrease.circle"}},
        {"folder", {"folder"}},
        {"folder-open", {"folder.fill"}},
        {"layers", {"square.stack", "rectangle.3.group", "square.stack.3d.up.fill"}},
        {"book-open", {"book", "book.closed.fill"}},
        {"play", {"play.fill"}},
        {"pause", {"pause.fill"}},
        {"square", {"stop.fill"}},
        {"plus", {"plus"}},
        {"x", {"xmark"}},
        {"check", {"checkmark"}},
        {"circle-check", {"checkmark.circle"}},
        {"circle-help", {"questionmark.circle"}},
        {"circle-alert", {"info.circle"}},
        {"clock", {"clock"}},
        {"star", {"star"}},
        {"refresh-cw", {"arrow.clockwise"}},
        {"chevron-down", {"chevron.down"}},
        {"chevron-right", {"chevron.right"}},
        {"chevron-left", {"chevron.left"}},
        {"arrow-left", {"arrow.left"}},
        {"arrow-right", {"arrow.right"}},
        {"download", {"arrow.down", "square.and.arrow.down"}},
        {"upload", {"arrow.up", "square.and.arrow.up"}},
        {"external-link", {"arrow.up.right", "arrow.up.forward.app", "arrow.up.right.square"}},
        {"copy", {"doc.on.doc"}},
        {"trash-2", {"trash", "trash.fill"}},
        {"tag", {"tag", "tag.fill"}},
        {"panel-left", {"sidebar.left"}},
        {"volume-2", {"speaker.wave.2", "speaker.wave.2.fill"}},
        {"pencil", {"pencil"}},
        {"cloud", {"icloud"}},
        {"scissors", {"scissors"}},
        {"circle-x", {"xmark.circle"}},
        {"circle-minus", {"minus.circle"}},
        {"minus", {"minus"}},
        {"square-check", {"checkmark.square"}},
        {"folder-plus", {"folder.badge.plus"}},
        {"file-plus", {"doc.badge.plus"}},
        {"ellipsis", {"ellipsis"}},
        {"eighth-notes", {"music.note", "studio.Music"}},
        {"keyboard", {"keyboard"}},
        {"bell-ring", {"studio.Feedback"}},
        {"wind", {"studio.Motion"}},
        {"vibrate", {"studio.Haptic"}},
        {"waves-horizontal", {"studio.Ambient"}},
        {"gamepad-2", {"studio.Games"}},
        {"square-dashed", {"studio.blank"}},
        {"badge-check", {"studio.Success"}},
        {"octagon-x", {"studio.Error"}},
        {"spline", {"studio.Sweep"}},
        {"trending-up", {"studio.Rise"}},
        {"zap", {"studio.Glitch"}},
        {"sparkles", {"studio.Sparkle"}},
        {"repeat", {"studio.repeat"}},
        {"mic", {"studio.mic"}},
        {"undo-2", {"studio.undo"}},
        {"redo-2", {"studio.redo"}},
        {"share", {"studio.export"}},
        {"hand-grab", {"studio.drag"}},
        {"volume-x", {"speaker.slash", "speaker.slash.fill"}},
    };
    return entries;
}

const std::unordered_map<QString, QString>& iconMap() {
    static const std::unordered_map<QString, QString> map = [] {
        // `emplace` keeps the first entry, so a symbol listed in two rows would belong to the
        // earlier one.
        std::unordered_map<QString, QString> byName;
        for (const auto& [file, names] : iconMapEntries())
            for (const char* name : names)
                byName.emplace(QString::fromLatin1(name), QString::fromLatin1(file));
        return byName;
    }();
    return map;
}

// Texts an icon image carries: the symbol it shows and, in order, what was done to it since.
const QString symbolKey = QStringLiteral("zav.symbol"); // not a key image files use
// Steps are joined by semicolons in the order they were done, such as "mirror;tint #ff9b4dff".
// `iconImage` replays them in that order, so a new kind of step needs a branch there too.
const QString stepsKey = QStringLiteral("zav.steps");
const QString descriptionKey = QStringLiteral("Description");

// A transparent image of `size` points at `ratio`, in whole pixels.
QImage blankCanvas(const QSizeF& size, qreal ratio) {
    // Part pixels round up (18 points at 1.25 are 22.5, so 23), but the small slack stops a
    // rounding error just above a whole number from adding a pixel. At least one pixel is kept, so
    // that an empty size still gives an image that can be painted on.
    const QSize pixels(std::max(1, int(std::ceil(size.width() * ratio - 1e-6))),
                       std::max(1, int(std::ceil(size.height() * ratio - 1e-6))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The line icon's vector source (the files stroke in the current colour, which Qt SVG takes as black).
std::shared_ptr<QSvgRenderer> loadLineIcon(const QString& iconName) {
    const std::optional<std::filesystem::path> file = lucideIconFile(iconName);
    if (!file)
        return nullptr;
    // A file that exists but does not parse counts as missing, which lets `make` go on to the next
    // source.
    auto renderer = std::make_shared<QSvgRenderer>(QString::fromStdString(file->string()));
    if (!renderer->isValid())
        return nullptr;
    return renderer;
}

QImage tinted(const QImage& image, const QColor& colour) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(image.devicePixelRatio());
    QPainter painter(&result);
    // Keeps the image's alpha as the shape and replaces its colours. The alpha of `colour`
    // multiplies in, so a half transparent tint makes the icon half transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), result.deviceIndependentSize()), colour);
    return result;
}

QImage mirrored(const QImage& image) {
    QImage result = image.mirrored(true, false);
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}

QImage gradientFilled(const QImage& image) {
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(image.devicePixelRatio());
    result.fill(Qt::transparent);
    const QRectF bounds(QPointF(0, 0), image.deviceIndependentSize());
    const qreal radians = -35 * M_PI / 180;
    // The y axis points down, so this direction, about (0.82, 0.57), runs from the upper left to
    // the lower right.
    const QPointF direction(std::cos(radians), -std::sin(radians));
    // Half the length of the bounds measured along the direction, so that the end colours fall
    // exactly on the upper left and lower right corners. For 24 × 24 it is (0.82 × 24 + 0.57 × 24)
    // / 2, about 16.7.
    const qreal reach =
        (std::abs(direction.x()) * bounds.width() + std::abs(direction.y()) * bounds.height()) / 2;
    QLinearGradient gradient(bounds.center() - direction * reach, bounds.center() + direction * reach);
    const std::vector<QColor>& colours = brandGradientColours();
    // Spreads the stops evenly: three colours lie at 0, 0.5 and 1. The division needs at least two
    // colours.
    for (std::size_t index = 0; index < colours.size(); ++index)
        gradient.setColorAt(qreal(index) / qreal(colours.size() - 1), colours[index]);
    QPainter painter(&result);
    painter.fillRect(bounds, gradient);
    // Cuts the filled rectangle down to the icon, keeping the gradient only as far as the image's
    // alpha covers it.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(bounds, image);
    return result;
}

// `result` keeps the texts of `source`, with `step` added to its steps when it shows a symbol.
QImage withSteps(QImage result, const QImage& source, const QString& step) {
    // An image made from scratch, like the one from `gradientFilled`, has no texts, and without
    // the symbol name it could only be scaled as pixels later.
    for (const QString& key : source.textKeys())
        result.setText(key, source.text(key));
    if (!source.text(symbolKey).isEmpty()) {
        const QString steps = source.text(stepsKey);
        result.setText(stepsKey, steps.isEmpty() ? step : steps + QLatin1Char(';') + step);
    }
    return result;
}

// `lineIcon` is null exactly when `source` is `painted`; `render` chooses by the pointer for
// drawing and by the source for mirroring.
struct CachedIcon {
    IconSource source = IconSource::painted;
    std::shared_ptr<QSvgRenderer> lineIcon; // chevron-right for the mirrored left chevron; none when painted
    std::vector<QImage> images;             // 24 × 24, one per pixel ratio asked for
    // Images as last shown: by their steps, size and pixel ratio, the most recent last. A view that
    // draws the same icon on every paint renders it once.
    std::vector<std::pair<QString, QImage>> shown;
};

// The symbol drawn from its source into `size` points at `ratio`.
QImage render(const CachedIcon& icon, const QString& name, const QSizeF& size, qreal ratio) {
    QImage image = blankCanvas(size, ratio);
    {
        // The inner block ends the painter before the finished image is mirrored or given its
        // text.
        QPainter painter(&image);
        if (icon.lineIcon) {
            icon.lineIcon->render(&painter, QRectF(QPointF(0, 0), size));
        } else {
            // Painted symbols use the units of the 24 × 24 canvas, so a size of 48 × 24 scales
            // them by 2 and 1. The SVG renderer fits its icon into the rectangle itself.
            painter.scale(size.width() / iconSize, size.height() / iconSize);
            drawSymbol(painter, name);
        }
    }
    if (icon.source == IconSource::mirroredLineIcon)
        image = mirrored(image);
    image.setText(symbolKey, name);
    return image;
}

// A small LRU cache: the list holds names, most recently used first.
struct IconCache {
    std::list<QString> order;
    // Each entry holds the position of its name in `order`, so the list and the map must gain and
    // lose names together.
    std::unordered_map<QString, std::pair<CachedIcon, std::list<QString>::iterator>> entries;

    // The reference stays good while the map grows, but ends when its entry is dropped or the
    // cache is cleared. Finish with it before asking for another name.
    CachedIcon& get(const QString& name) {
        if (auto found = entries.find(name); found != entries.end()) {
            // Moves the node to the front without copying it, so the stored position stays valid.
            order.splice(order.begin(), order, found->second.second);
            return found->second.first;
        }
        CachedIcon icon = make(name);
        if (entries.size() >= iconCacheCapacity) {
            // The map entry goes first, because its key is read from the list node that the next
            // line removes.
            entries.erase(order.back());
            order.pop_back();
        }
        // Pushed before the entry is made, which stores `order.begin()` as this name's position.
        order.push_front(name);
        return entries.emplace(name, std::make_pair(std::move(icon), order.begin())).first->second.first;
    }

    // Tries the mirrored chevron, then the symbol's own file, then the painted drawing. A left
    // chevron whose right counterpart does not load goes on to its own file. The outcome is kept
    // with the entry, so a file that appears later is noticed only after the entry has left the
    // cache.
    static CachedIcon make(const QString& name) {
        const std::optional<QString> file = lucideIconName(name);
        if (file && *file == QLatin1String("chevron-left")) {
            // The left chevron is the right one mirrored, so both always match.
            if (std::shared_ptr<QSvgRenderer> right = loadLineIcon(QStringLiteral("chevron-right")))
                return {IconSource::mirroredLineIcon, std::move(right), {}, {}};
        }
        if (file) {
            if (std::shared_ptr<QSvgRenderer> icon = loadLineIcon(*file))
                return {IconSource::lineIcon, std::move(icon), {}, {}};
        }
        return {IconSource::painted, nullptr, {}, {}};
    }
};

IconCache& cache() {
    static IconCache shared;
    return shared;
}

} // namespace

std::optional<QString> lucideIconName(const QString& symbolName) {
    const auto found = iconMap().find(symbolName);
    if (found == iconMap().end())
        return std::nullopt;
    return found->second;
}

// The names come in table order and are listed whether or not their files are there.
const std::vector<QString>& lucideIconNames() {
    static const std::vector<QString> names = [] {
        std::vector<QString> all;
        for (const auto& entry : iconMapEntries())
            all.push_back(QString::fromLatin1(entry.first));
        return all;
    }();
    return names;
}

std::filesystem::path lucideIconFolder() {
    std::error_code error;
    const std::filesystem::path shipped = resourcesFolder() / "Lucide";
    // One known icon stands for the whole set: if it is there, the shipped folder is used,
    // otherwise the one named at build time. The error code keeps a failing file system query from
    // throwing.
    if (std::filesystem::exists(shipped / "lucide-folder.svg", error))
        return shipped;
    return std::filesystem::path(ZAV_GENERATED_LUCIDE_DIR);
}

std::optional<std::filesystem::path> lucideIconFile(const QString& iconName) {
    const std::filesystem::path folder = lucideIconFolder();
    // Joining an empty folder with the name would give a path relative to the working directory.
    if (folder.empty())
        return std::nullopt;
    std::filesystem::path file = folder / ("lucide-" + iconName.toStdString() + ".svg");
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    return file;
}

QImage symbolImage(const QString& symbolName, const std::optional<QString>& description,
                   qreal devicePixelRatio) {
    // Written as a negation so that NaN is caught too, which `devicePixelRatio <= 0` would let
    // through; infinity needs the second test.
    if (!(devicePixelRatio > 0) || !std::isfinite(devicePixelRatio))
        devicePixelRatio = pixelDensity;
    CachedIcon& icon = cache().get(symbolName);
    auto found = std::find_if(icon.images.begin(), icon.images.end(), [&](const QImage& image) {
        return image.devicePixelRatio() == devicePixelRatio;
    });
    if (found == icon.images.end()) {
        if (icon.images.size() >= 4) // a few screens' ratios at most; drop the oldest
            icon.images.erase(icon.images.begin());
        icon.images.push_back(render(icon, symbolName, QSizeF(iconSize, iconSize), devicePixelRatio));
        // Adding to the vector may have moved its contents, so the iterator is taken again.
        found = std::prev(icon.images.end());
    }
    QImage image = *found; // a shallow copy; setting text detaches it, so only a new text is set
    // No description and an empty one count as the same, and neither detaches the copy. The cached
    // image itself stays without a description, so one caller's text does not reach another's
    // image.
    if (const QString text = description.value_or(QString()); image.text(descriptionKey) != text) {
        image.setText(descriptionKey, text);
    }
    return image;
}

QImage iconImage(const QImage& image, const QSizeF& size, qreal devicePixelRatio) {
    if (!(devicePixelRatio > 0) || !std::isfinite(devicePixelRatio))
        devicePixelRatio = 1;
    const QString symbol = image.text(symbolKey);
    // Without a symbol name there is nothing to draw anew, so the pixels are scaled. An empty size
    // takes this path as well, before it can reach the cache.
    if (symbol.isEmpty() || size.isEmpty()) {
        QImage result = blankCanvas(size, devicePixelRatio);
        QPainter painter(&result);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), size), image);
        return result;
    }
    CachedIcon& icon = cache().get(symbol);
    const QString steps = image.text(stepsKey);
    // Holds what decides the pixels besides the symbol: a mirrored icon of 16 × 16 points at ratio
    // 2 has the key "mirror|16x16@2".
    const QString shownKey = steps + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x') +
                        QString::number(size.height()) + QLatin1Char('@') + QString::number(devicePixelRatio);
    QImage result;
    if (auto found = std::find_if(icon.shown.begin(), icon.shown.end(),
                                  [&](const auto& entry) { return entry.first == shownKey; });
        found != icon.shown.end()) {
        result = found->second;
    } else {
        result = render(icon, symbol, size, devicePixelRatio);
        // Replayed on the image of the final size, so edges stay sharp. The order matters: a
        // gradient after a tint replaces the tint's colour, and the other way round the tint wins.
        for (const QString& step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("mirror"))
                result = mirrored(result);
            else if (step == QLatin1String("gradient"))
                result = gradientFilled(result);
            else if (step.startsWith(QLatin1String("tint ")))
                result = tinted(result, QColor(step.mid(5)));
        }
        // At most eight pictures are kept for a symbol, and the first in the list makes room.
        if (icon.shown.size() >= 8)
            icon.shown.erase(icon.shown.begin());
        icon.shown.emplace_back(shownKey, result);
    }
    // Copied after the picture was cached, so the result has this image's own description and
    // steps even when the pixels were made for another.
    for (const QString& key : image.textKeys())
        result.setText(key, image.text(key));
    return result;
}

void drawIcon(QPainter& painter, const QRectF& target, const QImage& image) {
    // The device transform holds the device's pixel ratio and the painter's own scale.
    const QTransform device = painter.deviceTransform();
    // The lengths of the transformed axes give the scale even under rotation, where `m11` alone
    // could be 0. The larger one is used: a ratio of 2 with a painter scaled by 1.5 across and 1
    // down gives 3.
    const qreal ratio =
        std::max(std::hypot(device.m11(), device.m12()), std::hypot(device.m21(), device.m22()));
    const QImage shown = iconImage(image, target.size(), ratio > 0 ? ratio : 1);
    painter.drawImage(target, shown);
}

std::size_t iconCacheSize() {
    return cache().entries.size();
}

void clearIconCache() {
    cache().entries.clear();
    cache().order.clear();
}

IconSource iconSource(const QString& symbolName) {
    // Asking counts as a use: it loads a symbol not yet cached, which may push out the least
    // recently used one.
    return cache().get(symbolName).source;
}

QImage drawTintedImage(const QImage& image, const QColor& colour) {
    // The name with alpha, such as "#80ff0000", lets `iconImage` read back the same colour,
    // transparency included.
    return withSteps(tinted(image, colour), image, QStringLiteral("tint ") + colour.name(QColor::HexArgb));
}

QImage drawMirroredImage(const QImage& image) {
    return withSteps(mirrored(image), image, QStringLiteral("mirror"));
}

QImage drawGradientImage(const QImage& image) {
    return withSteps(gradientFilled(image), image, QStringLiteral("gradient"));
}

const std::vector<QColor>& brandGradientColours() {
    // `gradientFilled` spaces its stops by the length of this list, which must not drop below two.
    static const std::vector<QColor> colours = {QColor("#4F5BFF"), QColor("#9B4DFF"), QColor("#FF5E8A")};
    return colours;
}

} // namespace zav
