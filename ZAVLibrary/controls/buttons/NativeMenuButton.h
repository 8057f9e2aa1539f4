#pragma once

#include "controls/buttons/NativeButton.h"
#include "controls/menus/NativeChoiceMenu.h"

#include <QImage>
#include <QMenu>

#include <functional>
#include <memory>
#include <vector>

// The application's pull-down button: a kit button with a title and a trailing chevron that opens a
// choice menu of its fixed choices when pressed, clicked with either mouse button or pressed through
// assistive technology, and reports the chosen index. It remembers whether it was last worked with the
// pointer or the keyboard and shows its focus ring only after keyboard use; menus it opens write that
// back when they close. Its own QMenu holds the same choices, for the context-menu key. Main thread
// only.
namespace zav {

class NativeMenuButton final : public NativeButton, public NativePopupAnchor {
    Q_OBJECT

public:
    using ChoiceHandler = std::function<void(int index)>;

    NativeMenuButton(const QString& title, std::vector<QString> choices, std::vector<QImage> choiceImages,
                     ChoiceHandler choiceHandler, QWidget* parent = nullptr);
    ~NativeMenuButton() override;

    NativeInputOrigin popupInputOrigin() const override { return popupInputOrigin_; }
    void setPopupInputOrigin(NativeInputOrigin origin) override;
    NativePopupPlacement popupPlacement() const { return popupPlacement_; }
    void setPopupPlacement(NativePopupPlacement placement) { popupPlacement_ = placement; }
    const std::vector<QString>& choices() const { return choices_; }
    const std::vector<QImage>& choiceImages() const { return choiceImages_; }
    const std::vector<QString>& choiceHelp() const { return choiceHelp_; }
    void setChoiceHelp(std::vector<QString> help) { choiceHelp_ = std::move(help); }

    // The kit's ring rule, and only while enabled after keyboard use.
    bool showsKeyboardFocus() const override;

    // Closes the open menus and, in a window and with choices, opens the choice menu of the choices.
    void openChoices();
    // An item of the button's own menu was chosen: its index (data) goes to the handler when valid.
    void choose(const QAction* item);
    // What an accessibility press does: keyboard origin and the choices, when enabled.
    bool accessibilityPress();

    QMenu& choicesMenu() { return *menu_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void deliverChoice(int index);

    NativeInputOrigin popupInputOrigin_ = NativeInputOrigin::keyboard;
    NativePopupPlacement popupPlacement_ = NativePopupPlacement::automatic;
    std::vector<QString> choices_;
    std::vector<QImage> choiceImages_;
    std::vector<QString> choiceHelp_;
    ChoiceHandler choiceHandler_;
    std::unique_ptr<QMenu> menu_;
};

} // namespace zav
