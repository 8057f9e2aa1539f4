#pragma once

#include "controls/NativeButton.h"
#include "model/NativeEditorDestination.h"

#include <QImage>

#include <functional>
#include <optional>

// The player dock's send button: it shows the editor the dock sends to, its badge drawn on the editor's
// icon, and turns icon-only (64 wide) when the dock is narrow. Main thread only.
namespace zav {

class NativePlayerSendButton final : public NativeButton {
    Q_OBJECT

public:
    static constexpr int kCompactWidth = 64;
    static constexpr int kHeight = 32;

    explicit NativePlayerSendButton(Handler handler = {}, QWidget* parent = nullptr);

    bool compact() const { return compact_; }
    void setCompact(bool compact);

    const std::optional<NativeEditorDestination>& destination() const { return destination_; }
    void setDestination(std::optional<NativeEditorDestination> destination) { destination_ = destination; }
    const std::optional<QImage>& destinationIcon() const { return destinationIcon_; }
    void setDestinationIcon(std::optional<QImage> icon) { destinationIcon_ = std::move(icon); }
    const QString& destinationBadge() const { return destinationBadge_; }
    void setDestinationBadge(const QString& badge) { destinationBadge_ = badge; }

    // The width with the destination's action title: the title in the button's font, rounded up, + 48,
    // at least 32.
    int fullWidth() const;
    // The width it takes now: 64 when compact, else `fullWidth`.
    int currentWidth() const { return compact_ ? kCompactWidth : fullWidth(); }

    // Called whenever its look changes.
    std::function<void()> presentationChanged;
    void notePresentationChanged();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool compact_ = false;
    std::optional<NativeEditorDestination> destination_;
    std::optional<QImage> destinationIcon_;
    QString destinationBadge_;
};

} // namespace zav
