/*
 * Paints symbols from a table whose rows pair a list of names with a lambda that strokes and fills
 * paths through Canvas. drawSymbol looks the name up in index(), which points into the table held
 * by rows(), and hands the lambda the requested name, so one row can draw several variants. The
 * table, the index and the flat name list are each built on first use and stay unchanged
 * afterwards. A new symbol needs only another row, because lookup, listing and hasSymbolDrawing
 * all derive from rows().
 */
#include "design/NativeSymbols.h"

#include "design/ShapeGeometry.h"

#include <QPainter>
#include <QTransform>

#include <functional>
#include <unordered_map>

namespace zav {

namespace {

using Points = std::vector<QPointF>;

QPainterPath oval(qreal x, qreal y, qreal w, qreal h) {
    QPainterPath path;
    path.addEllipse(QRectF(x, y, w, h));
    return path;
}

// Takes its corners from continuousCornerPath, while plainRect uses Qt's elliptical corner arcs;
// the two are not interchangeable where a drawing depends on the exact outline.
QPainterPath rect(qreal x, qreal y, qreal w, qreal h, qreal r) {
    return continuousCornerPath(QRectF(x, y, w, h), r);
}

QPainterPath plainRect(qreal x, qreal y, qreal w, qreal h, qreal r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

// B appended to A as a further subpath, filled even-odd.
QPainterPath cut(QPainterPath a, const QPainterPath& b) {
    // Under the even-odd rule a point inside both shapes is crossed twice and stays unpainted, so
    // B becomes a hole as long as it lies within A. Any part of B outside A would be painted
    // instead.
    a.addPath(b);
    a.setFillRule(Qt::OddEvenFill);
    return a;
}

// Thin wrapper that fixes the ink to black and the pen to round caps and joins. It passes pen and
// brush with each call, so the painter's own pen and brush are neither used nor changed. It holds
// only a reference, so the painter must outlive it.
class Canvas {
public:
    explicit Canvas(QPainter& painter)
        : painter_(painter) {}

    void stroke(const QPainterPath& path, qreal width = 2) { painter_.strokePath(path, pen(width)); }
    void fill(const QPainterPath& path) { painter_.fillPath(path, Qt::black); }
    void line(const Points& points, qreal width = 2) { strokePolyline(painter_, points, width); }

    // Static so that strokePolyline, which has a painter but no Canvas, strokes with the same pen.
    // Round caps reach half the width past an end point: a width 2 line ending at y 4 leaves ink
    // up to y 3.
    static QPen pen(qreal width) {
        QPen pen(Qt::black, width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        return pen;
    }

private:
    QPainter& painter_;
};

QPainterPath tileGlyph() {
    // The outer square spans 2.5 to 21.5 and the opening x 5 to 19, y 7 to 19, which leaves a
    // frame 2.5 thick at the sides and bottom and 4.5 at the top. Drawings placed inside must fit
    // that opening, whose centre is (12, 13), not (12, 12).
    return cut(rect(2.5, 2.5, 19, 19, 6), rect(5, 7, 14, 12, 3.5));
}

// The shaft covers y 4 to 16 in both directions and only the head changes ends, which leaves the
// space below y 16 free for the tray of the square.and.arrow symbols.
void arrowGlyph(Canvas& c, bool up) {
    if (up) {
        c.line({{12, 16}, {12, 4}});
        c.line({{8, 8}, {12, 4}, {16, 8}});
    } else {
        c.line({{12, 4}, {12, 16}});
        c.line({{8, 12}, {12, 16}, {16, 12}});
    }
}

// With `badge` set the outline is left open at the lower right to make room for a plus, so there
// is no closed shape to fill and `filled` has no effect.
void folderGlyph(Canvas& c, bool filled, bool badge) {
    QPainterPath path(QPointF(4, 7));
    // Both control points sit on the corner (4, 5), which pulls the curve close to it and gives a
    // tight rounded corner; the other folder corners work the same way.
    path.cubicTo(4, 5, 4, 5, 6, 5);
    path.lineTo(10, 5);
    path.lineTo(13, 8);
    path.lineTo(18, 8);
    path.cubicTo(20, 8, 20, 8, 20, 10);
    if (badge) {
        path.lineTo(20, 11);
        c.stroke(path);
        // The left and bottom edges are a separate line that stops at x 12, clear of the plus,
        // which is centred on (18, 17.5) and begins at x 14.5.
        c.line({{4, 7}, {4, 17}, {5, 19}, {12, 19}});
        c.line({{18, 14}, {18, 21}});
        c.line({{14.5, 17.5}, {21.5, 17.5}});
        return;
    }
    path.lineTo(20, 17);
    path.cubicTo(20, 19, 20, 19, 18, 19);
    path.lineTo(6, 19);
    path.cubicTo(4, 19, 4, 19, 4, 17);
    path.closeSubpath();
    if (filled)
        c.fill(path);
    else
        c.stroke(path);
}

void defaultGlyph(Canvas& c) {
    c.fill(tileGlyph());
    // The bar lies at y 13, halfway down the tile's opening from 7 to 19.
    c.line({{9, 13}, {15, 13}});
}

using Drawing = std::function<void(Canvas&, const QString&)>;

// One drawing and the names that share it. The lambda receives the name that was asked for and may
// branch on it; names it does not tell apart look identical.
struct Row {
    std::vector<QString> names;
    Drawing draw;
};

const std::vector<Row>& rows() {
    // Built once, on the first call, and const from then on. index() keeps pointers to these rows,
    // so the vector must not grow or be reordered after it is built. Row order is also the order
    // symbolNames() reports.
    static const std::vector<Row> table = [] {
        std::vector<Row> r;
        const auto add = [&r](std::vector<QString> names, Drawing draw) {
            r.push_back({std::move(names), std::move(draw)});
        };
        add({"zav.record"}, [](Canvas& c, const QString&) {
            c.stroke(oval(3, 3, 18, 18));
            c.fill(oval(7, 7, 10, 10));
        });
        add({"zav.pad"}, [](Canvas& c, const QString&) {
            c.stroke(plainRect(3, 3, 18, 18, 3));
            c.line({{15, 3}, {15, 21}}, 1.2);
            c.line({{3, 9}, {21, 9}}, 1.2);
            c.fill(oval(12, 6, 6, 6));
        });
        add({"zav.path"}, [](Canvas& c, const QString&) {
            QPainterPath p(QPointF(5.5, 17));
            p.cubicTo(9, 4, 15, 20, 19, 6);
            c.stroke(p);
            c.stroke(oval(2, 16, 5, 5));
            // The dot is centred on (19.5, 5.5) with radius 2.6, so it covers the end of the curve
            // at (19, 6).
            c.fill(oval(16.9, 2.9, 5.2, 5.2));
        });
        add({"zav.bounce"}, [](Canvas& c, const QString&) {
            QPainterPath p(QPointF(2, 19));
            // The three arcs share the ground level y 19 and get lower as their control points
            // drop. A curve with both controls at y 6 peaks at 0.25 × 19 + 0.75 × 6 = 9.25; the
            // next two peak near 13.4 and 16.4.
            p.cubicTo(2.5, 6, 9, 6, 9.5, 19);
            p.cubicTo(10, 11.5, 14.5, 11.5, 15, 19);
            p.cubicTo(15.5, 15.5, 18, 15.5, 18.5, 19);
            c.stroke(p);
            c.line({{2, 21.5}, {22, 21.5}}, 1.2);
            // Written as centre minus radius: the ball is centred on (20.5, 17.4) with radius 2.4.
            c.fill(oval(20.5 - 2.4, 17.4 - 2.4, 4.8, 4.8));
        });
        add({"zav.stretch"}, [](Canvas& c, const QString&) {
            c.line({{3, 5}, {3, 19}});
            c.line({{21, 5}, {21, 19}});
            c.line({{7, 12}, {17, 12}});
            c.line({{10, 9}, {7, 12}, {10, 15}});
            c.line({{14, 9}, {17, 12}, {14, 15}});
        });
        add({"zav.arrow.up"}, [](Canvas& c, const QString&) {
            arrowGlyph(c, true);
            // Runs over the shaft arrowGlyph has just drawn and lengthens it from y 16 to y 20.
            c.line({{12, 4}, {12, 20}});
        });
        add({"zav.film"}, [](Canvas& c, const QString&) {
            c.stroke(plainRect(3, 3, 18, 18, 2.5));
            c.line({{8, 3}, {8, 21}});
            c.line({{16, 3}, {16, 21}});
            c.line({{3, 12}, {21, 12}});
            c.line({{3, 7.5}, {8, 7.5}});
            c.line({{3, 16.5}, {8, 16.5}});
            c.line({{16, 7.5}, {21, 7.5}});
            c.line({{16, 16.5}, {21, 16.5}});
        });
        add({"zav.similar"}, [](Canvas& c, const QString&) {
            c.stroke(oval(2, 5, 14, 14));
            c.stroke(oval(8, 5, 14, 14));
        });
        add({"zav.explorer", "waveform.circle.fill"}, [](Canvas& c, const QString&) {
            c.fill(tileGlyph());
            // The points are the top-left corners of the dots' boxes, not their centres.
            for (const QPointF& dot :
                 {QPointF(7.3, 8.9), QPointF(13.3, 8.9), QPointF(7.3, 14.2), QPointF(13.3, 14.2)})
                c.fill(oval(dot.x(), dot.y(), 3, 3));
        });
        add({"waveform", "waveform.badge.plus"}, [](Canvas& c, const QString& name) {
            // Only the names of this row get here, so a substring test is enough to tell the two
            // variants apart.
            const bool plus = name.contains("plus");
            // Each pair is the x of a bar and its full height, centred on y 12. The pair {12, 18}
            // runs from y 3 to 21, and the round caps take the ink to 2 and 22. The plus variant
            // keeps to three bars, the last at x 11.5, so that the plus starting at x 15.5 has
            // room.
            const std::vector<std::pair<qreal, qreal>> bars =
                plus ? std::vector<std::pair<qreal, qreal>>{{3.5, 5}, {7.5, 13}, {11.5, 8}}
                     : std::vector<std::pair<qreal, qreal>>{{4, 6}, {8, 13}, {12, 18}, {16, 11}, {20, 5}};
            for (const auto& [x, h] : bars)
                c.line({{x, 12 - h / 2}, {x, 12 + h / 2}});
            if (plus) {
                c.line({{15.5, 12}, {21.5, 12}});
                c.line({{18.5, 9}, {18.5, 15}});
            }
        });
        add({"zav.organize"}, [](Canvas& c, const QString&) {
            for (qreal y : {5.0, 12.0, 19.0}) {
                c.fill(oval(2, y - 2, 4, 4));
                c.line({{10, y}, {20, y}}, 3.2);
            }
        });
        add({"wand.and.stars"}, [](Canvas& c, const QString&) {
            c.line({{5, 19}, {14, 10}}, 5.5);
            c.fill(sparkleGlyphPath(17.5, 5.5, 4));
            c.fill(sparkleGlyphPath(5.5, 5, 2.4));
            c.fill(sparkleGlyphPath(19, 17, 2.5));
        });
        add({"zav.voiceover"}, [](Canvas& c, const QString&) {
            c.fill(oval(4.7, 2.7, 7.6, 7.6));
            c.fill(rect(2, 12, 13, 9, 5));
            QPainterPath near(QPointF(16, 9));
            near.cubicTo(19, 10, 19, 14, 16, 15);
            c.stroke(near, 2.2);
            QPainterPath far(QPointF(19, 6));
            far.cubicTo(24, 9, 24, 15, 19, 18);
            c.stroke(far, 2.2);
        });
        add({"zav.voice"}, [](Canvas& c, const QString&) {
            c.fill(tileGlyph());
            c.fill(sparkleGlyphPath(12, 13, 5.4));
        });
        add({"waveform.badge.mic"}, [](Canvas& c, const QString&) {
            c.stroke(rect(9, 3, 6, 11, 3));
            QPainterPath holder(QPointF(5, 11));
            holder.cubicTo(5, 21, 19, 21, 19, 11);
            c.stroke(holder);
            c.line({{12, 18.5}, {12, 21}});
        });
        add({"magnifyingglass", "zav.search"}, [](Canvas& c, const QString&) {
            c.stroke(oval(3.5, 3.5, 13, 13));
            c.line({{15, 15}, {20.5, 20.5}}, 3.8);
        });
        add({"checkmark"}, [](Canvas& c, const QString&) { c.line({{5, 12}, {10, 17}, {19, 7}}, 3.6); });
        add({"checkmark.circle", "checkmark.square"}, [](Canvas& c, const QString&) {
            c.fill(tileGlyph());
            c.line({{8, 12.5}, {11, 15.5}, {16.5, 9.5}}, 2.8);
        });
        add({"folder", "folder.fill", "folder.badge.plus"}, [](Canvas& c, const QString& name) {
            // For "folder" both flags are false, which gives the closed outline. "folder.fill"
            // must match in full, while the badge is recognised by "plus" in the name.
            folderGlyph(c, name == "folder.fill", name.contains("plus"));
        });
        add({"rectangle.3.group", "square.stack", "square.stack.3d.up.fill"}, [](Canvas& c, const QString&) {
            c.line({{8, 4}, {16, 4}, {20, 5}, {20, 14}});
            c.stroke(rect(3.5, 8.5, 12, 12, 3.5));
        });
        add({"book", "book.closed.fill"}, [](Canvas& c, const QString&) {
            QPainterPath p(QPointF(12, 6));
            p.cubicTo(9, 4, 6, 4, 4, 5);
            p.lineTo(4, 18);
            p.cubicTo(7, 17, 10, 18, 12, 20);
            p.cubicTo(14, 18, 17, 17, 20, 18);
            p.lineTo(20, 5);
            p.cubicTo(18, 4, 15, 4, 12, 6);
            p.closeSubpath();
            c.stroke(p);
            c.line({{12, 6}, {12, 20}});
        });
        add({"questionmark.circle"}, [](Canvas& c, const QString&) {
            c.fill(tileGlyph());
            QPainterPath p(QPointF(9, 10));
            p.cubicTo(10, 6.8, 17, 8, 14.5, 11.5);
            p.cubicTo(13, 13, 12, 12, 12, 14);
            c.stroke(p);
            c.fill(oval(10.8, 15.8, 2.4, 2.4));
        });
        add({"info.circle"}, [](Canvas& c, const QString&) {
            c.fill(tileGlyph());
            c.fill(oval(10.6, 8.6, 2.8, 2.8));
            c.line({{12, 13.5}, {12, 17}});
        });
        add({"clock"}, [](Canvas& c, const QString&) {
            c.stroke(oval(4, 4, 16, 16));
            c.line({{12, 7}, {12, 12}, {16, 14}});
        });
        add({"star", "star.fill"}, [](Canvas& c, const QString& name) {
            // Ten vertices alternate between outer tips and inner notches, starting at the top.
            // The same path serves both names; only fill or stroke differs.
            const QPainterPath star = roundedPolygonPath({{12, 3},
                                                          {14.8, 8.8},
                                                          {21, 9.6},
                                                          {16.5, 14.2},
                                                          {17.6, 20.5},
                                                          {12, 17.5},
                                                          {6.4, 20.5},
                                                          {7.5, 14.2},
                                                          {3, 9.6},
                                                          {9.2, 8.8}},
                                                         0.22);
            if (name == "star.fill")
                c.fill(star);
            else
                c.stroke(star);
        });
        add({"gearshape"}, [](Canvas& c, const QString&) {
            // The hole is a circle of radius 4 around (12, 12), wholly inside the hexagon, as
            // `cut` needs.
            c.fill(cut(roundedPolygonPath({{7, 3}, {17, 3}, {22, 12}, {17, 21}, {7, 21}, {2, 12}}, 0.25),
                       oval(8, 8, 8, 8)));
        });
        add({"slider.horizontal.3", "slider.horizontal.below.rectangle", "line.3.horizontal.decrease.circle"},
            [](Canvas& c, const QString&) {
                // Each pair holds the y of a slider and the centre x of its knob. The first
                // element spells out its type because the list's element type is deduced from it;
                // the bare braces after it convert to that type.
                for (const auto& [y, k] : {std::pair<qreal, qreal>{5, 8}, {12, 16}, {19, 10}}) {
                    c.line({{4, y}, {20, y}});
                    c.fill(rect(k - 2, y - 3, 4, 6, 2));
                }
            });
        add({"sidebar.left", "sidebar.right"}, [](Canvas& c, const QString& name) {
            c.stroke(rect(3.5, 3.5, 17, 17, 4));
            // The two dividers mirror each other about x 12. Any name added to this row would take
            // the right-hand position unless it is tested for here.
            const qreal x = name == "sidebar.left" ? 9 : 15;
            c.line({{x, 4}, {x, 20}});
        });
        add({"play.fill"}, [](Canvas& c, const QString&) {
            c.fill(roundedPolygonPath({{7, 4.5}, {20, 12}, {7, 19.5}}, 0.13));
        });
        add({"pause.fill"}, [](Canvas& c, const QString&) {
            c.fill(rect(6, 4, 4.5, 16, 2));
            c.fill(rect(13.5, 4, 4.5, 16, 2));
        });
        add({"plus"}, [](Canvas& c, const QString&) {
            c.line({{5, 12}, {19, 12}});
            c.line({{12, 5}, {12, 19}});
        });
        add({"doc.badge.plus"}, [](Canvas& c, const QString&) {
            c.line({{13, 20}, {5, 20}, {5, 4}, {15, 4}, {19, 8}, {19, 11}});
            c.line({{14, 4}, {14, 9}, {19, 9}});
            c.line({{15, 17}, {22, 17}});
            c.line({{18.5, 13.5}, {18.5, 20.5}});
        });
        add({"minus", "minus.circle"}, [](Canvas& c, const QString& name) {
            if (name.contains("circle")) {
                c.stroke(oval(4, 4, 16, 16));
                c.line({{8, 12}, {16, 12}});
            } else {
                c.line({{5, 12}, {19, 12}});
            }
        });
        add({"xmark", "xmark.circle"}, [](Canvas& c, const QString& name) {
            // `d` is the near end of both strokes and 24 - d the far end, which keeps the cross
            // centred on 12. Bare, it runs from 6.5 to 17.5; in the circle it shrinks to 9 to 15
            // so that the ends stay clear of the ring of radius 8.
            qreal d = 6.5;
            if (name.contains("circle")) {
                c.stroke(oval(4, 4, 16, 16));
                d = 9;
            }
            c.line({{d, d}, {24 - d, 24 - d}});
            c.line({{24 - d, d}, {d, 24 - d}});
        });
        add({"arrow.clockwise"}, [](Canvas& c, const QString&) {
            QPainterPath p(QPointF(19.5, 8));
            p.cubicTo(13, -0.5, 4, 3, 4, 12);
            p.cubicTo(4, 21.5, 14, 23, 19, 17);
            c.stroke(p);
            c.line({{20, 3}, {20, 9}, {14, 9}});
        });
        add({"repeat"}, [](Canvas& c, const QString&) {
            QPainterPath p(QPointF(4, 10));
            p.cubicTo(4, 7, 6, 6, 9, 6);
            p.lineTo(20, 6);
            // moveTo starts a second subpath, so the upper and lower halves are stroked in one
            // call without a line joining them.
            p.moveTo(20, 14);
            p.cubicTo(20, 17, 18, 18, 15, 18);
            p.lineTo(4, 18);
            c.stroke(p);
            c.line({{17, 3}, {20, 6}, {17, 9}});
            c.line({{7, 15}, {4, 18}, {7, 21}});
        });
        add({"arrow.up.right", "arrow.up.forward.app"}, [](Canvas& c, const QString& name) {
            if (name.contains("app")) {
                c.stroke(rect(3.5, 3.5, 17, 17, 5));
                c.line({{8, 16}, {16, 8}});
                c.line({{10, 8}, {16, 8}, {16, 14}});
            } else {
                c.line({{5, 19}, {19, 5}});
                c.line({{9, 5}, {19, 5}, {19, 15}});
            }
        });
        add({"arrow.down", "square.and.arrow.down", "square.and.arrow.up"},
            [](Canvas& c, const QString& name) {
                // Of the three names only "square.and.arrow.up" ends in "up"; the other two point
                // down. The tray is drawn for both names starting with "square", so plain
                // "arrow.down" has none.
                arrowGlyph(c, name.endsWith("up"));
                if (name.startsWith("square"))
                    c.line({{4, 14}, {4, 21}, {20, 21}, {20, 14}});
            });
        add({"tag"}, [](Canvas& c, const QString&) {
            c.fill(cut(roundedPolygonPath({{3, 4}, {11, 4}, {21, 14}, {14, 21}, {4, 11}}, 0.2),
                       oval(6.1, 7, 3.7, 3.7)));
        });
        add({"pencil"}, [](Canvas& c, const QString&) {
            QPainterPath p(QPointF(4, 20));
            p.lineTo(5, 15);
            p.lineTo(16, 4);
            p.lineTo(20, 8);
            p.lineTo(9, 19);
            p.closeSubpath();
            c.stroke(p);
            c.line({{14, 6}, {18, 10}});
        });
        add({"ellipsis"}, [](Canvas& c, const QString&) {
            for (qreal x : {3.0, 10.0, 17.0})
                c.fill(oval(x, 10, 4, 4));
        });
        add({"trash"}, [](Canvas& c, const QString&) {
            QPainterPath body = roundedPolygonPath({{5, 7}, {19, 7}, {17.5, 21}, {6.5, 21}}, 0.18);
            // Each slot is cut in turn. The slots span x 9 to 11 and 13 to 15, so they do not
            // overlap; a shared area would be crossed a third time and painted again.
            body = cut(cut(body, rect(9, 10, 2, 7, 1)), rect(13, 10, 2, 7, 1));
            c.fill(body);
            c.fill(cut(oval(4, 3, 16, 7), oval(6, 4.6, 12, 3.8)));
        });
        add({"speaker.wave.2"}, [](Canvas& c, const QString&) {
            c.fill(roundedPolygonPath({{3, 9}, {7, 9}, {12, 4}, {12, 20}, {7, 15}, {3, 15}}, 0.13));
            // Each pair is the x where a wave starts and its half height around y 12: the first
            // runs from y 8 to 16, the second from 5 to 19. The bulge grows with the half height,
            // reaching 0.525 × r to the right, or x 17.6 for the first wave.
            for (const auto& [x, r] : {std::pair<qreal, qreal>{15.5, 4}, {19, 7}}) {
                QPainterPath wave(QPointF(x, 12 - r));
                wave.cubicTo(x + 0.7 * r, 12 - 0.5 * r, x + 0.7 * r, 12 + 0.5 * r, x, 12 + r);
                c.stroke(wave);
            }
        });
        add({"scissors"}, [](Canvas& c, const QString&) {
            c.stroke(oval(3, 3, 6, 6));
            c.stroke(oval(3, 15, 6, 6));
            c.line({{8.5, 8.5}, {20, 20}});
            c.line({{8.5, 15.5}, {20, 4}});
        });
        add({"doc.on.doc"}, [](Canvas& c, const QString&) {
            c.stroke(rect(3.5, 8.5, 12, 12, 3));
            c.line({{9, 4}, {20, 4}, {20, 15}});
        });
        add({"link"}, [](Canvas& c, const QString&) {
            // Turns the links by 45 degrees about the canvas centre. QTransform applies the call
            // made last to the points first, so they move (12, 12) to the origin, rotate, and move
            // back. The negative angle turns anticlockwise on screen because y points down.
            QTransform turn;
            turn.translate(12, 12);
            turn.rotate(-45);
            turn.translate(-12, -12);
            // Before the turn the capsules span x 0.5 to 14.5 and 9.5 to 23.5, so they overlap by
            // 5 and are centred on 12 as a pair. The turn must keep that centre for the symbol to
            // stay within the canvas.
            for (qreal x : {0.5, 9.5})
                c.stroke(turn.map(rect(x, 8.25, 14, 7.5, 3.75)), 1.7);
        });
        add({"lock"}, [](Canvas& c, const QString&) {
            c.stroke(rect(4.5, 10.5, 15, 10.5, 3));
            QPainterPath shackle(QPointF(8, 10.5));
            // The shackle starts and ends at y 10.5, on the top edge of the body, so the strokes
            // meet without a gap.
            shackle.lineTo(8, 7.5);
            shackle.cubicTo(8, 2.2, 16, 2.2, 16, 7.5);
            shackle.lineTo(16, 10.5);
            c.stroke(shackle);
            c.fill(oval(10.7, 14.45, 2.6, 2.6));
        });
        add({"lightbulb.fill"}, [](Canvas& c, const QString&) { c.fill(lightbulbGlyphPath()); });
        add({"person.2"}, [](Canvas& c, const QString&) {
            // The one behind first, then the one in front with a gap cut around it.
            c.fill(oval(13.2, 4.2, 6.6, 6.6));
            QPainterPath back(QPointF(14.2, 12.6));
            back.cubicTo(18.6, 12, 22, 14.4, 22, 18.2);
            back.lineTo(22, 19);
            back.lineTo(17.4, 19);
            c.stroke(back, 2);
            c.fill(oval(4.6, 5, 8, 8));
            c.fill(rect(2, 14.6, 13.2, 6.4, 3.2));
        });
        add({"sparkles"}, [](Canvas& c, const QString&) {
            c.fill(sparkleGlyphPath(10, 13, 7.5));
            c.fill(sparkleGlyphPath(18.5, 5.5, 3.5));
            c.fill(sparkleGlyphPath(19, 17.5, 2.2));
        });
        add({"doc.text"}, [](Canvas& c, const QString&) {
            QPainterPath p(QPointF(14, 3));
            p.lineTo(7.5, 3);
            p.cubicTo(6.1, 3, 5, 4.1, 5, 5.5);
            p.lineTo(5, 18.5);
            p.cubicTo(5, 19.9, 6.1, 21, 7.5, 21);
            p.lineTo(16.5, 21);
            p.cubicTo(17.9, 21, 19, 19.9, 19, 18.5);
            p.lineTo(19, 8);
            // Closing draws the diagonal from (19, 8) back to the start at (14, 3), the cut corner
            // of the page; the next line adds the folded flap along the other two sides.
            p.closeSubpath();
            c.stroke(p);
            c.line({{14, 3}, {14, 8}, {19, 8}});
            c.line({{8.5, 13}, {15.5, 13}});
            c.line({{8.5, 17}, {13, 17}});
        });
        add({"icloud"}, [](Canvas& c, const QString&) {
            QPainterPath p(QPointF(6, 20));
            p.cubicTo(-1, 20, -1, 10, 6, 10);
            p.cubicTo(4, -0.5, 20, -0.5, 19, 10);
            p.cubicTo(26, 10, 26, 20, 19, 20);
            p.closeSubpath();
            c.stroke(p);
        });
        add({"globe"}, [](Canvas& c, const QString&) {
            c.stroke(oval(4, 4, 16, 16));
            c.stroke(oval(8, 4, 8, 16));
            c.line({{4, 12}, {20, 12}});
        });
        add({"diamond"}, [](Canvas& c, const QString&) {
            c.stroke(roundedPolygonPath({{12, 3}, {21, 12}, {12, 21}, {3, 12}}, 0.08));
        });
        add({"pianokeys"}, [](Canvas& c, const QString&) {
            c.stroke(rect(3, 4, 18, 16, 3));
            c.line({{9, 4}, {9, 20}});
            c.line({{15, 4}, {15, 20}});
            c.fill(rect(7, 4, 4, 9, 1));
            c.fill(rect(13, 4, 4, 9, 1));
        });
        add({"keyboard"}, [](Canvas& c, const QString&) {
            c.stroke(rect(2.5, 5.5, 19, 14, 3.5));
            for (qreal x : {6.0, 10.0, 14.0, 18.0}) {
                c.fill(oval(x - 0.9, 8.6, 1.8, 1.8));
                c.fill(oval(x - 0.9, 12.1, 1.8, 1.8));
            }
            c.line({{8, 16.5}, {16, 16.5}});
        });
        add({"chevron.down"}, [](Canvas& c, const QString&) { c.line({{6, 9}, {12, 15}, {18, 9}}); });
        add({"chevron.right"}, [](Canvas& c, const QString&) { c.line({{9, 6}, {15, 12}, {9, 18}}); });
        add({"chevron.left"}, [](Canvas& c, const QString&) { c.line({{15, 6}, {9, 12}, {15, 18}}); });
        add({"circle.fill"}, [](Canvas& c, const QString&) { c.fill(oval(4, 4, 16, 16)); });
        return r;
    }();
    return table;
}

// Maps each name to its row by pointer, which is valid because rows() returns a static vector that
// never changes once built.
const std::unordered_map<QString, const Row*>& index() {
    static const std::unordered_map<QString, const Row*> byName = [] {
        std::unordered_map<QString, const Row*> map;
        for (const Row& row : rows())
            for (const QString& name : row.names)
                map.emplace(name, &row);
        return map;
    }();
    return byName;
}

} // namespace

void strokePolyline(QPainter& painter, const std::vector<QPointF>& points, qreal width) {
    if (points.empty())
        return;
    // One path for the whole line gives the inner points the pen's round joins. A single point
    // passes the check above but produces a path with no segment.
    QPainterPath path(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    painter.strokePath(path, Canvas::pen(width));
}

// For each vertex it draws a straight edge up to `a`, then a curve to `b`. With the play triangle
// and fraction 0.13, the vertex (7, 4.5) lies between (7, 19.5) and (20, 12), so a is (7, 6.45)
// and b is (8.69, 5.475). Keep the fraction at 0.5 or below: beyond that the cut points of
// neighbouring corners pass each other on their shared edge.
QPainterPath roundedPolygonPath(const std::vector<QPointF>& points, qreal fraction) {
    QPainterPath path;
    const std::size_t count = points.size();
    if (count < 3)
        return path;
    for (std::size_t i = 0; i < count; ++i) {
        const QPointF vertex = points[i];
        // Adding `count` before subtracting keeps the unsigned index from wrapping below zero; for
        // i 0 it yields the last point.
        const QPointF previous = points[(i + count - 1) % count];
        const QPointF next = points[(i + 1) % count];
        const QPointF a = vertex + (previous - vertex) * fraction;
        const QPointF b = vertex + (next - vertex) * fraction;
        if (i == 0)
            path.moveTo(a);
        else
            path.lineTo(a);
        // A quadratic curve becomes a cubic when each control point lies two thirds of the way
        // from its end to the quadratic control point, here the vertex.
        path.cubicTo(a + (vertex - a) * (2.0 / 3.0), b + (vertex - b) * (2.0 / 3.0), b);
    }
    // Draws the last straight edge, from the end of the final corner back to the first corner's
    // `a`.
    path.closeSubpath();
    return path;
}

QPainterPath sparkleGlyphPath(qreal cx, qreal cy, qreal r) {
    // Sets how far the sides bow in. Each side passes its middle at 0.335 × r from the centre on
    // both axes, against 0.5 × r for a straight side; a larger factor makes the star fatter. With
    // r 7.5, k is 2.1 and the middle lies about 2.5 out.
    const qreal k = 0.28 * r;
    QPainterPath path(QPointF(cx, cy - r));
    path.cubicTo(cx + k, cy - k, cx + k, cy - k, cx + r, cy);
    path.cubicTo(cx + k, cy + k, cx + k, cy + k, cx, cy + r);
    path.cubicTo(cx - k, cy + k, cx - k, cy + k, cx - r, cy);
    path.cubicTo(cx - k, cy - k, cx - k, cy - k, cx, cy - r);
    path.closeSubpath();
    return path;
}

QPainterPath lightbulbGlyphPath() {
    // A round globe narrowing into a neck, above two bands of the screw base.
    QPainterPath globe;
    globe.addEllipse(QPointF(12, 9.5), 6.5, 6.5);
    QPainterPath neck(QPointF(7.4, 12.6));
    neck.lineTo(16.6, 12.6);
    neck.cubicTo(15.6, 14.2, 15, 15.4, 15, 17);
    neck.lineTo(9, 17);
    neck.cubicTo(9, 15.4, 8.4, 14.2, 7.4, 12.6);
    neck.closeSubpath();
    // Globe and neck overlap between y 12.6 and 16. Uniting them gives one outline, so the overlap
    // cannot turn into a hole under either fill rule. The bands lie apart below, so appending them
    // is enough.
    QPainterPath bulb = globe.united(neck);
    bulb.addPath(plainRect(9, 18, 6, 1.7, 0.85));
    bulb.addPath(plainRect(10, 20.3, 4, 1.7, 0.85));
    bulb.setFillRule(Qt::WindingFill);
    return bulb;
}

// Asks the same index as drawSymbol, so a true result means the default glyph will not be used.
bool hasSymbolDrawing(const QString& name) {
    return index().count(name) > 0;
}

// Flattens the names row by row, so names that share a drawing stand next to each other. The
// reference stays valid because the list is static.
const std::vector<QString>& symbolNames() {
    static const std::vector<QString> names = [] {
        std::vector<QString> all;
        for (const Row& row : rows())
            all.insert(all.end(), row.names.begin(), row.names.end());
        return all;
    }();
    return names;
}

void drawSymbol(QPainter& painter, const QString& name) {
    // Save and restore keep the antialiasing hint from leaking into the caller's later painting.
    // The caller's transform stays in force, so scaling to a target size has to be set up before
    // this call.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    Canvas canvas(painter);
    const auto found = index().find(name);
    if (found == index().end())
        defaultGlyph(canvas);
    else
        found->second->draw(canvas, name);
    painter.restore();
}

} // namespace zav
