#pragma once

#include "controls/buttons/NativeButton.h"
#include "controls/text/NativeLabel.h"
#include "platform/MainQueue.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QFont;

// The small light-bulb button next to a title and the tip it opens. A click shows the tip in a
// transient window under the button (a click anywhere else, or Escape, closes it); a click while it is
// shown closes it. A click within 0.35 s after the tip closed does nothing, so the click that closed
// it from outside does not open it again; the guard reads the main queue's clock (`menuQueue`).
// Main thread only.
namespace zav {

// The one-line title above a section of a page: 13-pixel semibold in `textPrimary`, giving way in
// width before its neighbours.
std::unique_ptr<NativeOpticalLabel> sectionTitleLabel(const QString& title);

class NativeInfoPopover final {
public:
    static constexpr double kReopenGuardSeconds = 0.35;
    static constexpr int kMaximumTextWidth = 300;

    explicit NativeInfoPopover(QString text);
    ~NativeInfoPopover();
    NativeInfoPopover(const NativeInfoPopover&) = delete;
    NativeInfoPopover& operator=(const NativeInfoPopover&) = delete;

    const QString& text() const { return text_; }
    // Another text for the next opening; a tip shown with the old one closes.
    void setText(QString text);

    // Closes a shown tip; else, unless the guard holds, opens a new tip under `anchor`.
    void toggle(QWidget& anchor);
    void close();

    // The tip window of the last opening (none before the first); whether it is shown.
    QWidget* popover() const { return popover_.get(); }
    bool isShown() const;
    // When a tip last closed (none before).
    std::optional<MainQueue::Clock::time_point> closedAt() const { return closedAt_; }
    // The tip's text label of the last opening.
    NativeLabel* textLabel() const { return textLabel_; }

    // The width of the tip's text label: the text's width in `font` rounded up, plus 4 (the label's
    // insets), at most 300.
    static int textWidth(const QString& text, const QFont& font);

private:
    void closed();

    QString text_;
    std::unique_ptr<QWidget> popover_;
    NativeLabel* textLabel_ = nullptr; // inside the popover
    std::optional<MainQueue::Clock::time_point> closedAt_;
    std::shared_ptr<bool> alive_;
};

// The info button: 16 × 16, the `utility` treatment, the bulb image in its own colours (drawn again
// when the appearance changes), named "infoButton", with the tip as tool tip and accessibility help and
// "About " + the title as its accessible name. It owns its tip.
class NativeInfoButton final : public NativeButton {
    Q_OBJECT

public:
    NativeInfoButton(const QString& tipText, const QString& title, QWidget* parent = nullptr);

    NativeInfoPopover& popover() const { return *popover_; }
    // Another tip: the popover's text, the tool tip and the accessibility help.
    void setTipText(const QString& tipText);

protected:
    bool event(QEvent* event) override;

private:
    std::shared_ptr<NativeInfoPopover> popover_;
};

std::unique_ptr<NativeInfoButton> makeInfoButton(const QString& tipText, const QString& title);

} // namespace zav
