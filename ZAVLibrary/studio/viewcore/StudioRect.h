#pragma once

// A rectangle of Studio's view rules, y down, in points.
namespace zav {

struct StudioRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    // Whether the point lies inside, the edges included.
    bool contains(double px, double py) const { return px >= x && px <= maxX() && py >= y && py <= maxY(); }
    // The same without the right and bottom edges, so that rectangles side by side never both hold a point.
    bool containsHalfOpen(double px, double py) const {
        return px >= x && px < maxX() && py >= y && py < maxY();
    }
    // Moved in by `dx` at the left and right and `dy` at the top and bottom (out when negative).
    StudioRect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    friend bool operator==(const StudioRect&, const StudioRect&) = default;
};

} // namespace zav
