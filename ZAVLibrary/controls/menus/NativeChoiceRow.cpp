#include "controls/menus/NativeChoiceRow.h"

#include "controls/menus/DropdownGeometry.h"
#include "controls/tables/NativeInteractionFeedback.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"

#include <QAccessible>

#include <QAccessibleWidget>
#include <QCursor>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWindow>
#include <algorithm>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

// What assistive technology sees of a row: a menu item named by its title, "Selected" as its value,
// pressed like a menu item.
class ChoiceRowAccessible final : public QAccessibleWidget {
public:
    explicit ChoiceRowAccessible(NativeChoiceRow& row)
        : QAccessibleWidget(&row, QAccessible::MenuItem) {}

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name:
            return row().accessibleName().isEmpty() ? row().title() : row().accessibleName();
        case QAccessible::Value:
            return row().accessibleValue();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = row().isSelected();
        state.checked = row().isSelected();
        state.focused = row().isFocused();
        state.hasPopup = row().hasSubmenu();
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& name) override {
        if (name == pressAction())
            row().accessibilityPress();
    }

private:
    NativeChoiceRow& row() const { return *static_cast<NativeChoiceRow*>(widget()); }
};

class ChoiceDocumentAccessible final : public QAccessibleWidget {
public:
    explicit ChoiceDocumentAccessible(QWidget& document)
        : QAccessibleWidget(&document, QAccessible::PopupMenu) {}
};

QAccessibleInterface* choiceRowAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("zav::NativeChoiceRow")) {
        if (auto* row = qobject_cast<NativeChoiceRow*>(object))
            return new ChoiceRowAccessible(*row);
    }
    if (className == QLatin1String("QWidget") && object->property("zavChoiceDocument").toBool())
        return new ChoiceDocumentAccessible(*static_cast<QWidget*>(object));
    return nullptr;
}

void installAccessibleForms() {
    static const bool installed = [] {
        QAccessible::installFactory(&choiceRowAccessibleFactory);
        return true;
    }();
    (void)installed;
}

QImage tinted(const QImage& image, const QColor& colour) {
    return drawTintedImage(image, QColor(colour.red(), colour.green(), colour.blue()));
}

} // namespace

NativeChoiceRowForeground::NativeChoiceRowForeground(NativeChoiceRow& row)
    : QWidget(&row) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void NativeChoiceRowForeground::paintEvent(QPaintEvent*) {
    if (auto* row = qobject_cast<NativeChoiceRow*>(parentWidget())) {
        QPainter painter(this);
        row->drawForeground(painter);
    }
}

NativeChoiceRow::NativeChoiceRow(QWidget* parent)
    : QAbstractButton(parent) {
    installAccessibleForms();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    feedback_ = new NativeInteractionFeedback(this); // below the foreground
    foreground_ = new NativeChoiceRowForeground(*this);
    connect(this, &QAbstractButton::clicked, this, [this] { chooseIfAllowed(); });
    updateFeedback(false);
}

NativeChoiceRow::~NativeChoiceRow() = default;

void NativeChoiceRow::setFocused(bool focused) {
    if (focused == focused_)
        return;
    focused_ = focused;
    updateFeedback(true);
}

void NativeChoiceRow::setInputOrigin(NativeInputOrigin origin) {
    if (origin == inputOrigin_)
        return;
    inputOrigin_ = origin;
    updateFeedback(true);
}

void NativeChoiceRow::setSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    updateFeedback(false);
    foreground_->update();
}

void NativeChoiceRow::setHasSubmenu(bool hasSubmenu) {
    hasSubmenu_ = hasSubmenu;
    foreground_->update();
}

void NativeChoiceRow::setDestructive(bool destructive) {
    destructive_ = destructive;
    foreground_->update();
}

void NativeChoiceRow::setTitle(const QString& title) {
    setText(title);
    foreground_->update();
}

void NativeChoiceRow::setKeyText(const QString& keys) {
    keyText_ = keys;
    foreground_->update();
}

void NativeChoiceRow::setImage(std::optional<QImage> image) {
    if (image && image->isNull())
        image.reset();
    image_ = std::move(image);
    foreground_->update();
}

void NativeChoiceRow::setImageKeepsColours(bool keeps) {
    imageKeepsColours_ = keeps;
    foreground_->update();
}

void NativeChoiceRow::setHelp(const QString& help) {
    setToolTip(help);
    setAccessibleDescription(help);
}

void NativeChoiceRow::updateFeedback(bool animated) {
    NativeInteractionState state;
    state.isEnabled = isEnabled();
    state.isHovered = focused_ && inputOrigin_ == NativeInputOrigin::pointer;
    state.isSelected = selected_;
    state.hasKeyboardFocus = focused_ && inputOrigin_ == NativeInputOrigin::keyboard;
    feedback_->apply(state, animated);
}

bool NativeChoiceRow::windowIgnoresPointer() const {
    const QWidget* top = window();
    if (top->testAttribute(Qt::WA_TransparentForMouseEvents) ||
        top->windowFlags().testFlag(Qt::WindowTransparentForInput))
        return true;
    const QWindow* handle = top->windowHandle();
    return handle != nullptr && handle->flags().testFlag(Qt::WindowTransparentForInput);
}

bool NativeChoiceRow::chooseIfAllowed() {
    if (!isEnabled() || !acceptsSelection_ || windowIgnoresPointer() || !choose_)
        return false;
    // The closure may close the menu and so end this row: it runs from a copy.
    const std::function<void()> choose = choose_;
    choose();
    return true;
}

bool NativeChoiceRow::accessibilityPress() {
    if (!isEnabled() || !acceptsSelection_ || windowIgnoresPointer())
        return false;
    setInputOrigin(NativeInputOrigin::keyboard);
    chooseIfAllowed();
    return true;
}

