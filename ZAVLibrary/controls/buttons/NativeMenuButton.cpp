/*
 * Opens a fixed list of choices from a button and reports the chosen index. Button presses, right
 * clicks and accessibility presses meet in openChoices, while the button's own QMenu reports
 * through choose; both ways end in deliverChoice, which checks the index and calls the handler.
 * Event handlers record pointer or keyboard use before a menu opens, because openChoices passes
 * that origin on and the focus ring depends on it.
 */
#include "controls/buttons/NativeMenuButton.h"

#include "design/NativeIcons.h"
#include "platform/StoredCallback.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

namespace zav {
namespace {

// A menu button for assistive technology: a button that opens a menu when pressed.
class MenuButtonAccessible final : public QAccessibleWidget {
public:
    explicit MenuButtonAccessible(NativeMenuButton& button)
        : QAccessibleWidget(&button, QAccessible::ButtonMenu) {}

    QString text(QAccessible::Text kind) const override {
        // An accessible name set on the widget wins; the title is only the fallback.
        if (kind == QAccessible::Name && button().accessibleName().isEmpty())
            return button().title();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }

    void doAction(const QString& name) override {
        if (name == pressAction() || name == showMenuAction())
            button().accessibilityPress();
    }

private:
    NativeMenuButton& button() const { return *static_cast<NativeMenuButton*>(widget()); }
};

QAccessibleInterface* menuButtonAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("zav::NativeMenuButton"))
        return nullptr;
    auto* button = qobject_cast<NativeMenuButton*>(object);
    return button != nullptr ? new MenuButtonAccessible(*button) : nullptr;
}

} // namespace

NativeMenuButton::NativeMenuButton(const QString& title, std::vector<QString> choices,
                                   std::vector<QImage> choiceImages, ChoiceHandler choiceHandler,
                                   QWidget* parent)
    : NativeButton(title, symbolImage(QStringLiteral("chevron.down"), title), {}, parent)
    , choices_(std::move(choices))
    , choiceImages_(std::move(choiceImages))
    , choiceHandler_(std::move(choiceHandler))
    , menu_(std::make_unique<QMenu>()) {
    static const bool accessibleFormInstalled = [] {
        QAccessible::installFactory(&menuButtonAccessibleFactory);
        return true;
    }();
    (void)accessibleFormInstalled;
    setImagePosition(ButtonImagePosition::trailing);
    QPointer<NativeMenuButton> guarded(this);
    // The guard makes the callback do nothing once the button is gone.
    setHandler([guarded] {
        if (NativeMenuButton* button = guarded.data())
            button->openChoices();
    });
    for (std::size_t index = 0; index < choices_.size(); ++index) {
        QAction* item = menu_->addAction(choices_[index]);
        // The index travels as the action's data and choose reads it back, so equal titles stay
        // distinct.
        item->setData(static_cast<int>(index));
        // There may be fewer images than choices, and a null image means no icon.
        if (index < choiceImages_.size() && !choiceImages_[index].isNull())
            item->setIcon(QIcon(QPixmap::fromImage(choiceImages_[index])));
        connect(item, &QAction::triggered, this, [this, item] { choose(item); });
    }
    setContextMenu(menu_.get());
}

NativeMenuButton::~NativeMenuButton() = default;

void NativeMenuButton::setPopupInputOrigin(NativeInputOrigin origin) {
    popupInputOrigin_ = origin;
    update();
}

bool NativeMenuButton::showsKeyboardFocus() const {
    return isEnabled() && popupInputOrigin_ == NativeInputOrigin::keyboard &&
           NativeButton::showsKeyboardFocus();
}

void NativeMenuButton::openChoices() {
    NativeChoiceMenu::Options options;
    options.choices = choices_;
    // The button keeps no selection, so no index is given as the current one.
    options.selectedIndex = -1;
    options.images = choiceImages_;
    options.help = choiceHelp_;
    options.inputOrigin = popupInputOrigin_;
    options.placement = popupPlacement_;
    QPointer<NativeMenuButton> guarded(this);
    options.selection = [guarded](int index) {
        if (NativeMenuButton* button = guarded.data())
            button->deliverChoice(index);
    };
    NativeChoiceMenu::open(*this, std::move(options));
}

void NativeMenuButton::deliverChoice(int index) {
    // Both menus pass here: with three choices only 0 to 2 go on, and -1 or 3 is dropped without a
    // call.
    if (index < 0 || index >= static_cast<int>(choices_.size()))
        return;
    setLastInvokedControl(this);
    callStored(choiceHandler_, index);
}

void NativeMenuButton::choose(const QAction* item) {
    if (item == nullptr)
        return;
    bool valid = false;
    const int index = item->data().toInt(&valid);
    // Data that is no number converts to 0, which would pass for the first choice; the flag tells
    // the two apart.
    if (valid)
        deliverChoice(index);
}

bool NativeMenuButton::accessibilityPress() {
    // openChoices does not look at the enabled state itself, so this test keeps a disabled button
    // from opening.
    if (!isEnabled())
        return false;
    setPopupInputOrigin(NativeInputOrigin::keyboard);
    openChoices();
    return true;
}

void NativeMenuButton::focusInEvent(QFocusEvent* event) {
    // Focus gained by a click or from code keeps the earlier origin; only Tab and Backtab count as
    // keyboard use here.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        popupInputOrigin_ = NativeInputOrigin::keyboard;
    NativeButton::focusInEvent(event);
    update();
}

void NativeMenuButton::focusOutEvent(QFocusEvent* event) {
    NativeButton::focusOutEvent(event);
    update();
}

void NativeMenuButton::mousePressEvent(QMouseEvent* event) {
    // The origin is set before the base class runs, as a left click handled there may reach
    // openChoices, which reads it.
    setPopupInputOrigin(NativeInputOrigin::pointer);
    if (event->button() == Qt::RightButton) {
        // The choices, not a context menu.
        event->accept();
        openChoices();
        return;
    }
    NativeButton::mousePressEvent(event);
}

void NativeMenuButton::keyPressEvent(QKeyEvent* event) {
    // Set for each key and before the base class handles it, so a menu opened by the key gets the
    // keyboard origin.
    setPopupInputOrigin(NativeInputOrigin::keyboard);
    NativeButton::keyPressEvent(event);
}

void NativeMenuButton::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Mouse) {
        event->accept(); // the right press already opened the choices
        return;
    }
    // Other reasons, such as the context-menu key, go to the base class, which was given the QMenu
    // in the constructor.
    NativeButton::contextMenuEvent(event);
}

} // namespace zav
