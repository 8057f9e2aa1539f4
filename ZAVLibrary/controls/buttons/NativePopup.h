#pragma once

#include "controls/events/NativeInputOrigin.h"
#include "controls/menus/NativeChoiceMenu.h"
#include "design/NativeSurface.h"

#include <QAbstractButton>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The application's pop-up button: a list of titled items, one of them selected, drawn as a rounded
// field with the selected title and a chevron. A click, the opening keys or an accessibility press
// open the application's own choice menu under it; choosing a row there selects that item and runs the
// handler. A typed letter selects the first item whose title begins with it. Inside a control cluster it
// is drawn `embedded`, without fill and border. It draws its own keyboard focus ring, only after
// keyboard use and never while its menu is open. Main thread only.
namespace zav {

// The intrinsic size of a pop-up: the widest title, rounded up, plus 48, at least 100 (100 without
// titles); `rowHeight` or 32 high.
QSizeF popupIntrinsicSize(const std::vector<qreal>& titleWidths, std::optional<qreal> rowHeight);

// Where a pop-up of `size` draws: its outline (radius 10, inset 0.5), the title's rectangle for a title
// line `titleHeight` high, and the chevron's 16 × 16 square.
struct PopupDrawing {
    QPainterPath outline;
    QRectF title;
    QRectF chevron;
};
PopupDrawing popupDrawing(const QSizeF& size, qreal titleHeight);

class NativePopup final : public QAbstractButton, public NativePopupAnchor, public RoundedElement {
    Q_OBJECT

public:
    using Handler = std::function<void(NativePopup&)>;

    explicit NativePopup(QWidget* parent = nullptr);
    ~NativePopup() override;

    // The items: titles (duplicates allowed), each enabled unless said otherwise; adding to an empty
    // pop-up selects the first item.
    void addItems(const QStringList& titles);
    void addItem(const QString& title) { addItems({title}); }
    void removeAllItems();
    int count() const { return static_cast<int>(titles_.size()); }
    const std::vector<QString>& itemTitles() const { return titles_; }
    void setItemEnabled(int index, bool enabled);
    bool isItemEnabled(int index) const;
    // The selected item, −1 when none; selecting an index out of range selects none. Sends nothing.
    int indexOfSelectedItem() const { return selected_; }
    QString titleOfSelectedItem() const;
    void selectItem(int index);

    bool compact() const { return compact_; }
    void setCompact(bool on);
    bool embedded() const { return embedded_; }
    void setEmbedded(bool on);
    std::optional<qreal> rowHeight() const { return rowHeight_; }
    void setRowHeight(std::optional<qreal> height);
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    NativeInputOrigin popupInputOrigin() const override { return popupInputOrigin_; }
    void setPopupInputOrigin(NativeInputOrigin origin) override;

    // The action: runs the handler (after noting the pop-up as the last invoked control).
    void invoke();
    // Opens the choice menu of the items, as pointer or keyboard use; nothing when disabled, and no
    // menu without a window or items (the open menus are closed all the same).
    void openChoices(NativeInputOrigin origin);
    // The choice menu's completion: selects `index`, then runs the action.
    void choose(int index);
    // What an accessibility press does: the choices with the keyboard origin; false when disabled.
    bool accessibilityPerformPress();

    bool showsKeyboardFocus() const;

    QSizeF intrinsicSize() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Radius 10 unless embedded (a concentric surface then looks through it).
    std::optional<qreal> roundedElementRadius() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    std::vector<QString> titles_;
    std::vector<bool> enabled_;
    int selected_ = -1;
    bool compact_ = false;
    bool embedded_ = false;
    Handler handler_;
    NativeInputOrigin popupInputOrigin_ = NativeInputOrigin::keyboard;
    std::optional<qreal> rowHeight_;
};

} // namespace zav