void NativeChoiceRow::pointerEntered(QPoint pointer) {
    if (!isEnabled())
        return;
    if (pointerAtShow_ && *pointerAtShow_ == pointer)
        return;
    pointerAtShow_.reset();
    setInputOrigin(NativeInputOrigin::pointer);
    if (focus_) {
        const std::function<void()> focus = focus_;
        focus();
    }
}

bool NativeChoiceRow::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Rows act on mouse down, disabled ones included as far as the input origin goes; the
        // inherited press tracking never runs.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            event->accept();
            setInputOrigin(NativeInputOrigin::pointer);
            chooseIfAllowed();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            event->accept();
            return true;
        }
        break;
    case QEvent::Enter:
        pointerEntered(static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
        break;
    default:
        if (event->type() == NativePalette::appearanceChangeEvent()) {
            updateFeedback(false);
            foreground_->update();
            update();
        }
        break;
    }
    return QAbstractButton::event(event);
}

void NativeChoiceRow::paintEvent(QPaintEvent*) {
    // The look comes from the feedback and foreground views.
}

void NativeChoiceRow::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    feedback_->setGeometry(rect());
    foreground_->setGeometry(rect());
}

void NativeChoiceRow::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    pointerAtShow_ = QCursor::pos();
}

void NativeChoiceRow::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        updateFeedback(false);
        foreground_->update();
    }
}

bool NativeChoiceRow::showsWholeTitle() const {
    const QFontMetricsF metrics(systemFont(13, selected_ ? QFont::DemiBold : QFont::Medium));
    const ChoiceRowLayout layout = choiceRowLayout(width(), height(), image_.has_value(), selected_, hasSubmenu_,
                                                   metrics.height());
    qreal room = layout.title.width();
    if (!keyText_.isEmpty()) {
        room -= QFontMetricsF(systemFont(13)).horizontalAdvance(keyText_) + 16;
    }
    return metrics.horizontalAdvance(title().simplified()) <= room;
}

void NativeChoiceRow::drawForeground(QPainter& painter) {
    const qreal width = this->width();
    const qreal height = this->height();
    const qreal alpha = isEnabled() ? 1.0 : 0.5;
    const Appearance appearance = NativePalette::currentAppearance();
    const QColor text =
        (destructive_ ? NativePalette::titleText() : NativePalette::textPrimary()).resolve(appearance);
    const QColor icon =
        (destructive_ ? NativePalette::warning() : NativePalette::textPrimary()).resolve(appearance);
    const QFont font = systemFont(13, selected_ ? QFont::DemiBold : QFont::Medium);
    const QFontMetricsF metrics(font);
    const ChoiceRowLayout layout =
        choiceRowLayout(width, height, image_.has_value(), selected_, hasSubmenu_, metrics.height());

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(alpha);
    const auto drawSymbol = [&painter](const QString& name, const QColor& colour, const QRectF& square) {
        painter.drawImage(square, tinted(symbolImage(name), colour));
    };
    if (layout.leadingImage)
        painter.drawImage(*layout.leadingImage, imageKeepsColours_ ? *image_ : tinted(*image_, icon));
    if (layout.leadingCheckmark)
        drawSymbol(QStringLiteral("checkmark"), text, *layout.leadingCheckmark);
    if (layout.chevron)
        drawSymbol(QStringLiteral("chevron.right"), text, *layout.chevron);
    if (layout.trailingCheckmark)
        drawSymbol(QStringLiteral("checkmark"), text, *layout.trailingCheckmark);

    QRectF titleRect = layout.title;
    if (!keyText_.isEmpty()) {
        // The key at the trailing edge in the secondary colour; the title gives way to it.
        const QFont keyFont = systemFont(13);
        const qreal keyWidth = QFontMetricsF(keyFont).horizontalAdvance(keyText_);
        const QRectF keyRect(titleRect.right() - keyWidth, titleRect.top(), keyWidth, titleRect.height());
        titleRect.setRight(std::max(titleRect.left(), keyRect.left() - 16));
        painter.setFont(keyFont);
        painter.setPen(NativePalette::textSecondary().resolve(appearance));
        painter.drawText(keyRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, keyText_);
    }
    const QString line = title().simplified();
    const QString shown = metrics.elidedText(line, Qt::ElideRight, titleRect.width());
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

NativeChoiceDocument::NativeChoiceDocument(QWidget* parent)
    : QWidget(parent) {
    installAccessibleForms();
    setProperty("zavChoiceDocument", true);
    setAttribute(Qt::WA_NoSystemBackground);
}

void NativeChoiceDocument::setContentHeight(int height) {
    contentHeight_ = std::max(height, 0);
    updateGeometry();
}

namespace {
const char* const kTrailingMargin = "zavTrailingMargin";
} // namespace

void NativeChoiceDocument::place(QWidget& view, int left, int top, int height, int trailing) {
    view.setParent(this);
    view.setProperty(kTrailingMargin, trailing);
    view.setGeometry(left, top, std::max(width() - left - trailing, 0), height);
}

void NativeChoiceDocument::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant trailing = child->property(kTrailingMargin);
        if (trailing.isValid())
            child->resize(std::max(width() - child->x() - trailing.toInt(), 0), child->height());
    }
}

NativeCommandDivider::NativeCommandDivider(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void NativeCommandDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor colour = withAlpha(NativePalette::separator().resolve(), 0.75);
    // On a whole pixel row, so the line stays one crisp pixel at 1×.
    const qreal middle = std::floor(height() / 2.0) + 0.5;
    painter.setPen(QPen(colour, 1));
    painter.drawLine(QPointF(0, middle), QPointF(width(), middle));
}

} // namespace zav
