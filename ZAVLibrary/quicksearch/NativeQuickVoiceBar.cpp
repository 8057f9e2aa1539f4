/*
 * Lays out four setting tiles and two buttons in a row, and fills the menus that go with them.
 * State comes in through `apply`, which hands each tile its texts and rewrites the Generate
 * button. Clicks go out through stored callbacks: a tile's `press` passes its index to the bar,
 * which passes it on to `onTileClicked`. A press changes nothing in the tile itself; its texts and
 * active border change only through `show`. Screen readers take the same `press` path, through an
 * accessible object whose factory is installed when a tile is constructed.
 */
#include "quicksearch/NativeQuickVoiceBar.h"

#include "controls/buttons/NativeButton.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zav {

namespace {

// The insets leave 54 - 8 - 8 = 38 of height for both text lines and the tile's width less 22 for
// the value, so a tile 120 wide has 98.
constexpr qreal kTileHeight = 54;
constexpr qreal kInsetTop = 8;
constexpr qreal kInsetLeft = 12;
constexpr qreal kInsetBottom = 8;
constexpr qreal kInsetRight = 10;
constexpr qreal kChevron = 10;

QFont captionFont() {
    return systemFont(12);
}

QFont valueFont() {
    return systemFont(14, QFont::Medium);
}

// Holds no copy of the texts: each query reads the tile as it is, so nothing here needs updating
// after `show`.
class VoiceTileAccessible final : public QAccessibleWidget {
public:
    explicit VoiceTileAccessible(NativeVoiceTile& tile)
        : QAccessibleWidget(&tile, QAccessible::ButtonMenu) {}

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name:
            return tile().caption();
        case QAccessible::Value:
            return tile().value();
        case QAccessible::Help:
        case QAccessible::Description:
            return tile().accessibleDescription();
        default:
            return QAccessibleWidget::text(kind);
        }
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            tile().press();
        }
    }

private:
    // The cast holds because the constructor accepts nothing but a `NativeVoiceTile`.
    NativeVoiceTile& tile() const { return *static_cast<NativeVoiceTile*>(widget()); }
};

// Qt asks with the class name from the meta-object, which includes the namespace, so the string
// must follow a rename. Null for other classes lets Qt go on to its other factories.
QAccessibleInterface* voiceTileAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("zav::NativeVoiceTile")) {
        if (auto* tile = qobject_cast<NativeVoiceTile*>(object)) {
            return new VoiceTileAccessible(*tile);
        }
    }
    return nullptr;
}

