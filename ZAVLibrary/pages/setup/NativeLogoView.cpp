/*
 * Paints a logo from vector shapes laid out in a square of 1024 units and scaled to the widget's
 * size. Two outlines come from path texts read by a small parser; the eyes and the smile are
 * computed around their own origin, slanted and then moved into place. Painting runs from back to
 * front, so the order of the calls decides what covers what. No shape is kept between paints.
 */
#include "pages/setup/NativeLogoView.h"

#include <QPainter>
#include <QRadialGradient>

#include <cctype>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace zav {
namespace {

constexpr double kBox = 1024;
constexpr double kTileRadius = 228;
const QColor kLogoBlue(0x4D, 0x91, 0xFF);
const QColor kBodyColour(0x0A, 0x0A, 0x0A);

// Runs of separators give no empty tokens. A command letter must stand apart from its numbers: "M
// 300" gives two tokens, but "M300" stays one, which the parser accepts neither as a command nor
// as a number.
std::vector<std::string> logoTokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::string current;
    for (const char c : text) {
        if (c == ' ' || c == ',' || c == '\n' || c == '\t') {
            if (!current.empty()) {
                tokens.push_back(current);
                current.clear();
            }
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) {
        tokens.push_back(current);
    }
    return tokens;
}

std::optional<double> logoNumber(const std::string& token) {
    try {
        std::size_t used = 0;
        const double value = std::stod(token, &used);
        // The whole token must be used up, so "12px" is refused, as are "inf" and "nan". Text that
        // is no number, or one too large, makes std::stod throw and ends as no value too.
        return used == token.size() && std::isfinite(value) ? std::optional(value) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

// Points along a circle of `radius` about `centre` from `from` to `to` degrees (y down), `steps` parts.
void logoArc(QPainterPath& path, QPointF centre, double radius, double from, double to, int steps) {
    // Starts at 1 because the path should already stand at the arc's start; from elsewhere, the
    // first line joins straight to the first step. When `to` is less than `from`, the arc runs
    // backwards.
    for (int step = 1; step <= steps; ++step) {
        const double angle = (from + (to - from) * step / steps) * std::numbers::pi / 180;
        path.lineTo(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)));
    }
}

} // namespace

// Reads absolute M, L, Q and Z commands. Input that does not fit ends the reading, and the path
// drawn up to there is returned.
QPainterPath parseLogoPath(std::string_view text) {
    QPainterPath path;
    const std::vector<std::string> tokens = logoTokens(text);
    char command = 0;
    std::size_t at = 0;
    // Moves `at` on only after all `count` numbers were read, so a group that is cut short leaves
    // the position unchanged and adds nothing to the path.
    const auto numbers = [&](std::size_t count) -> std::optional<std::vector<double>> {
        std::vector<double> values;
        for (std::size_t i = 0; i < count; ++i) {
            if (at + i >= tokens.size()) {
                return std::nullopt;
            }
            const auto value = logoNumber(tokens[at + i]);
            if (!value) {
                return std::nullopt;
            }
            values.push_back(*value);
        }
        at += count;
        return values;
    };
    while (at < tokens.size()) {
        const std::string& token = tokens[at];
        if (token.size() == 1 && std::string_view("MLQZ").find(token[0]) != std::string_view::npos) {
            command = token[0];
            ++at;
            if (command == 'Z') {
                path.closeSubpath();
            }
            continue;
        }
        if (command == 'M') {
            const auto p = numbers(2);
            if (!p) {
                break;
            }
            path.moveTo((*p)[0], (*p)[1]);
            // Further pairs after a move are lines: "M 0 0 10 0" moves to (0, 0) and draws to (10,
            // 0).
            command = 'L';
        } else if (command == 'L') {
            const auto p = numbers(2);
            if (!p) {
                break;
            }
            path.lineTo((*p)[0], (*p)[1]);
        } else if (command == 'Q') {
            const auto p = numbers(4);
            if (!p) {
                break;
            }
            path.quadTo((*p)[0], (*p)[1], (*p)[2], (*p)[3]);
        } else {
            // Reached by a number or unknown token before the first command or after Z. Leaving is
            // needed, since `at` has not moved and the loop would not end.
            break;
        }
    }
    return path;
}

std::string_view logoBodyPathText() {
    // A six-sided keycap, cut at the upper left and the lower right, with rounded corners.
    return "M 300 164 L 830 164 Q 904 164 904 238 L 904 700 Q 904 740 876 768 L 800 836 Q 780 855 752 855 "
           "L 204 855 Q 130 855 130 781 L 130 330 Q 130 300 152 278 L 250 184 Q 270 164 300 164 Z";
}

std::string_view logoPanePathText() {
    // The slanted top face.
    return "M 380 215 L 790 215 Q 840 215 834 265 L 800 632 Q 795 682 745 682 L 336 682 "
           "Q 286 682 292 632 L 326 265 Q 331 215 380 215 Z";
}

QTransform logoShear() {
    // Shifts x by about 0.096 times y and leaves y alone, so a point 100 units lower moves about
    // 9.6 to the right.
    return QTransform(1, 0, std::tan(5.5 * std::numbers::pi / 180), 1, 0, 0);
}

