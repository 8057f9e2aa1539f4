#pragma once

#include "controls/buttons/NativeButton.h"
#include "model/NativeEditorDestination.h"

#include <QImage>

#include <filesystem>
#include <functional>
#include <optional>

// The player dock's send button: it sends the sound in the player to the default editor and says which
// editor that is. When the dock is narrow it turns compact (64 wide, no title): its own symbol with the
// editor application's icon, or the editor's two-letter badge when the application is not found, beside
// it. Main thread only.
namespace zav {

class NativePlayerSendButton final : public NativeButton {
    Q_OBJECT

public:
    static constexpr int kCompactWidth = 64;
    static constexpr int kHeight = 32;

    // How the button finds the editor's application and its icon. Empty members: `resolveSendTarget`
    // over the desktop's workspace, and the desktop's icon for the application's path.
    struct Lookup {
        std::function<std::optional<std::filesystem::path>(NativeEditorDestination)> application;
        std::function<std::optional<QImage>(const std::filesystem::path&)> icon;
    };

    explicit NativePlayerSendButton(Handler handler = {}, QWidget* parent = nullptr, Lookup lookup = {});

    bool compact() const { return compact_; }
    // Stores the arrangement; whether it changed.
    bool setCompact(bool compact);

    const std::optional<NativeEditorDestination>& destination() const { return destination_; }
    // Shows `destination`: its application's icon, badge, title, tooltip and accessibility label. A
    // repeated call with the destination the button has changes nothing.
    void setDestination(NativeEditorDestination destination);
    const std::optional<QImage>& destinationIcon() const { return destinationIcon_; }
    const QString& destinationBadge() const { return destinationBadge_; }

    // The action title in the button's font (13 medium without one), rounded up, + 48, at least 32.
    int fullWidth() const;
    // The width it takes now: 64 when compact, else `fullWidth`.
    int currentWidth() const { return compact_ ? kCompactWidth : fullWidth(); }
    // Where the editor's icon or badge goes in the compact arrangement.
    QRectF badgeRect() const { return QRectF(10, (height() - 18) / 2.0, 18, 18); }

    // Called after the destination changed, so that the dock can lay out again.
    std::function<void()> presentationChanged;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    ButtonContentLayout contentLayout() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString actionTitleText() const;

    Lookup lookup_;
    bool compact_ = false;
    std::optional<NativeEditorDestination> destination_;
    std::optional<QImage> destinationIcon_;
    QString destinationBadge_ = QStringLiteral("Ae");
};

// The editor's two-letter badge: "Ae", "Pr", "Fc", "Cc", "Dr".
QString destinationBadge(NativeEditorDestination destination);

} // namespace zav