void installAccessibleTiles() {
    // The initialiser of the local static runs once per process, however many tiles are built.
    static const bool installed = [] {
        QAccessible::installFactory(&voiceTileAccessibleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

NativeVoiceTile::NativeVoiceTile(int index, QWidget* parent)
    : QWidget(parent)
    , index_(index) {
    installAccessibleTiles();
    setFixedHeight(static_cast<int>(kTileHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Sets content only and leaves visibility alone, unlike the inherited `show()`. The object name is
// built from the caption, so a lookup by name has to use the current caption.
void NativeVoiceTile::show(const QString& caption, const QString& value, bool active) {
    caption_ = caption;
    value_ = value;
    active_ = active;
    setObjectName(QStringLiteral("quickVoiceTile") + caption);
    setAccessibleName(caption);
    setAccessibleDescription(
        active ? QStringLiteral("Arrow keys change this setting; click to choose from a menu.")
               : QStringLiteral("Click to choose from a menu; Tab selects this setting in "
                                "Quick Voice."));
    update();
}

void NativeVoiceTile::press() {
    callStored(onClick, index_);
}

NativeVoiceTile::Places NativeVoiceTile::places() const {
    const QRectF content(kInsetLeft, kInsetTop, width() - kInsetLeft - kInsetRight,
                         height() - kInsetTop - kInsetBottom);
    const qreal captionHeight = QFontMetricsF(captionFont()).height();
    const qreal valueHeight = QFontMetricsF(valueFont()).height();
    // The caption row (caption, space, chevron) is 22 narrower than the column; the value is under it.
    const qreal rowWidth = std::max<qreal>(0, content.width() - 22);
    // Centres the two lines and the gap of 2 as one block. With line heights of 15 and 17 the
    // block is 34 high, so it starts at 8 + (38 - 34) / 2 = 10.
    const qreal top = content.top() + (content.height() - captionHeight - 2 - valueHeight) / 2;
    Places geometry;
    // In a tile 120 wide the row is 76 wide: the chevron spans 78 to 88 and the caption 12 to 74,
    // which keeps 4 between them. The lower bounds of 0 keep a very narrow tile from getting
    // negative widths.
    geometry.chevron = QRectF(content.left() + rowWidth - kChevron, top + (captionHeight - kChevron) / 2,
                              kChevron, kChevron);
    geometry.caption =
        QRectF(content.left(), top, std::max<qreal>(0, rowWidth - kChevron - 4), captionHeight);
    geometry.value = QRectF(content.left(), top + captionHeight + 2, content.width(), valueHeight);
    return geometry;
}

QSize NativeVoiceTile::sizeHint() const {
    return {120, static_cast<int>(kTileHeight)};
}

QSize NativeVoiceTile::minimumSizeHint() const {
    return {60, static_cast<int>(kTileHeight)};
}

void NativeVoiceTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QPainterPath surface;
    // The half-pixel inset puts the middle of the 1-wide border on pixel centres, so the line
    // stays sharp and inside the widget.
    surface.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(surface, NativePalette::controlFill().resolve());
    if (active_) {
        painter.setPen(QPen(NativePalette::accent().resolve(), 1));
        painter.drawPath(surface);
    }
    const Places places = this->places();
    const QColor secondary = NativePalette::textSecondary().resolve();
    painter.setFont(captionFont());
    painter.setPen(secondary);
    painter.drawText(
        places.caption, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(captionFont()).elidedText(caption_, Qt::ElideRight, places.caption.width()));
    painter.setFont(valueFont());
    painter.setPen(NativePalette::textPrimary().resolve());
    painter.drawText(places.value, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(valueFont()).elidedText(value_, Qt::ElideRight, places.value.width()));
    // The tint is rebuilt from red, green and blue alone, which makes it opaque whatever alpha the
    // secondary colour has.
    const QImage chevron = drawTintedImage(
        iconImage(symbolImage(QStringLiteral("chevron.down")), places.chevron.size(), devicePixelRatioF()),
        QColor(secondary.red(), secondary.green(), secondary.blue()));
    drawIcon(painter, places.chevron, chevron);
}

// Acts when the button goes down, not on release. Other buttons go to `QWidget`, which ignores
// them so that the parent can have them.
void NativeVoiceTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        press();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

NativeQuickVoiceBar::NativeQuickVoiceBar(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("quickVoiceBar"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    for (int i = 0; i < 4; ++i) {
        auto* tile = new NativeVoiceTile(i, this);
        // `onTileClicked` is read at the moment of the click, so the owner may set or replace it
        // after construction.
        tile->onClick = [this](int index) {
            callStored(onTileClicked, index);
        };
        tiles_[static_cast<std::size_t>(i)] = tile;
        // Stretch 1 here against 0 for the buttons gives the tiles all the spare width in equal
        // shares. The bar's 76 less the margins of 20 leaves 56, enough for a tile's 54.
        row->addWidget(tile, 1, Qt::AlignVCenter);
    }
    presets_ = new NativeButton(
        QStringLiteral("Presets"), QStringLiteral("line.3.horizontal.decrease.circle"),
        [this] {
            callStored(onPresets);
        },
        this);
    presets_->setObjectName(QStringLiteral("quickVoicePresets"));
    presets_->setToolTip(QStringLiteral("Presets"));
    presets_->setAccessibleName(QStringLiteral("Voice presets"));
    presets_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(presets_, 0, Qt::AlignVCenter);
    generate_ = new NativeButton(
        QStringLiteral("Generate"), std::nullopt,
        [this] {
            callStored(onGenerate);
        },
        this);
    generate_->setTreatment(ButtonTreatment::brand);
    generate_->setObjectName(QStringLiteral("quickVoiceGenerate"));
    generate_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(generate_, 0, Qt::AlignVCenter);
    // An explicit hide outlasts the parent being shown, so the bar stays out of sight until it is
    // shown itself.
    hide();
}

// Tiles are matched by position, so the order of `state.tiles` decides which index a click
// reports. The Generate tooltip is also set as its description, which gives screen readers the
// same explanation.
void NativeQuickVoiceBar::apply(const VoiceBarState& state) {
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const VoiceTileState& tile = state.tiles[i];
        tiles_[i]->show(QString::fromStdString(tile.caption), QString::fromStdString(tile.value),
                        tile.active);
    }
    generate_->setTitle(QString::fromStdString(state.generateTitle));
    generate_->setEnabled(state.generateEnabled);
    generate_->setToolTip(QString::fromStdString(state.generateToolTip));
    generate_->setAccessibleDescription(QString::fromStdString(state.generateToolTip));
}

QPoint NativeQuickVoiceBar::presetsMenuOrigin() const {
    return {0, presets_->height() + 4};
}

// Appends to whatever `menu` already holds, so filling the same menu twice would repeat the items.
// Submenus are filled by recursion, to any depth.
void NativeQuickVoiceBar::fillMenu(QMenu& menu, const std::vector<VoiceMenuItem>& items,
                                   const std::function<void(const VoiceMenuItem&)>& choose) {
    for (const VoiceMenuItem& item : items) {
        const QString title = QString::fromStdString(item.title);
        if (!item.submenu.empty()) {
            QMenu* submenu = menu.addMenu(title);
            // An item with a submenu only opens it: its own choice and check mark are not used,
            // and `mixed` is read for such items alone.
            submenu->menuAction()->setProperty("zavMixed", item.mixed);
            fillMenu(*submenu, item.submenu, choose);
            continue;
        }
        QAction* action = menu.addAction(title);
        // Only a checked item is made checkable, so the others show no empty check box.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        // An item without a choice stays visible but cannot be triggered, so `choose` is not
        // called for it.
        action->setEnabled(item.choice.has_value());
        // Both captures are copies, because the caller's `items` and `choose` may be gone by the
        // time the person picks something.
        QObject::connect(action, &QAction::triggered, &menu, [choose, item] { choose(item); });
    }
}

} // namespace zav