// One closed outline around the origin. The arc of radius 50 runs over the top, the one of radius
// 36 comes back beneath it to leave a band 14 wide, and the third arc leads into a block whose
// lower corners are rounded by 6.
QPainterPath logoEyePath(QPointF centre) {
    QPainterPath eye;
    eye.moveTo(-50, 0);
    logoArc(eye, {0, 0}, 50, 180, 342, 28);
    eye.lineTo(34.2, -11);
    logoArc(eye, {0, 0}, 36, 342.2, 180, 28);
    eye.lineTo(-32, 38);
    logoArc(eye, {7.5, 44.3}, 40, 189, 351, 28);
    eye.lineTo(48, 117);
    eye.quadTo(48, 123, 42, 123);
    eye.lineTo(-44, 123);
    eye.quadTo(-50, 123, -50, 117);
    eye.closeSubpath();
    QTransform place = logoShear();
    // The move is applied after the slant, so `centre` itself stays where it was given. The other
    // way round, a centre at y 362 would drift about 35 units to the right.
    place *= QTransform::fromTranslate(centre.x(), centre.y());
    return place.map(eye);
}

QPainterPath logoSmilePath() {
    // About 0.552 times the radius of 48, the usual handle length for drawing a quarter circle as
    // a cubic curve. Two such quarters make the lower half circle.
    constexpr double kHandle = 26.496;
    QPainterPath smile;
    smile.moveTo(-48, 0);
    smile.cubicTo(-48, kHandle, -kHandle, 48, 0, 48);
    smile.cubicTo(kHandle, 48, 48, kHandle, 48, 0);
    QTransform place = logoShear();
    place *= QTransform::fromTranslate(599, 545);
    return place.map(smile);
}

// The steps act on a point from last to first: the box's middle goes to the origin, is scaled,
// then goes to the widget's middle. A widget of 512 by 256 gets the scale 0.25, and the drawing
// fills 256 by 256 starting at x 128.
QTransform logoArtTransform(const QSizeF& size) {
    const double scale = std::max(0.0, std::min(size.width(), size.height())) / kBox;
    QTransform transform;
    transform.translate(size.width() / 2, size.height() / 2);
    transform.scale(scale, scale);
    transform.translate(-kBox / 2, -kBox / 2);
    return transform;
}

NativeLogoView::NativeLogoView(QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(QStringLiteral("ZAV Vorlek"));
    setAttribute(Qt::WA_TranslucentBackground);
}

NativeLogoView::~NativeLogoView() = default;

void NativeLogoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(logoArtTransform(size()));
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, kBox, kBox), kTileRadius, kTileRadius);

    // The drop shadow under the tile: soft rings of black, 40 down.
    painter.setPen(Qt::NoPen);
    // The rings overlap, so the shade is darkest where all six lie and thins out over the outer
    // ones. Each has an alpha of 7 out of 255, as 7.65 is cut to a whole number.
    for (int ring = 6; ring >= 1; --ring) {
        const double spread = ring * 10.0;
        QPainterPath shade;
        shade.addRoundedRect(QRectF(-spread / 2, 40 - spread / 2, kBox + spread, kBox + spread),
                             kTileRadius + spread / 2, kTileRadius + spread / 2);
        painter.fillPath(shade, QColor(0, 0, 0, static_cast<int>(255 * 0.18 / 6)));
    }

    painter.save();
    // Holds the glows and edge strokes inside the rounded tile until the restore below.
    painter.setClipPath(tile);
    painter.fillPath(tile, Qt::white);
    const auto glow = [&](QPointF centre, QSizeF bounds, double alpha) {
        const QRectF frame(centre.x() - bounds.width() / 2, centre.y() - bounds.height() / 2, bounds.width(),
                           bounds.height());
        // The radius is half the frame's diagonal, so the colour reaches zero at the corners:
        // about 617 for 1100 by 560.
        QRadialGradient gradient(frame.center(), std::hypot(bounds.width(), bounds.height()) / 2);
        QColor from = kLogoBlue;
        from.setAlphaF(static_cast<float>(alpha));
        QColor to = kLogoBlue;
        to.setAlphaF(0);
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        painter.fillRect(frame, gradient);
    };
    // The centre lies below the tile's lower edge at 1024, so the clip leaves just the upper part
    // of this glow.
    glow({512, 1060}, {1100, 560}, 0.95);
    glow({512, 150}, {760, 420}, 0.35);
    // The inner glow along the tile's edge: strokes fading inward.
    for (int ring = 0; ring < 8; ++ring) {
        QColor edge = kLogoBlue;
        edge.setAlphaF(static_cast<float>(0.55 * (1.0 - ring / 8.0) / 4));
        // A stroke is centred on the outline and its outer half is clipped, so widths of 12 to 96
        // reach 6 to 48 units inward. All eight overlap at the edge, where the blue is strongest.
        painter.setPen(QPen(edge, 12 + ring * 12));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tile);
    }
    // Also lifts the clip, so the shapes that follow are not cut by the tile.
    painter.restore();

    painter.setPen(Qt::NoPen);
    painter.fillPath(parseLogoPath(logoBodyPathText()), kBodyColour);
    painter.fillPath(parseLogoPath(logoPanePathText()), Qt::white);
    painter.fillPath(logoEyePath({480, 362}), kBodyColour);
    painter.fillPath(logoEyePath({680, 362}), kBodyColour);
    painter.setPen(QPen(kBodyColour, 22, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this, a brush would fill the open curve as if its ends were joined.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(logoSmilePath());
}

} // namespace zav
