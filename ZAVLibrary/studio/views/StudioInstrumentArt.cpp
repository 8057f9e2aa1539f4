/*
 * Paints instrument pictures from plain shapes given in art units, so one set of coordinates
 * serves every tile size. drawInstrumentArt() resolves the id to a drawing function through
 * kArtTable, maps the art space into the rectangle and hands that function an ArtCanvas. The
 * canvas wraps the caller's painter and the light or dark choice, both fixed for that one picture.
 * Drawing functions keep no state and depend on order: a later shape covers an earlier one. Their
 * pens, turns and radii are in art units too and scale with the picture.
 */
#include "studio/views/StudioInstrumentArt.h"

#include "design/NativePalette.h"
#include "studio/views/StudioTileColours.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>

namespace zav {
namespace {

QColor artRgb(double r, double g, double b, double alpha = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(alpha));
}

// Multiplies the alpha the colour already has instead of replacing it: 0.5 faded by 0.5 gives
// 0.25.
QColor artFaded(QColor colour, double alpha) {
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

// Draws in the art space (y up); the painter already maps it into the picture's rectangle.
class ArtCanvas {
public:
    // Keeps a reference to the painter, so the canvas must not outlive the draw call that made it.
    ArtCanvas(QPainter& painter, bool dark)
        : painter_(painter)
        , dark_(dark) {}

    bool dark() const { return dark_; }
    QColor adaptive(QColor light, QColor dark) const { return dark_ ? dark : light; }

    // As y points up here, (x, y) is the corner that appears at the lower left, and the rectangle
    // grows upwards from it. The same holds for the ovals.
    void roundedRect(double x, double y, double w, double h, double r, const QColor& colour) {
        QPainterPath path;
        path.addRoundedRect(QRectF(x, y, w, h), r, r);
        painter_.fillPath(path, colour);
    }

    QPainterPath ovalPath(double x, double y, double w, double h) const {
        QPainterPath path;
        path.addEllipse(QRectF(x, y, w, h));
        return path;
    }

    void oval(double x, double y, double w, double h, const QColor& colour) { painter_.fillPath(ovalPath(x, y, w, h), colour); }

    // The width is in art units and goes through the painter's transform: 2.4 at a scale of 0.5 is
    // 1.2 units wide on the surface. Caps are flat and joins mitred unless asked otherwise.
    void stroke(const QPainterPath& path, const QColor& colour, double width, bool round = false,
                bool roundJoins = false) {
        QPen pen(colour, width, Qt::SolidLine, round ? Qt::RoundCap : Qt::FlatCap,
                 roundJoins ? Qt::RoundJoin : Qt::MiterJoin);
        painter_.strokePath(path, pen);
    }

    void line(double x1, double y1, double x2, double y2, const QColor& colour, double width, bool round = false) {
        QPainterPath path;
        path.moveTo(x1, y1);
        path.lineTo(x2, y2);
        stroke(path, colour, width, round);
    }

    // One open path through the points, round caps.
    void polyline(std::initializer_list<QPointF> points, const QColor& colour, double width, bool roundJoins = false) {
        stroke(polygonPath(points, false), colour, width, true, roundJoins);
    }

    // An open path leaves out the edge from the last point to the first when stroked. Closing it
    // adds that edge and a proper join at the first point; a fill covers the same area either way.
    static QPainterPath polygonPath(std::initializer_list<QPointF> points, bool closed) {
        QPainterPath path;
        bool first = true;
        for (const QPointF& point : points) {
            if (first) {
                path.moveTo(point);
                first = false;
            } else {
                path.lineTo(point);
            }
        }
        if (closed) {
            path.closeSubpath();
        }
        return path;
    }

    void fill(const QPainterPath& path, const QColor& colour) { painter_.fillPath(path, colour); }

    // Draws `body` rotated `degrees` (counter-clockwise, y up) and scaled `scale` about (50, 20).
    void about(double degrees, double scale, const std::function<void()>& body, double dx = 0) {
        // Painter transforms reach a point in reverse order: it is moved so that (50, 20) is the
        // origin, scaled, turned, moved back and last shifted by `dx`. The shift is therefore
        // neither turned nor scaled: with dx = -24 the pivot lands on (26, 20). save() and
        // restore() keep all this from shapes drawn after `body`.
        painter_.save();
        painter_.translate(dx, 0);
        painter_.translate(50, 20);
        painter_.rotate(degrees);
        painter_.scale(scale, scale);
        painter_.translate(-50, -20);
        body();
        painter_.restore();
    }

    // An arc of the circle at `centre` with `radius` from `fromDegrees` to `toDegrees`, y up.
    static QPainterPath arc(QPointF centre, double radius, double fromDegrees, double toDegrees) {
        QPainterPath path;
        constexpr int kSteps = 24;
        for (int i = 0; i <= kSteps; ++i) {
            // Cuts the arc into 24 straight pieces: from 130 to 230 degrees each spans about 4.2
            // degrees. The product with `i` is a double before the division, so no step is lost to
            // integer rounding.
            const double a = (fromDegrees + (toDegrees - fromDegrees) * i / kSteps) * std::numbers::pi / 180;
            const QPointF point(centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a));
            i == 0 ? path.moveTo(point) : path.lineTo(point);
        }
        return path;
    }

    QPainter& painter() { return painter_; }

private:
    QPainter& painter_;
    bool dark_;
};

const QColor kArtSteel = artRgb(0.42, 0.46, 0.53);
const QColor kArtGold = artRgb(0.85, 0.70, 0.30);
const QColor kArtBrass = artRgb(0.86, 0.68, 0.30);
const QColor kArtDarkBrass = artRgb(0.60, 0.44, 0.14);
const QColor kArtBrightBrass = artRgb(0.92, 0.76, 0.36);
const QColor kArtBrightBrassDark = artRgb(0.62, 0.46, 0.16);
const QColor kArtHarpGold = artRgb(0.84, 0.66, 0.32);

// The first colour is for the light appearance, the second, brighter one for the dark.
QColor artPurple(const ArtCanvas& art) {
    return art.adaptive(artRgb(0.45, 0.27, 0.85), artRgb(0.62, 0.45, 0.98));
}

QColor artTeal(const ArtCanvas& art) {
    return art.adaptive(artRgb(0.10, 0.52, 0.62), artRgb(0.30, 0.85, 0.95));
}

// Shared by the violin, bass, cello and strings pictures, which differ in colours, pose and
// endpin. The instrument lies along y = 20 with its neck to the right, so callers turn it with
// about() about a pivot on its own axis.
void drawBowedBody(ArtCanvas& art, const QColor& body, const QColor& edge, bool endpin) {
    if (endpin) {
        art.line(1, 20, 8, 20, studioArtSilver(), 1.4);
    }
    // The lower half mirrors the upper one about y = 20: (20, 35) answers (20, 5) and (29, 30)
    // answers (29, 10). A change to one half needs the same change in the other to keep the body
    // even.
    QPainterPath outline;
    outline.moveTo(8, 20);
    outline.cubicTo(8, 30, 13, 35, 20, 35);
    outline.cubicTo(25, 35, 27, 33, 29, 30);
    outline.cubicTo(31, 27, 35, 27, 37, 30);
    outline.cubicTo(39, 33, 41, 33, 45, 33);
    outline.cubicTo(52, 33, 54, 27, 54, 20);
    outline.cubicTo(54, 13, 52, 7, 45, 7);
    outline.cubicTo(41, 7, 39, 7, 37, 10);
    outline.cubicTo(35, 13, 31, 13, 29, 10);
    outline.cubicTo(27, 7, 25, 5, 20, 5);
    outline.cubicTo(13, 5, 8, 10, 8, 20);
    outline.closeSubpath();
    art.fill(outline, body);
    art.stroke(outline, edge, 0.8);
    art.polyline({{28, 13}, {31, 14.2}, {35, 13}}, edge, 0.9);
    art.polyline({{28, 27}, {31, 25.8}, {35, 27}}, edge, 0.9);
    art.roundedRect(25.5, 15.5, 1.6, 9, 0.6, edge);
    art.roundedRect(30, 18.2, 52, 3.6, 1.5, studioArtCharcoal());
    for (const double y : {18.9, 19.6, 20.4, 21.1}) {
        art.line(12, y, 84, y, artFaded(studioArtIvory(), 0.7), 0.3, true);
    }
    // Drawn after the strings, this block and the next hide the string ends at x = 12 and x = 84.
    art.roundedRect(10, 17.5, 3, 5, 0.8, edge);
    art.roundedRect(81, 17.5, 9, 5, 1.5, edge);
    art.oval(89, 16.5, 7, 7, edge);
    // Shares the centre (92.5, 20) with the larger oval below it, so the two read as a ring.
    art.oval(91.1, 18.6, 2.8, 2.8, body);
}

void drawPianoArt(ArtCanvas& art) {
    const QColor ink = studioArtCharcoal();
    art.roundedRect(2, 6, 96, 28, 4, ink);
    art.roundedRect(5, 9, 90, 20, 1.5, studioArtIvory());
    // Fourteen white keys, two octaves, share the 90 units of the ivory block, about 6.43 each; 13
    // lines part them.
    constexpr double kKey = 90.0 / 14;
    for (int i = 1; i <= 13; ++i) {
        const double x = 5 + i * kKey;
        art.line(x, 9, x, 29, artFaded(ink, 0.35), 0.5, true);
    }
    // Each number is the white key to the left of a black one. 2, 6 and 9 are left out because no
    // black key stands between E and F or between B and C.
    for (const int j : {0, 1, 3, 4, 5, 7, 8, 10, 11, 12}) {
        // Starting 0.7 of a key in and being 0.6 wide centres the black key on the line between
        // two white ones: for j = 0 it runs from 9.5 to about 13.4 around the line at 11.43. Its
        // top is at y = 29, level with the top of the white keys.
        art.roundedRect(5 + (j + 0.7) * kKey, 17, kKey * 0.6, 12, 0.8, ink);
    }
}

void drawGuitarArt(ArtCanvas& art) {
    art.about(12, 0.9, [&] {
        // Two ovals and a rectangle bridging them are joined into one path, so the body is filled
        // once as a single silhouette.
        QPainterPath body = art.ovalPath(4, 5, 34, 30);
        body = body.united(art.ovalPath(28, 8.5, 24, 23));
        QPainterPath waist;
        waist.addRect(22, 11, 18, 18);
        body = body.united(waist);
        art.fill(body, studioArtAmber());
        art.oval(28, 15, 10, 10, studioArtCharcoal());
        art.roundedRect(13, 17, 4, 6, 1, studioArtBrown());
        art.roundedRect(48, 17.5, 39, 5, 1, studioArtBrown());
        art.roundedRect(86, 15.5, 11, 9, 2, studioArtBrown());
        for (const double y : {18.6, 19.5, 20.5, 21.4}) {
            art.line(15, y, 90, y, artFaded(studioArtIvory(), 0.75), 0.35, true);
        }
        for (const double x : {87.8, 91.8}) {
            for (const double y : {13.8, 23.8}) {
                // The centres lie at y = 15 and y = 25, half a unit outside the head's edges at
                // 15.5 and 24.5, so each peg straddles an edge.
                art.oval(x, y, 2.4, 2.4, studioArtSilver());
            }
        }
    });
}

void drawViolinArt(ArtCanvas& art) {
    art.about(-20, 0.84, [&] { drawBowedBody(art, artRgb(0.66, 0.25, 0.12), artRgb(0.38, 0.12, 0.05), false); });
    // The bow is drawn outside about(), so it keeps its own slope and lies across the body, which
    // tilts the other way.
    art.line(14, 4, 86, 36, studioArtBrown(), 1.4);
    art.line(15, 5.6, 85, 36.6, artFaded(studioArtIvory(), 0.9), 0.6);
}

void drawBassArt(ArtCanvas& art) {
    drawBowedBody(art, artRgb(0.32, 0.18, 0.09), artRgb(0.16, 0.08, 0.03), true);
}

void drawCelloArt(ArtCanvas& art) {
    art.about(28, 0.86, [&] { drawBowedBody(art, artRgb(0.78, 0.38, 0.14), artRgb(0.45, 0.20, 0.06), true); });
}

void drawStringsArt(ArtCanvas& art) {
    // The pivots land at x = 26, 50 and 74. At a scale of 0.55 each instrument is about 48 units
    // long, so neighbours overlap and the right one ends up in front.
    for (const auto& [dx, degrees] : {std::pair{-24.0, -14.0}, std::pair{0.0, 0.0}, std::pair{24.0, 14.0}}) {
        art.about(
            degrees, 0.55, [&] { drawBowedBody(art, artRgb(0.60, 0.24, 0.10), artRgb(0.34, 0.12, 0.04), false); }, dx);
    }
}

void drawFluteArt(ArtCanvas& art) {
    QPainterPath tube;
    tube.addRoundedRect(QRectF(4, 15.5, 92, 9), 4.5, 4.5);
    art.fill(tube, studioArtSilver());
    art.stroke(tube, kArtSteel, 1);
    art.line(6, 21.5, 94, 21.5, artFaded(Qt::white, 0.7), 0.8);
    art.oval(13.4, 18.2, 5.2, 3.6, artFaded(studioArtCharcoal(), 0.8));
    for (int k = 0; k <= 8; ++k) {
        const double x = 34.5 + 6.5 * k;
        // Ring and cap share the centre (x + 1.5, 20): 5.2 / 2 - 1.1 and 3 / 2 are both 1.5.
        // Change a size and its offset together.
        art.oval(x - 1.1, 17.4, 5.2, 5.2, kArtSteel);
        art.oval(x, 18.5, 3, 3, studioArtSilver());
    }
    art.line(30, 17, 94, 17, artRgb(0.60, 0.64, 0.70), 0.6);
}

void drawDrumsArt(ArtCanvas& art) {
    // Read at each draw, so the drums follow the current accent colour; a fixed blue stands in
    // when that is not a valid colour.
    QColor key = NativePalette::accent().resolve().toRgb();
    if (!key.isValid()) {
        key = QColor(0, 122, 255);
    }
    art.line(14, 4, 14, 33, studioArtSilver(), 0.9);
    art.line(86, 4, 86, 36, studioArtSilver(), 0.9);
    art.oval(4, 31.4, 20, 3.2, kArtGold);
    art.oval(74, 34.2, 24, 3.6, kArtGold);
    // This oval and the two after it share the centre (50, 17), and they cover whatever they
    // overlap of the stands drawn before.
    art.oval(35, 2, 30, 30, key);
    art.oval(38, 5, 24, 24, studioArtIvory());
    art.oval(46.5, 13.5, 7, 7, artFaded(key, 0.35));
    art.roundedRect(22, 13, 16, 9, 2, key);
    art.roundedRect(60, 27, 14, 8, 2, key);
    art.roundedRect(22, 20, 16, 2.5, 1, studioArtIvory());
    art.roundedRect(60, 33, 14, 2.5, 1, studioArtIvory());
    art.line(30, 13, 28, 3, studioArtSilver(), 0.9);
    art.line(30, 13, 32, 3, studioArtSilver(), 0.9);
}

void drawHornArt(ArtCanvas& art) {
    // Three rings about (40, 20) with radii 15, 11 and 7. The step of 4 less the stroke of 2.4
    // leaves gaps of 1.6 between them.
    art.stroke(art.ovalPath(25, 5, 30, 30), kArtBrass, 2.4);
    art.stroke(art.ovalPath(29, 9, 22, 22), kArtBrass, 2.4);
    art.stroke(art.ovalPath(33, 13, 14, 14), kArtBrass, 2.4);
    const QPainterPath bell = ArtCanvas::polygonPath({{52, 26}, {80, 36}, {80, 6}, {52, 14}}, true);
    art.fill(bell, kArtBrass);
    art.stroke(bell, kArtDarkBrass, 0.8);
    // Centred on x = 80 and reaching from y = 6 to 36, this oval sits exactly on the wide edge of
    // the bell, so the two move together.
    art.oval(77.5, 6, 5, 30, kArtDarkBrass);
    art.line(18, 20, 25, 20, kArtDarkBrass, 2);
}

void drawTrumpetArt(ArtCanvas& art) {
    art.roundedRect(8, 18.5, 62, 3, 1.5, kArtBrightBrass);
    art.roundedRect(30, 12, 26, 3, 1.5, kArtBrightBrass);
    for (const double x : {34.0, 41.0, 48.0}) {
        art.roundedRect(x, 12, 4, 15, 1.2, kArtBrightBrassDark);
        // Half a unit wider than the valve on each side and starting at its top, y = 27, so the
        // cap sits centred on it.
        art.roundedRect(x - 0.5, 27, 5, 2.5, 1, studioArtSilver());
    }
    // The narrow end, y = 18.5 to 21.5 at x = 70, matches the height and the end of the main tube,
    // so the two join without a step.
    art.fill(ArtCanvas::polygonPath({{70, 21.5}, {94, 32}, {94, 8}, {70, 18.5}}, true), kArtBrightBrass);
    art.oval(92, 8, 4, 24, kArtBrightBrassDark);
    art.roundedRect(4, 18, 5, 4, 1.5, studioArtSilver());
}

void drawHarpArt(ArtCanvas& art) {
    // Left open on purpose of the shape: the stroke ends at (36, 4), short of its start at (30,
    // 4).
    QPainterPath frame;
    frame.moveTo(30, 4);
    frame.lineTo(30, 37);
    frame.cubicTo(45, 40, 60, 26, 74, 30);
    frame.lineTo(36, 4);
    art.stroke(frame, kArtHarpGold, 2.6);
    for (int i = 0; i <= 8; ++i) {
        const double x = 33 + 4.2 * i;
        // Both ends move in as the strings go right, following the frame: the first runs from y =
        // 6 to 36 at x = 33, the ninth from 26.8 to 31.2 at x = 66.6.
        art.line(x, 6 + 2.6 * i, x, 36 - 0.6 * i, artFaded(studioArtIvory(), 0.9), 0.5, true);
    }
}

void drawMarimbaArt(ArtCanvas& art) {
    for (int i = 0; i <= 8; ++i) {
        const double h = 32 - 2.2 * i;
        const double x = 8 + 9.4 * i;
        // Keeps each bar centred on y = 20 while it shortens from 32 to 14.4 units.
        const double y = 20 - h / 2;
        art.roundedRect(x, y, 7, h, 1.5, artRgb(0.55, 0.24, 0.14));
        art.line(x + 3.5, y - 3, x + 3.5, y, studioArtCharcoal(), 1.6, true);
    }
}

void drawGlockenspielArt(ArtCanvas& art) {
    for (int i = 0; i <= 9; ++i) {
        // The bottom rises by 0.9 while the height falls by 1.8, so each bar stays centred on y =
        // 20. The tenth is 15.8 high and ends at x = 99.6, just inside the art width.
        art.roundedRect(8 + 9.4 * i, 4 + 0.9 * i, 7, 32 - 1.8 * i, 1.5, studioArtSilver());
    }
    art.roundedRect(6, 2, 92, 2, 1, studioArtCharcoal());
    art.roundedRect(6, 36, 92, 2, 1, studioArtCharcoal());
}

void drawPercussionArt(ArtCanvas& art) {
    QPainterPath conga;
    conga.moveTo(14, 36);
    conga.cubicTo(8, 24, 12, 8, 18, 4);
    conga.lineTo(34, 4);
    conga.cubicTo(40, 8, 44, 24, 38, 36);
    conga.closeSubpath();
    art.fill(conga, artRgb(0.70, 0.36, 0.16));
    art.oval(14, 33.6, 24, 4.8, studioArtIvory());
    art.oval(49, 9, 26, 26, kArtHarpGold);
    art.oval(52, 12, 20, 20, studioArtIvory());
    for (int k = 0; k < 6; ++k) {
        const double a = k * 60 * std::numbers::pi / 180;
        // Six studs, 60 degrees apart about the drum's centre (62, 22). 11.5 is midway between the
        // inner radius 10 and the outer 13, and 1.6 is half a stud, which turns its centre into a
        // corner; the first is centred on (73.5, 22).
        art.oval(62 + 11.5 * std::cos(a) - 1.6, 22 + 11.5 * std::sin(a) - 1.6, 3.2, 3.2, studioArtSilver());
    }
    art.fill(ArtCanvas::polygonPath({{82, 30}, {94, 30}, {97, 10}, {79, 10}}, true), studioArtSilver());
}

void drawFmBellArt(ArtCanvas& art) {
    const QColor purple = artPurple(art);
    QPainterPath bell;
    bell.moveTo(36, 6);
    bell.lineTo(64, 6);
    bell.cubicTo(60, 14, 60, 26, 56, 30);
    bell.cubicTo(52, 35, 48, 35, 44, 30);
    bell.cubicTo(40, 26, 40, 14, 36, 6);
    art.fill(bell, purple);
    art.oval(47, 2, 6, 6, studioArtIvory());
    // The arcs on the left bulge around 180 degrees and those on the right around 0, mirrored
    // about x = 50 like the bell itself.
    for (const double radius : {6.0, 10.0}) {
        art.stroke(ArtCanvas::arc({32, 20}, radius, 130, 230), artFaded(purple, 0.6), 1.4);
        art.stroke(ArtCanvas::arc({68, 20}, radius, -50, 50), artFaded(purple, 0.6), 1.4);
    }
}

void drawGlassPadArt(ArtCanvas& art) {
    struct Shard {
        double x, h, alpha;
    };
    for (const Shard& shard : {Shard{30, 26, 0.9}, Shard{42, 32, 0.7}, Shard{54, 22, 0.85}, Shard{66, 28, 0.75}}) {
        // Only the shard's fill is thinned on a dark surface, from 0.9 to 0.675 for the first; the
        // white highlight keeps its 0.7.
        const double alpha = art.dark() ? shard.alpha * 0.75 : shard.alpha;
        art.fill(ArtCanvas::polygonPath({{shard.x, 6}, {shard.x + 9, 6}, {shard.x + 6, shard.h + 6}}, true),
                 artFaded(artTeal(art), alpha));
        art.line(shard.x + 2, 9, shard.x + 5, shard.h + 4, artFaded(Qt::white, 0.7), 0.6);
    }
}

void drawPulseBassArt(ArtCanvas& art) {
    const QPainterPath wave = ArtCanvas::polygonPath(
        {{10, 10}, {10, 30}, {20, 30}, {20, 10}, {30, 10}, {30, 30}, {40, 30}, {40, 10}, {50, 10},
         {50, 30}, {60, 30}, {60, 10}, {70, 10}, {70, 30}, {80, 30}, {80, 10}, {90, 10}},
        false);
    art.stroke(wave, art.adaptive(artRgb(0.16, 0.36, 0.85), artRgb(0.36, 0.55, 0.98)), 3, false, true);
}

void drawSawLeadArt(ArtCanvas& art) {
    const QPainterPath wave = ArtCanvas::polygonPath(
        {{10, 10}, {30, 30}, {30, 10}, {50, 30}, {50, 10}, {70, 30}, {70, 10}, {90, 30}, {90, 10}}, false);
    // Round joins hold the sharp tips within half the stroke, 1.5 units, of their points, so the
    // wave stays between y = 8.5 and 31.5.
    art.stroke(wave, art.adaptive(artRgb(0.80, 0.36, 0.10), artRgb(0.98, 0.56, 0.30)), 3, false, true);
}

void drawBowedMetalArt(ArtCanvas& art) {
    QPainterPath plate;
    plate.addRoundedRect(QRectF(30, 8, 40, 24), 3, 3);
    art.fill(plate, studioArtSilver());
    art.stroke(plate, kArtSteel, 1);
    for (const double x : {38.0, 50.0, 62.0}) {
        art.oval(x - 2.2, 17.8, 4.4, 4.4, artFaded(studioArtCharcoal(), 0.5));
    }
    art.line(18, 36, 82, 4, studioArtBrown(), 1.4);
    art.line(19, 34.4, 81, 2.4, artFaded(studioArtIvory(), 0.9), 0.6);
}

void drawGlitchSynthArt(ArtCanvas& art) {
    const QColor pink = artRgb(0.98, 0.36, 0.55);
    const QColor colours[] = {artPurple(art), artTeal(art), pink};
    const QRectF blocks[] = {{20, 22, 14, 8}, {36, 10, 10, 18}, {48, 26, 18, 6},
                             {50, 12, 8, 8},  {62, 16, 14, 10}, {78, 8, 6, 20}};
    for (std::size_t i = 0; i < std::size(blocks); ++i) {
        const QRectF& r = blocks[i];
        // Colours repeat every three blocks: the first and fourth are purple, the second and fifth
        // teal, the third and sixth pink.
        art.roundedRect(r.x(), r.y(), r.width(), r.height(), 1, colours[i % 3]);
    }
}

void drawSpaceDroneArt(ArtCanvas& art) {
    // The ring goes first so that the ball, centred on the same point (50, 20), covers its middle.
    art.stroke(art.ovalPath(22, 14, 56, 12), artTeal(art), 2);
    art.oval(39, 9, 22, 22, artPurple(art));
    const QColor star = art.adaptive(artRgb(0.45, 0.47, 0.52), studioArtIvory());
    art.oval(18.8, 32.8, 2.4, 2.4, star);
    art.oval(80.8, 6.8, 2.4, 2.4, star);
    art.oval(84.8, 30.8, 2.4, 2.4, star);
}

using ArtPicture = void (*)(ArtCanvas&);

struct ArtEntry {
    const char* id;
    ArtPicture draw;
};

// The one list behind both the public ids and the lookup: a new picture needs its function and a
// row here, and the row order is the order callers see.
constexpr ArtEntry kArtTable[] = {
    {"piano", drawPianoArt},
    {"guitar", drawGuitarArt},
    {"violin", drawViolinArt},
    {"bass", drawBassArt},
    {"flute", drawFluteArt},
    {"drums", drawDrumsArt},
    {"cello", drawCelloArt},
    {"strings", drawStringsArt},
    {"horn", drawHornArt},
    {"trumpet", drawTrumpetArt},
    {"harp", drawHarpArt},
    {"marimba", drawMarimbaArt},
    {"glockenspiel", drawGlockenspielArt},
    {"percussion", drawPercussionArt},
    {"fm-bell", drawFmBellArt},
    {"glass-pad", drawGlassPadArt},
    {"pulse-bass", drawPulseBassArt},
    {"saw-lead", drawSawLeadArt},
    {"bowed-metal", drawBowedMetalArt},
    {"glitch-synth", drawGlitchSynthArt},
    {"space-drone", drawSpaceDroneArt},
};

// Resolves aliases first, so "snare-drum" becomes "drums" and finds drawDrumsArt; an id that
// matches no row gives nullptr.
ArtPicture artPictureFor(const QString& id) {
    const QString picture = instrumentArtPicture(id);
    for (const ArtEntry& entry : kArtTable) {
        if (picture == QLatin1String(entry.id)) {
            return entry.draw;
        }
    }
    return nullptr;
}

} // namespace

