/*
 * Builds the widgets that fill the cells of a table of sounds and lets them be refilled in place.
 * Constructors create the child controls once, with the cell or its pill as Qt parent, so Qt
 * deletes them together and the raw pointers stay valid for the cell's life. Later calls such as
 * update(), setText() and setFavorite() compare new values with those already shown before
 * touching text or the star image, which keeps refilling cheap while rows change. Pill colours
 * take a longer path: update() sets a fill on the surface, and the surface resolves it against the
 * current appearance when it paints.
 */
#include "pages/explorer/NativeExplorerCells.h"

#include "controls/buttons/NativeActionIcon.h"
#include "controls/text/NativeLabel.h"
#include "controls/waveform/NativeWaveformView.h"
#include "design/ColourHelpers.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <QVBoxLayout>

#include <cmath>

namespace zav {

namespace {

// The Studio mark: the sliders symbol in the accent colour, 14 × 14.
class StudioMark final : public QWidget {
public:
    explicit StudioMark(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(14, 14);
        setToolTip(QStringLiteral("Made in Studio \u00B7 right-click to edit it there"));
        setAccessibleName(QStringLiteral("Made in Studio"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Symbol, density and accent are looked up at paint time, so the next paint follows a
        // change of appearance or a move to a screen of another density.
        const QImage symbol = iconImage(symbolImage(QStringLiteral("slider.horizontal.3")), QSizeF(14, 14),
                                        devicePixelRatioF());
        drawIcon(
            painter, QRectF(0, 0, 14, 14),
            drawTintedImage(symbol, NativePalette::accent().resolve(NativePalette::currentAppearance())));
    }
};

// The pill behind a cell's text: a borderless rounded fill, drawn on every frame of the list. On whole
// pixels at the window's density its antialiased fill is kept as a picture while its size, colour and
// corners stay, and laid over the row (the edge pixels may round one level differently from filling the
// outline over the row itself).
class PillSurface final : public NativeSurface {
public:
    using NativeSurface::NativeSurface;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QTransform device = painter.deviceTransform();
        // The kept picture has one pixel per logical unit, so it serves only a plain shift by
        // whole pixels. A pill at x = 12 qualifies; one at 12.5 does not, since round() gives 13,
        // and at a density of 2 the transform holds a scale and fails the type() test. Borders,
        // shadows and a presented size also go to the base class, as the picture holds nothing but
        // the fill.
        if (borderColour() || castsShadow() || property(kSurfacePresentedSizeProperty).isValid() ||
            device.type() > QTransform::TxTranslate || device.dx() != std::round(device.dx()) ||
            device.dy() != std::round(device.dy())) {
            // The base class opens its own painter, and Qt allows only one active painter on a
            // widget at a time.
            painter.end();
            NativeSurface::paintEvent(event);
            return;
        }
        const QColor fill = fillColour().resolve(NativePalette::currentAppearance());
        // Pills without a colour get a transparent fill and end here; the picture is left alone
        // and can be reused if the former colour returns.
        if (fill.alpha() == 0) {
            return;
        }
        const int corners = roundedCorners().value_or(allSurfaceCorners);
        // These four values are everything the picture depends on, so anything new that affects
        // the fill or outline must join this test. The colour is compared after resolving, so a
        // switch of appearance that changes it redraws the picture too.
        if (picture_.size() != size() || pictureFill_ != fill.rgba() || pictureRadius_ != radius() ||
            pictureCorners_ != corners) {
            picture_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage of a given size holds undefined pixels, and the area outside the
            // rounded corners is never painted over.
            picture_.fill(Qt::transparent);
            QPainter picture(&picture_);
            picture.setRenderHint(QPainter::Antialiasing);
            picture.fillPath(outline(), fill);
            pictureFill_ = fill.rgba();
            pictureRadius_ = radius();
            pictureCorners_ = corners;
        }
        painter.drawImage(QPoint(0, 0), picture_);
    }

private:
    QImage picture_;
    QRgb pictureFill_ = 0;
    // No real radius is negative, so the start value cannot match by accident.
    qreal pictureRadius_ = -1;
    int pictureCorners_ = 0;
};

} // namespace

// The colour is built on the first call and lives until the program ends, so callers may keep the
// reference.
const DynamicColour& explorerSelectedWaveformColour() {
    static const DynamicColour colour = adaptiveHexColour("#3A3A3F", "#D4D4DA");
    return colour;
}

NativeExplorerIconButton::NativeExplorerIconButton(const QString& symbolName, Handler handler,
                                                   QWidget* parent)
    : NativeButton(QString(), symbolName, std::move(handler), parent) {
    setFixedSize(32, 32);
}

NativeExplorerFavoriteCell::NativeExplorerFavoriteCell(QWidget* parent)
    : QWidget(parent)
    , button_(new NativeExplorerIconButton(QStringLiteral("star"), {}, this)) {
    button_->setTreatment(ButtonTreatment::quiet);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_, 0, Qt::AlignCenter);
}

void NativeExplorerFavoriteCell::setFavorite(bool favorite) {
    // favorite_ starts empty and an empty optional differs from both states, so the first call
    // counts even for false. Calls with false, false, true leave starChanges_ at 2.
    if (favorite_ != favorite) {
        favorite_ = favorite;
        button_->setImage(symbolImage(favorite ? QStringLiteral("star.fill") : QStringLiteral("star")));
        ++starChanges_;
    }
    button_->setToolTip(favorite ? QStringLiteral("Remove from favorites")
                                 : QStringLiteral("Add to favorites"));
}

NativeExplorerWaveCell::NativeExplorerWaveCell(MainQueue& queue, QWidget* parent)
    : QWidget(parent)
    , waveform_(new NativeWaveformView(queue, this)) {
    waveform_->setCompact(true);
    waveform_->setAllowsRegionSelection(false);
    auto* layout = new QHBoxLayout(this);
    // A cell 100 wide leaves the waveform 76, after 12 on either side.
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(waveform_);
}

NativeExplorerActionCell::NativeExplorerActionCell(QWidget* parent)
    : QWidget(parent)
    , preview_(new NativeExplorerIconButton(QStringLiteral("play.fill"), {}, this))
    , similar_(new NativeExplorerIconButton(QStringLiteral("zav.similar"), {}, this))
    , send_(new NativeExplorerIconButton(QStringLiteral("arrow.right"), {}, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Equal stretches before and after the buttons centre the group, which takes 3 × 32 + 2 × 8 =
    // 112.
    layout->addStretch(1);
    for (NativeExplorerIconButton* button : {preview_, similar_, send_}) {
        button->setTreatment(ButtonTreatment::quiet);
        layout->addWidget(button, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
}

NativeExplorerNameCell::NativeExplorerNameCell(QWidget* parent)
    : QWidget(parent)
    , stack_(new QHBoxLayout(this))
    , title_(new NativeLabel(QString(), this))
    , detail_(new NativeLabel(QString(), this)) {
    stack_->setContentsMargins(6, 0, 12, 0);
    stack_->setSpacing(8);
    title_->setFont(systemFont(13, QFont::Medium));
    title_->setTextColour(NativePalette::textPrimary());
    title_->setLineBreakMode(LineBreakMode::truncateTail);
    title_->setMaximumNumberOfLines(1);
    detail_->setFont(systemFont(11));
    detail_->setTextColour(NativePalette::textSecondary());
    detail_->setLineBreakMode(LineBreakMode::truncateTail);
    detail_->setMaximumNumberOfLines(1);
    detail_->hide();
    // The reasons give way before the name when the column is narrow.
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Ignored takes the text's width out of the layout's reckoning, and with its stretch of 1 the
    // detail gets just what the title leaves over.
    detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stack_->addWidget(title_, 0, Qt::AlignVCenter);
    stack_->addWidget(detail_, 1, Qt::AlignVCenter);
}

// Refills the cell for another sound. The name hides QWidget::update() in this class, so a bare
// repaint must be asked for as QWidget::update().
void NativeExplorerNameCell::update(const QString& title, const QString& detail, bool madeInStudio) {
    if (madeInStudio && studioMark_ == nullptr) {
        studioMark_ = new StudioMark(this);
        // Index 0 puts the mark ahead of the title, though it joins the layout last.
        stack_->insertWidget(0, studioMark_, 0, Qt::AlignVCenter);
    }
    // A mark once made is kept and merely hidden, so a cell going from a Studio sound to another
    // one must pass here with false as well.
    if (studioMark_ != nullptr) {
        studioMark_->setVisible(madeInStudio);
    }
    if (title_->text() != title) {
        title_->setText(title);
    }
    if (detail_->text() != detail) {
        detail_->setText(detail);
    }
    // A hidden label takes no room in the layout, so an empty detail leaves the whole width to the
    // title.
    detail_->setVisible(!detail.isEmpty());
}

// The label is a child of the pill, so pill_ must stay declared before label_ in the class:
// members are initialised in that order. Hiding the pill hides the text with it.
NativeExplorerPillCell::NativeExplorerPillCell(QWidget* parent)
    : QWidget(parent)
    , pill_(new PillSurface(NativeSurface::PaletteRole::fixed, adaptiveHexColour("#F1F1F3", "#36363A"), 8,
                            false, false, this))
    , label_(new NativeLabel(QString(), pill_)) {
    label_->setFont(systemFont(11, QFont::Medium));
    label_->setTextColour(NativePalette::textPrimary());
    label_->setLineBreakMode(LineBreakMode::truncateTail);
    label_->setMaximumNumberOfLines(1);
    auto* inner = new QHBoxLayout(pill_);
    inner->setContentsMargins(8, 0, 8, 0);
    inner->addWidget(label_, 0, Qt::AlignVCenter);
    pill_->setFixedHeight(22);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 8, 0);
    layout->addWidget(pill_, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which keeps the pill at the left and no wider than its
    // text needs.
    layout->addStretch(1);
}

// Font and margins repeat those set in the constructor and must change with them. A text advance
// of 40.3 is rounded up to 41, and the margins add 36, giving 77 plus the two label insets;
// rounding down could cut the text short.
double NativeExplorerPillCell::widthShowingWhole(const QString& text) {
    // The cell's margins (12, 8), the pill's (8, 8) and the label's own insets around the text.
    const double textWidth = std::ceil(QFontMetricsF(systemFont(11, QFont::Medium)).horizontalAdvance(text));
    return textWidth + 2 * NativeLabel::kTextInset + 12 + 8 + 8 + 8;
}

void NativeExplorerPillCell::update(const QString& text, const std::optional<QString>& hexColour) {
    if (label_->text() != text) {
        label_->setText(text);
    }
    pill_->setVisible(!text.isEmpty());
    if (hexColour) {
        const TintColours tint = tintColoursForHex(hexColour->toStdString());
        pill_->setFillColour(tint.fill);
        label_->setTextColour(tint.text);
    } else {
        // Both colours are set in this branch too, or a reused cell would keep the tint of the row
        // it showed before.
        pill_->setFillColour(DynamicColour(QColor(Qt::transparent)));
        label_->setTextColour(NativePalette::textSecondary());
    }
    pill_->update();
    // Set even when the text is unchanged or empty; an empty text clears the tooltip left by the
    // former row.
    setToolTip(text);
}

NativeExplorerLabelCell::NativeExplorerLabelCell(QWidget* parent)
    : QWidget(parent)
    , label_(new NativeLabel(QString(), this)) {
    label_->setFont(systemFont(13));
    label_->setTextColour(NativePalette::textSecondary());
    label_->setLineBreakMode(LineBreakMode::truncateTail);
    label_->setMaximumNumberOfLines(1);
    // The text's width has no say in the layout, so a long text is truncated instead of pushing
    // the cell wider.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(label_, 1, Qt::AlignVCenter);
}

void NativeExplorerLabelCell::setText(const QString& text) {
    if (label_->text() != text) {
        label_->setText(text);
    }
    setToolTip(text);
}

QString NativeExplorerLabelCell::text() const {
    return label_->text();
}

// Changes font and alignment for good, as nothing in this class turns them back; it suits cells
// that show nothing but lengths. The text and the margins of 12 stay as they are.
void NativeExplorerLabelCell::setNumeric() {
    label_->setFont(systemFont(12));
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace zav
