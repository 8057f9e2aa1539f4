#pragma once

#include "controls/events/NativeInputOrigin.h"
#include "controls/menus/DropdownGeometry.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QEvent;
class QKeyEvent;
class QObject;
class QWidget;

// The application's own pop-up list: a single-level menu of titles drawn in a dropdown over the
// anchor's window, one of them chosen. It shows a checkmark on the current choice, optional images
// and help lines, disabled rows, a keyboard focus that follows the arrows and type-to-select, and it
// closes when the user clicks elsewhere, leaves the application, or the window moves, resizes or
// closes. At most one is open in the process (`current`); opening one closes an open command menu too.
// Main thread only.
namespace zav {

class NativeChoiceRow;
class NativeContentScrollView;
class NativeDropdownSurface;
class NativeMenuMonitor;

// Where a choice menu opens: below the anchor when there is room, else above; or above the anchor
// when there is room (controls at the bottom of a window).
enum class NativePopupPlacement { automatic, aboveInsideWindow };

// Controls that open a choice menu. A closing menu writes back how it was driven, so the control draws
// its keyboard focus ring only after keyboard use.
class NativePopupAnchor {
public:
    virtual ~NativePopupAnchor() = default;
    virtual NativeInputOrigin popupInputOrigin() const = 0;
    virtual void setPopupInputOrigin(NativeInputOrigin origin) = 0;
};

// What every closing menu does for its anchor (none: nothing): the anchor no longer shows its menu open;
// with `restoreFocus` a `NativePopupAnchor` learns `origin`, the anchor's window is activated while the
// application is active, and the anchor takes the keyboard focus.
void releaseMenuAnchor(QWidget* anchor, bool restoreFocus, NativeInputOrigin origin);

class NativeChoiceMenu final : public std::enable_shared_from_this<NativeChoiceMenu> {
public:
    struct Options {
        std::vector<QString> choices;
        int selectedIndex = -1;     // the checked row; out of range: none
        std::vector<bool> enabled;  // rows without an entry are enabled
        std::vector<QImage> images; // rows without an entry have none
        std::vector<QString> help;  // rows without an entry use their title
        NativeInputOrigin inputOrigin = NativeInputOrigin::pointer;
        NativePopupPlacement placement = NativePopupPlacement::automatic;
        std::function<void(int index)> selection;
    };

    // The opening steps every opener follows: closes the open choice and command menus (focus
    // restored), then, for an anchor in a window and at least one choice, builds the menu, makes it
    // `current`, reveals it with its focused row as first responder and scrolls that row into view.
    // None when nothing opened.
    static std::shared_ptr<NativeChoiceMenu> open(QWidget& anchor, Options options);

    // Builds an open menu without revealing it: its dropdown is already in the window, its monitor and
    // observers run. The anchor must be in a window. `open` is the usual way in.
    static std::shared_ptr<NativeChoiceMenu> make(QWidget& anchor, Options options);

    static NativeChoiceMenu* current();
    // Closes the open choice menu, if any.
    static void dismissCurrent(bool restoreFocus);

    ~NativeChoiceMenu();
    NativeChoiceMenu(const NativeChoiceMenu&) = delete;
    NativeChoiceMenu& operator=(const NativeChoiceMenu&) = delete;

    // Closes the menu once: stops the monitor and observers, dismisses the dropdown with the exit
    // motion and, with `restoreFocus`, hands the anchor back its focus and the menu's input origin.
    void dismiss(bool restoreFocus);

    // The steps of the key table and the pointer; each does nothing once the menu is dismissed or for
    // an index that is not an enabled row.
    void choose(int index, NativeInputOrigin origin);
    void focus(int index, NativeInputOrigin origin);
    void moveFocus(int delta);
    bool handleKey(QKeyEvent& event, const QWidget* target);
    bool handleEvent(QObject* watched, QEvent* event);

    bool isDismissed() const { return dismissed_; }
    NativeDropdownSurface* panel() const;
    QWidget* anchor() const;
    NativeContentScrollView* scroll() const;
    NativeChoiceRow* row(int index) const;
    int rowCount() const { return static_cast<int>(rows_.size()); }
    int focused() const { return focused_; }
    NativeInputOrigin inputOrigin() const { return inputOrigin_; }
    const QString& typePrefix() const { return typePrefix_.prefix(); }
    // The anchor's accessible label, else "Choices": the dropdown's and the document's label.
    const QString& label() const { return label_; }

private:
    explicit NativeChoiceMenu(QWidget& anchor, Options&& options);
    void build(Options&& options);
    std::vector<bool> enabledRows() const;
    void scrollFocusedIntoView();

    bool dismissed_ = false;
    QPointer<NativeDropdownSurface> panel_;
    QPointer<QWidget> anchor_;
    QPointer<NativeContentScrollView> scroll_;
    std::vector<QPointer<NativeChoiceRow>> rows_;
    std::vector<QString> titles_;
    int focused_ = 0;
    NativeInputOrigin inputOrigin_ = NativeInputOrigin::pointer;
    QPointer<NativeMenuMonitor> monitor_;
    TypeSelectPrefix typePrefix_;
    std::function<void(int)> selection_;
    QString label_;
};

} // namespace zav
