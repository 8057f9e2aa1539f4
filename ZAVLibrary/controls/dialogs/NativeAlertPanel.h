#pragma once

#include "controls/dialogs/NativeAlert.h"

#include <QDialog>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

class QEventLoop;

// The modal panel of an alert that no window can host: a small titled window with the message, the
// informative text, an optional accessory on a card and the buttons (the first at the trailing end),
// shown with the window motion and modal for the whole application. Main thread only.
namespace zav {

class NativeButton;

// W: 440, or the accessory's width + 80 when wider; at most 860.
double alertPanelWidth(std::optional<double> accessoryWidth);

// H: 170 (+ the accessory's height) + 18 per 65 characters of informative text (one step up to 64
// characters), at least 220 and at most the screen area's height − 80.
double alertPanelHeight(std::optional<double> accessoryHeight, qsizetype informativeCharacters,
                        double screenAreaHeight);

// The panel's top-left corner (y-down global coordinates): centred over the active window `over`,
// kept 12 inside the screen area vertically; centred on the area without a window.
QPointF alertPanelOrigin(const std::optional<QRectF>& over, const QSizeF& panel, const QRectF& screenArea);

class NativeAlertPanel final : public QDialog {
    Q_OBJECT

public:
    explicit NativeAlertPanel(const NativeAlert& alert);
    ~NativeAlertPanel() override;

    // The asynchronous form: shows the panel with the window motion; `answered` tells the response.
    void open() override;
    // The blocking form: `open`, then a nested event loop until an answer; the panel is hidden again
    // before it returns. An outside end of the loop answers the cancel button.
    int run();

    // Ends the panel with the button at `index`; only the first answer counts.
    void answer(int index);

    std::optional<int> response() const { return response_; }
    int cancelIndex() const { return cancelIndex_; }
    // The buttons in title order, and in the order the row shows them (second … last, first).
    std::vector<NativeButton*> buttons() const;
    std::vector<NativeButton*> rowOrder() const;
    QWidget* initialResponder() const { return initialResponder_.data(); }

signals:
    void answered(int response);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    int cancelIndex_ = 0;
    int returnIndex_ = 0; // the button Return answers
    std::optional<int> response_;
    std::vector<QPointer<NativeButton>> buttons_;
    QPointer<QWidget> initialResponder_;
    QPointer<QEventLoop> loop_;
};

} // namespace zav
