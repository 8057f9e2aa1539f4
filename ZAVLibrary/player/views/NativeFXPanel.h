#pragma once

#include "design/DynamicColour.h"
#include "player/views/NativeFXController.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QScrollArea;

namespace zav {

class MainQueue;
class NativeButton;
class NativeCheck;
class NativeLabel;
class NativeLoadingView;
class NativePopup;
class NativeSlider;
class NativeWaveformView;

// The Sound FX panel's window: a frameless tool window over its parent that cannot be moved, on the
// window background colour of its appearance. Esc runs `onCancel`; closing runs `onClose` first.
class NativeFXPanel final : public QWidget {
    Q_OBJECT

public:
    explicit NativeFXPanel(QWidget* parent = nullptr);

    std::function<void()> onCancel;
    std::function<void()> onClose;

    // The appearance the panel draws in; none follows the application.
    const std::optional<Appearance>& appearance() const { return appearance_; }
    void setAppearance(std::optional<Appearance> appearance);
    Appearance effectiveAppearance() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Appearance> appearance_;
};

// The panel's controls for one controller: header, waveform and region bar, the rack of Playback, Level,
// Tone and Space, and the footer. They call the controller's handlers (held by `QPointer`) and show
// what it holds when it says something changed.
class NativeFXPanelContents final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 728;
    static constexpr int kBodyWidth = 696;

    NativeFXPanelContents(NativeFXController& controller, MainQueue& queue, QWidget* parent = nullptr);

    // The content height for the body's fitting height, grown when the body overflows its scroll view.
    int fittingHeight();

    // Called by the controller.
    void syncControls();
    void showValueText(NativeFXController::Control control);
    void showRegion();
    void showRoomAmountEnabled();
    void showMessage();
    void showPreviewFeedback();
    void showBypass();

    NativeSlider& slider(NativeFXController::Control control) const {
        return *sliders_[static_cast<std::size_t>(control)];
    }
    NativeLabel& valueLabel(NativeFXController::Control control) const {
        return *valueLabels_[static_cast<std::size_t>(control)];
    }
    NativeCheck& reverseCheck() const { return *reverse_; }
    NativeCheck& normalizeCheck() const { return *normalize_; }
    NativeCheck& fadeCheck() const { return *fade_; }
    NativeCheck& echoCheck() const { return *echo_; }
    NativePopup& channelPicker() const { return *channels_; }
    NativePopup& roomPicker() const { return *room_; }
    NativeWaveformView& waveform() const { return *waveform_; }
    NativeButton& bypassButton() const { return *bypass_; }
    NativeButton& previewButton() const { return *preview_; }
    NativeButton& closeButton() const { return *close_; }
    NativeButton& snapButton() const { return *snap_; }
    NativeButton& clearRegionButton() const { return *clearRegion_; }
    NativeButton& resetButton() const { return *reset_; }
    NativeButton& saveButton() const { return *save_; }
    NativeLabel& message() const { return *message_; }
    NativeLabel& title() const { return *title_; }
    NativeLoadingView& preparationFeedback() const { return *feedback_; }
    QScrollArea& scrollView() const { return *scroll_; }
    QWidget& body() const { return *body_; }

private:
    QPointer<NativeFXController> controller_;
    std::array<NativeSlider*, 12> sliders_{};
    std::array<NativeLabel*, 12> valueLabels_{};
    NativeCheck* reverse_ = nullptr;
    NativeCheck* normalize_ = nullptr;
    NativeCheck* fade_ = nullptr;
    NativeCheck* echo_ = nullptr;
    NativePopup* channels_ = nullptr;
    NativePopup* room_ = nullptr;
    NativeWaveformView* waveform_ = nullptr;
    NativeButton* bypass_ = nullptr;
    NativeButton* preview_ = nullptr;
    NativeButton* close_ = nullptr;
    NativeButton* snap_ = nullptr;
    NativeButton* clearRegion_ = nullptr;
    NativeButton* reset_ = nullptr;
    NativeButton* save_ = nullptr;
    NativeLabel* message_ = nullptr;
    NativeLabel* title_ = nullptr;
    NativeLoadingView* feedback_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
};

} // namespace zav
