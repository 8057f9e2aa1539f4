/*
 * Builds the how-to page's widgets by hand, mostly at fixed sizes, and resolves the colours it
 * paints itself inside the paint handlers. The feature row is the centre: it turns one catalog
 * feature into labels, keycaps, an icon and an optional button, in one of two layouts chosen by
 * the feature's group. Stacks place the text, while the icon and button are placed by hand through
 * an event filter, because the icon must follow the title's baseline. Widgets start in unique
 * pointers and are released into the widget tree, so the pointers kept as members do not own them.
 */
#include "pages/settings/NativeHelpViews.h"

#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace zav {
namespace {

// The static is built on first use and lives until the program ends, so the returned reference may
// be kept. It holds a function of the appearance rather than one colour, which gives dark and
// light their own fill.
const DynamicColour& helpKeycapFill() {
    static const DynamicColour fill([](const Appearance& appearance) {
        return appearance.dark ? QColor(0x36, 0x36, 0x3A) : QColor(0xF1, 0xF1, 0xF3);
    });
    return fill;
}

} // namespace

// ---- Label ----------------------------------------------------------------------------------------

std::unique_ptr<NativeHelpLabel> makeHelpLabel(const QString& text, TextStyle style, bool secondary) {
    auto label = std::make_unique<NativeHelpLabel>(text);
    label->setFont(fontForTextStyle(style));
    label->setTextColour(secondary ? NativePalette::textSecondary() : NativePalette::textPrimary());
    label->setLineBreakMode(LineBreakMode::wordWrap);
    label->setMaximumNumberOfLines(0);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

// ---- Symbol ----------------------------------------------------------------------------------------

NativeHelpSymbolView::NativeHelpSymbolView(const QString& symbol, QWidget* parent)
    : QWidget(parent)
    , symbol_(symbol)
    , image_(symbolImage(symbol)) {
    setFixedSize(16, 16);
    // Clicks and hovers pass through to whatever lies beneath, so the icon takes no input from its
    // row or header.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
}

void NativeHelpSymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawIcon(painter, QRectF(rect()), drawTintedImage(image_, NativePalette::textSecondary().resolve()));
}

// ---- Keycap ----------------------------------------------------------------------------------------

int NativeHelpKeycap::keycapWidth(const QString& text, const QFont& font) {
    // An advance of 30.2 rounds up to 31 and gives 43; a single letter of 7.3 gives 8 + 12 = 20,
    // so the minimum of 22 applies and the cap is square. Rounding up keeps the last glyph from
    // being cut.
    const qreal width = std::ceil(QFontMetricsF(font).horizontalAdvance(text));
    return std::max(22, static_cast<int>(width) + 12);
}

NativeHelpKeycap::NativeHelpKeycap(const QString& text, QWidget* parent)
    : QWidget(parent) {
    auto surface = std::make_unique<NativeSurface>(NativeSurface::PaletteRole::fixed, helpKeycapFill(), 6, false, false);
    surface->setBorderColour(NativePalette::separator());
    NativeSurface& cap = *surface.release();
    pinToEdges(cap, *this, 0);
    auto label = makeWrappingLabel(text, TextStyle::caption1, false);
    // The font must be set before the width and height are measured below, since both are taken
    // from the label's own font.
    label->setFont(systemFont(12, QFont::Medium));
    makeSingleLine(*label);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(0, 0, 0, 0);
    label_ = label.release();
    const int width = keycapWidth(text, label_->font());
    const int textHeight = label_->sizeHint().height();
    label_->setParent(&cap);
    // The text is centred by hand: a text height of 15 leaves (22 - 15) / 2 = 3 above and 4 below.
    // The label is inset by 4 on each side, so a cap 43 wide gives it 35 pixels for 31 of text.
    label_->setGeometry(4, (22 - textHeight) / 2, width - 8, textHeight);
    setFixedSize(width, 22);
    // The cap as a whole carries the accessible name, with a prefix that tells what the bare key
    // text means; the inner label's name is cleared.
    setAccessibleName(QStringLiteral("Shortcut: ") + text);
    label_->setAccessibleName(QString());
}

