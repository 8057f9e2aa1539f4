#pragma once

#include <QPainterPath>
#include <QTransform>
#include <QWidget>

#include <string_view>

// The application's mark, drawn for onboarding screens: a smiling keycap on a white rounded tile with
// blue glows, painted from paths in a 1024 × 1024 design box that is centred in the view and scaled to
// its shorter side. No screen shows it yet. Main thread only.
namespace zav {

// A path of the design box from its text: tokens separated by blanks or commas; M (move), L (line),
// Q (quadratic curve: control, then end) and Z (close); numbers where a command is expected repeat the
// previous one, and numbers after M continue as L. A malformed tail is ignored.
QPainterPath parseLogoPath(std::string_view text);

// Our outlines: the dark keycap body and its slanted white top face.
std::string_view logoBodyPathText();
std::string_view logoPanePathText();
// An eye (a rounded eye under a brow) standing on its foot at `centre`, slanted like the face.
QPainterPath logoEyePath(QPointF centre);
// The smile: a half circle of radius 48 about (599, 545), slanted.
QPainterPath logoSmilePath();
// The slant of the face: x moves by tan(5.5°) for every unit down.
QTransform logoShear();
// The design box centred in `size` and scaled by min(width, height) / 1024.
QTransform logoArtTransform(const QSizeF& size);

class NativeLogoView final : public QWidget {
    Q_OBJECT

public:
    explicit NativeLogoView(QWidget* parent = nullptr);
    ~NativeLogoView() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zav
