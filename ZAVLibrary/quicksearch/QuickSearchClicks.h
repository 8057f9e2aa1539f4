#pragma once

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

// The mouse presses that close the quick search panel: presses in other programs and presses in this
// application's other windows. A monitor reports every press while installed; what a press means is
// the plain rule `clickCloseReason`. Main thread only.
namespace zav {

class X11RawPresses;

enum class ClickSource {
    otherProgram, // a press in a window of another program, or on the desktop
    otherWindow,  // a press in another window of this application
    panelWindow,  // a press in the panel's own window
};

struct ClickPress {
    ClickSource source = ClickSource::otherProgram;
    QPoint position; // on the desktop, in Qt's pixels
};

// The close reason for a press: none while the panel is hidden or sounds are dragged out of it, for a
// press in the panel's own window (its margin closes through the halo) and for one over the card.
std::optional<std::string> clickCloseReason(ClickSource source, bool panelShown, bool dragging,
                                            bool overContent);

class QuickSearchClickMonitor {
public:
    using Handler = std::function<void(const ClickPress&)>;
    virtual ~QuickSearchClickMonitor() = default;
    // Starts reporting presses to `handler`; a second install only replaces the handler.
    virtual void install(Handler handler) = 0;
    virtual void remove() = 0;
    virtual bool isInstalled() const = 0;
};

// The monitors of this desktop: an application event filter for presses in this application's windows
// and, under X11, the server's raw button presses for every other program (XInput2 on the root window).
// Under Wayland and on the offscreen platform only this application's presses are seen.
class NativeQuickSearchClicks final : public QObject, public QuickSearchClickMonitor {
    Q_OBJECT

public:
    explicit NativeQuickSearchClicks(QWidget& panel);
    ~NativeQuickSearchClicks() override;

    void install(Handler handler) override;
    void remove() override;
    bool isInstalled() const override { return installed_; }
    // Whether presses in other programs are seen (an X11 server with XInput2).
    bool seesOtherPrograms() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rawPress();

    QWidget* panel_;
    Handler handler_;
    bool installed_ = false;
    std::unique_ptr<X11RawPresses> raw_;
};

} // namespace zav