QSize NativeHelpKeycap::sizeHint() const {
    return {keycapWidth(label_->text(), label_->font()), 22};
}

// ---- Action button -----------------------------------------------------------------------------------

NativeHelpActionButton::NativeHelpActionButton(const QString& symbol, Handler handler, QWidget* parent)
    : NativeButton(QString(), symbol, std::move(handler), parent) {
    setFixedSize(32, 32);
}

// The match is exact and case-sensitive on the catalog's feature name, so a feature renamed there
// falls through to the arrow.
QString helpActionSymbol(const std::string& featureName) {
    if (featureName == "Preview") {
        return QStringLiteral("play.fill");
    }
    if (featureName == "Loop") {
        return QStringLiteral("repeat");
    }
    return QStringLiteral("arrow.up.right");
}

// ---- Feature row -------------------------------------------------------------------------------------

NativeHelpFeatureRow::NativeHelpFeatureRow(NativeHelpFeature feature, std::function<void(const QString&)> onAction,
                                           QWidget* parent)
    : QWidget(parent)
    , feature_(std::move(feature)) {
    // The parameter has been moved from by now, so everything below must read the member instead.
    const QString name = QString::fromStdString(feature_.name);
    auto description = makeHelpLabel(QString::fromStdString(feature_.how), TextStyle::body, true);
    descriptionLabel_ = description.get();
    setObjectName(QStringLiteral("helpFeature:") + name);

    // In this group the feature's name is itself the key to draw. The early return leaves the
    // icon, title, note and button null, so callers must check those pointers, and the feature's
    // shortcuts and note are not shown.
    if (feature_.group == "keys") {
        auto row = std::make_unique<NativeStackView>(Qt::Horizontal);
        row->setStackAlignment(StackAlignment::center);
        row->setSpacing(12);
        auto* box = new QWidget;
        // A column of fixed width starts every description at the same x however wide its key is.
        // It holds a cap with up to 72 pixels of text (72 + 12 = 84); a wider one would be clipped
        // by the box.
        box->setFixedWidth(84);
        auto* cap = new NativeHelpKeycap(name, box);
        keycaps_.push_back(cap);
        box->setMinimumHeight(cap->height());
        cap->move(0, 0);
        row->addArrangedView(*box);
        row->addArrangedView(*description.release());
        descriptionLabel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        row->setMinimumHeight(32);
        pinToEdges(*row.release(), *this, 0);
        return;
    }

    auto title = makeHelpLabel(name, TextStyle::headline, false);
    title->setFont(systemFont(13, QFont::DemiBold));
    title->setMaximumNumberOfLines(2);
    // The title is held to two lines, so the tooltip keeps a longer name readable.
    title->setToolTip(name);
    title_ = title.get();

    auto header = std::make_unique<NativeStackView>(Qt::Horizontal);
    header->setStackAlignment(StackAlignment::center);
    header->setSpacing(8);
    header->addArrangedView(*title.release());
    if (!feature_.shortcuts.empty()) {
        auto* caps = new NativeStackView(Qt::Horizontal);
        caps->setStackAlignment(StackAlignment::center);
        caps->setSpacing(4);
        for (const std::string& shortcut : feature_.shortcuts) {
            auto* cap = new NativeHelpKeycap(QString::fromStdString(shortcut));
            keycaps_.push_back(cap);
            caps->addArrangedView(*cap);
        }
        header->addArrangedView(*caps);
    }
    // The expanding spacer takes the leftover width, which keeps the title and keycaps together at
    // the leading side.
    auto* spacer = new NativeFlexibleGap;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->addArrangedView(*spacer);
    header->setMinimumHeight(24);

    auto column = std::make_unique<NativeStackView>(Qt::Vertical);
    column->setStackAlignment(StackAlignment::fill);
    column->setSpacing(4);
    column->addArrangedView(*header.release());
    column->addArrangedView(*description.release());
    if (!feature_.note.empty()) {
        auto note = makeHelpLabel(QString::fromStdString(feature_.note), TextStyle::caption1, true);
        note_ = note.get();
        column->addArrangedView(*note.release());
    }

    icon_ = new NativeHelpSymbolView(QString::fromStdString(feature_.symbol), this);
    if (feature_.actionable) {
        // The handler copies the callback and the name, because it runs long after the
        // constructor's arguments are gone.
        actionButton_ = new NativeHelpActionButton(helpActionSymbol(feature_.name), [onAction, name] {
            callStored(onAction, name);
        }, this);
        actionButton_->setHelp(QString::fromStdString(feature_.actionHelp));
        actionButton_->setAccessibleName(QString::fromStdString(feature_.actionHelp));
    }
    NativeStackView& text = *column.release();
    // The insets keep the text clear of the hand-placed views: 24 for the 16-pixel icon and a gap
    // of 8, 40 for the 32-pixel button and the same gap.
    pinToEdgesWithInsets(text, *this, 0, 24, 0, actionButton_ != nullptr ? 40 : 0);
    setMinimumHeight(actionButton_ != nullptr ? 32 : 24);
    // The icon sits on the title's first line, the button in the top trailing corner.
    const auto place = [this] {
        // The title sits inside nested stacks, so its position is mapped to the row first. The
        // icon's middle then goes to half a capital's height above the baseline: baseline 14 and
        // cap height 9 give 14 - 4.5 - 8 = 1.5, rounded to y = 2.
        const qreal baseline = title_->mapTo(this, QPoint(0, 0)).y() + title_->firstBaselineOffset();
        const qreal capHeight = QFontMetricsF(title_->font()).capHeight();
        icon_->move(0, static_cast<int>(std::round(baseline - capHeight / 2 - 8)));
        if (actionButton_ != nullptr) {
            actionButton_->move(width() - 32, 0);
        }
    };
    struct Placer final : QObject {
        std::function<void()> place;
        bool eventFilter(QObject*, QEvent* event) override {
            // The row's width moves the button and the title's position moves the icon, so both
            // are watched, with the text column between them. The icon and button are not watched,
            // so moving them here cannot call this again. Returning false lets each event continue
            // to its widget.
            if (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
                event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
                place();
            }
            return false;
        }
    };
    auto* placer = new Placer;
    // As a child of the row, the filter is deleted with it and does not outlive the row pointer
    // its function holds.
    placer->setParent(this);
    placer->place = place;
    installEventFilter(placer);
    title_->installEventFilter(placer);
    text.installEventFilter(placer);
}

// ---- Separator ---------------------------------------------------------------------------------------

NativeHelpSeparator::NativeHelpSeparator(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NativeHelpSeparator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), withAlpha(NativePalette::separator().resolve(), 0.6));
}

// ---- Metadata ----------------------------------------------------------------------------------------

NativeHelpMetadata::NativeHelpMetadata(NativeLabel& label, std::optional<qreal> fixedWidth, QWidget* parent)
    : QWidget(parent)
    , label_(&label)
    , fixedWidth_(fixedWidth) {
    label.setContentsMargins(0, 0, 0, 0);
    pinToEdges(label, *this, 0);
    if (fixedWidth_) {
        // Only the height is fixed when no width is given; the width then comes from the size
        // hint.
        setFixedWidth(static_cast<int>(std::ceil(*fixedWidth_)));
    }
    setFixedHeight(18);
}

QSize NativeHelpMetadata::sizeHint() const {
    if (fixedWidth_) {
        return {static_cast<int>(std::ceil(*fixedWidth_)), 18};
    }
    // Measured from the label's present text at each call, so the hint follows a changed text.
    const qreal text = std::ceil(QFontMetricsF(label_->font()).horizontalAdvance(label_->text()));
    return {static_cast<int>(text), 18};
}

} // namespace zav