const std::vector<QString>& instrumentArtIds() {
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const std::vector<QString> ids = [] {
        std::vector<QString> made;
        for (const ArtEntry& entry : kArtTable) {
            made.emplace_back(QLatin1String(entry.id));
        }
        return made;
    }();
    return ids;
}

QString instrumentArtPicture(const QString& id) {
    static const QStringList drumKitPieces{"bass-drum", "snare-drum", "closed-hat", "cymbal", "shaker", "tenor-drum"};
    const QString picture = drumKitPieces.contains(id) ? QStringLiteral("drums") : id;
    const std::vector<QString>& ids = instrumentArtIds();
    // The result is checked against the table after the alias step, so a non-empty answer names a
    // row there.
    return std::find(ids.begin(), ids.end(), picture) != ids.end() ? picture : QString();
}

double instrumentArtScale(const QRectF& rect) {
    // When the height decides, the rectangle spans 32 of the 40 art units, y = 4 to 36, and shapes
    // beyond that band reach outside it, as nothing here clips. A rectangle of 64 by 32 is decided
    // by its width: min(1, 0.64) = 0.64.
    return std::min(rect.height() / 32, rect.width() / 100);
}

QTransform instrumentArtTransform(const QRectF& rect) {
    const double s = instrumentArtScale(rect);
    QTransform transform;
    // Puts art point (50, 20) on the rectangle's centre once the scale below has flipped y. For a
    // rectangle of 100 by 32 at the origin s is 1 and the shift is (0, 36), so y = 20 lands on 36
    // - 20 = 16. Translation must come before the scale, or it would be scaled and flipped as
    // well.
    transform.translate(rect.center().x() - 50 * s, rect.center().y() + 20 * s);
    transform.scale(s, -s);
    return transform;
}

void drawInstrumentArt(QPainter& painter, const QString& id, const QRectF& rect) {
    const ArtPicture picture = artPictureFor(id);
    // Written as a negated comparison so that a scale that is not a number is turned away along
    // with zero and negative ones.
    if (picture == nullptr || !(instrumentArtScale(rect) > 0)) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Combined with the transform already set, so the caller's own offset or zoom still applies.
    painter.setTransform(instrumentArtTransform(rect), true);
    ArtCanvas art(painter, NativePalette::currentAppearance().dark);
    picture(art);
    painter.restore();
}

} // namespace zav
