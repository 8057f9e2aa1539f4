#include "design/NativeIcons.h"

#include "design/NativeSymbols.h"
#include "platform/BundleInfo.h"

#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <list>
#include <unordered_map>
#include <utility>

#ifndef ZAV_GENERATED_LUCIDE_DIR
#define ZAV_GENERATED_LUCIDE_DIR ""
#endif

namespace zav {

namespace {

constexpr int iconSize = 24;
constexpr qreal pixelDensity = 2;

using MapEntry = std::pair<const char*, std::vector<const char*>>;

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
    };
    return entries;
}

const std::unordered_map<QString, QString>& iconMap() {
    static const std::unordered_map<QString, QString> map = [] {
        std::unordered_map<QString, QString> byName;
        for (const auto& [file, names] : iconMapEntries())
            for (const char* name : names)
                byName.emplace(QString::fromLatin1(name), QString::fromLatin1(file));
        return byName;
    }();
    return map;
}

QImage blankCanvas() {
    QImage image(QSize(iconSize, iconSize) * pixelDensity, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelDensity);
    image.fill(Qt::transparent);
    return image;
}

// The line icon in black (the files stroke in the current colour, which Qt SVG takes as black).
std::optional<QImage> loadLineIcon(const QString& iconName) {
    const std::optional<std::filesystem::path> file = lucideIconFile(iconName);
    if (!file)
        return std::nullopt;
    QSvgRenderer renderer(QString::fromStdString(file->string()));
    if (!renderer.isValid())
        return std::nullopt;
    QImage image = blankCanvas();
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, iconSize, iconSize));
    return image;
}

QImage paintedIcon(const QString& symbolName) {
    QImage image = blankCanvas();
    QPainter painter(&image);
    drawSymbol(painter, symbolName);
    return image;
}

struct CachedIcon {
    QImage image;
    IconSource source;
};

// A small LRU cache: the list holds names, most recently used first.
struct IconCache {
    std::list<QString> order;
    std::unordered_map<QString, std::pair<CachedIcon, std::list<QString>::iterator>> entries;

    const CachedIcon& get(const QString& name) {
        if (auto found = entries.find(name); found != entries.end()) {
            order.splice(order.begin(), order, found->second.second);
            return found->second.first;
        }
        CachedIcon icon = make(name);
        if (entries.size() >= iconCacheCapacity) {
            entries.erase(order.back());
            order.pop_back();
        }
        order.push_front(name);
        return entries.emplace(name, std::make_pair(std::move(icon), order.begin())).first->second.first;
    }

    static CachedIcon make(const QString& name) {
        const std::optional<QString> file = lucideIconName(name);
        if (file && *file == QLatin1String("chevron-left")) {
            // The left chevron is the right one mirrored, so both always match.
            if (std::optional<QImage> right = loadLineIcon(QStringLiteral("chevron-right")))
                return {drawMirroredImage(*right), IconSource::mirroredLineIcon};
        }
        if (file) {
            if (std::optional<QImage> image = loadLineIcon(*file))
                return {std::move(*image), IconSource::lineIcon};
        }
        return {paintedIcon(name), IconSource::painted};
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
    if (std::filesystem::exists(shipped / "lucide-folder.svg", error))
        return shipped;
    return std::filesystem::path(ZAV_GENERATED_LUCIDE_DIR);
}

std::optional<std::filesystem::path> lucideIconFile(const QString& iconName) {
    const std::filesystem::path folder = lucideIconFolder();
    if (folder.empty())
        return std::nullopt;
    std::filesystem::path file = folder / ("lucide-" + iconName.toStdString() + ".svg");
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    return file;
}

QImage symbolImage(const QString& symbolName, const std::optional<QString>& description) {
    QImage image = cache().get(symbolName).image; // a shallow copy; setting text detaches it
    image.setText(QStringLiteral("Description"), description.value_or(QString()));
    return image;
}

std::size_t iconCacheSize() {
    return cache().entries.size();
}

void clearIconCache() {
    cache().entries.clear();
    cache().order.clear();
}

IconSource iconSource(const QString& symbolName) {
    return cache().get(symbolName).source;
}

QImage drawTintedImage(const QImage& image, const QColor& colour) {
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    tinted.setDevicePixelRatio(image.devicePixelRatio());
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), tinted.deviceIndependentSize()), colour);
    return tinted;
}

QImage drawMirroredImage(const QImage& image) {
    QImage mirrored = image.mirrored(true, false);
    mirrored.setDevicePixelRatio(image.devicePixelRatio());
    return mirrored;
}

QImage drawGradientImage(const QImage& image) {
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(image.devicePixelRatio());
    result.fill(Qt::transparent);
    const QRectF bounds(QPointF(0, 0), image.deviceIndependentSize());
    const qreal radians = -35 * M_PI / 180;
    const QPointF direction(std::cos(radians), -std::sin(radians));
    const qreal reach =
        (std::abs(direction.x()) * bounds.width() + std::abs(direction.y()) * bounds.height()) / 2;
    QLinearGradient gradient(bounds.center() - direction * reach, bounds.center() + direction * reach);
    const std::vector<QColor>& colours = brandGradientColours();
    for (std::size_t index = 0; index < colours.size(); ++index)
        gradient.setColorAt(qreal(index) / qreal(colours.size() - 1), colours[index]);
    QPainter painter(&result);
    painter.fillRect(bounds, gradient);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(bounds, image);
    return result;
}

const std::vector<QColor>& brandGradientColours() {
    static const std::vector<QColor> colours = {QColor("#4F5BFF"), QColor("#9B4DFF"), QColor("#FF5E8A")};
    return colours;
}

} // namespace zav
