#pragma once

#include "controls/motion/NativeLoadingView.h"
#include "design/DynamicColour.h"
#include "platform/Failure.h"
#include "platform/Task.h"
#include "player/views/SoundFXModel.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace zav {

class MainQueue;
class NativeFXPanel;
class NativeFXPanelContents;

// Where the Sound FX panel goes beside its anchor: above it (8 points apart) when the container, the
// parent window's frame inset by 8, has room, else below it, never under the container's bottom;
// horizontally centred on the anchor and kept inside the container. Screen coordinates, y down.
QPointF fxPanelOrigin(const QRectF& anchor, const QRectF& parentFrame, const QSizeF& panel);

// The controller of one Sound FX panel: the settings of one library sound being shaped, the region in
// use, the debounced application to the model with the preview's restart, bypass, reset, Snap to zero,
// Save variation and the preview status line; and the panel window beside its anchor. Without a panel
// (`buildPanel` not called) it is a headless object whose fields the tests read.
//
// Handlers and tasks hold it by `QPointer` and do nothing once it is gone. Main thread only.
class NativeFXController final : public QObject {
    Q_OBJECT

public:
    struct Environment {
        MainQueue* queue = nullptr; // required; the debounce and the tasks run on it
        // Asks for a name: the title, the preset; none when cancelled. Empty: `promptForText`.
        std::function<std::optional<QString>(const QString&, const QString&)> askForName;
        // Shows an error. Empty: `presentError`.
        std::function<void(const Failure&)> showError;
    };

    // The controls with a value text.
    enum class Control {
        pitch,
        speed,
        gain,
        peakLevel,
        fadeLength,
        lowCut,
        highCut,
        roomAmount,
        echoTime,
        repeats,
        start,
        end
    };
    static constexpr double kDebounce = 0.25;          // seconds after the last change
    static constexpr double kPresentationDelay = 0.18; // of the preview status view
    static constexpr const char* kLastSettingsKey = "native:fx-last";

    // The popups' rows: the id stored in the settings and the title shown.
    using Choice = std::pair<std::string, QString>;
    static const std::vector<Choice>& channelChoices();
    static const std::vector<Choice>& roomChoices();

    // A controller for `target` with its initial settings (the sound's saved edit, else the last applied
    // settings, else the defaults; the last applied ones are applied at once, after the debounce, when
    // they change anything) and region (the model's region when `target` is its current sound).
    NativeFXController(std::shared_ptr<SoundFXModel> model, LibrarySnapshot::Item target,
                       Environment environment, QObject* parent = nullptr);
    ~NativeFXController() override;

    // ---- The state ------------------------------------------------------------------------------

    SoundFXModel& model() const { return *model_; }
    const LibrarySnapshot::Item& target() const { return target_; }
    const NativeFXSettings& settings() const { return settings_; }
    const std::optional<SoundRegion>& crop() const { return crop_; }
    bool bypassed() const { return bypassed_; }
    bool tornDown() const { return tornDown_; }
    bool hasPendingApply() const {
        return pending_.isValid() && !pending_.isDone() && !pending_.isCancelled();
    }
    const std::vector<std::string>& channelLayouts() const { return channelLayouts_; }

    // The region sliders: range 0 … `regionMaximum` (the peaks' duration, at least 0.01), their values,
    // and the waveform's region.
    double regionMaximum() const { return regionMaximum_; }
    double startValue() const { return startValue_; }
    double endValue() const { return endValue_; }
    const std::optional<SoundRegion>& waveformRegion() const { return waveformRegion_; }

    QString valueText(Control control) const { return valueTexts_[static_cast<std::size_t>(control)]; }
    QString accessibilityValue(Control control) const {
        return accessibilityValues_[static_cast<std::size_t>(control)];
    }
    bool roomAmountEnabled() const { return settings_.room != "none"; }
    int selectedChannelIndex() const;
    int selectedRoomIndex() const;

    // The status line and its colour (the secondary text colour, or the red problem colour).
    const QString& message() const { return message_; }
    const DynamicColour& messageColour() const { return messageColour_; }
    bool messageShowsProblem() const { return messageIsProblem_; }
    // The last state handed to the preview status view (with `kPresentationDelay`).
    const NativeLoadingView::State& previewFeedback() const { return previewFeedback_; }

    // ---- Control handlers: write the field, set the value text, schedule the apply -----------------

    void setPitch(double position);
    void setSpeed(double log2Speed);
    void setReverse(bool on);
    void setGain(double position);
    void setNormalize(bool on);
    void setPeakLevel(double position);
    void setFade(bool on);
    void setFadeLength(double position);
    void setLowCut(double position);
    void setHighCut(double position);
    void setChannels(int index);
    void setRoom(int index);
    void setRoomAmount(double position);
    void setEcho(bool on);
    void setEchoTime(double position);
    void setRepeats(double position);

    // ---- Commands -------------------------------------------------------------------------------

    // Cancels the pending apply and starts a new one `kDebounce` from now.
    void scheduleApply();
    // Stores the settings as the last ones, puts them (or, bypassed, nothing) into the model's table,
    // hands over the region, plays the sound and updates the status.
    void apply(bool resume);
    void preview();
    void toggleBypass();
    void resetAll();
    void clearRegion();
    // A region slider moved to `value`.
    void regionSliderChanged(bool startMoved, double value);
    // The waveform's new region; none keeps the present one.
    void waveformRegionChanged(std::optional<SoundRegion> region);
    // The running snap and save tasks (invalid when none ran).
    const Job<void>& snapTask() const { return snapTask_; }
    const Job<void>& saveTask() const { return saveTask_; }
    void snapToZero();
    void saveVariation();
    void updateRegionLabels();
    void updatePreviewStatus();

    void storeLastSettings();
    static std::optional<NativeFXSettings> lastSettings(const SoundFXModel& model);

    // ---- The panel window ---------------------------------------------------------------------------

    // Opens the panel for `target` of `model` next to `anchor` in `window`, or closes it when it is open
    // for that sound; other panels of the same model close first.
    static void showPanel(std::shared_ptr<SoundFXModel> model, const LibrarySnapshot::Item& target,
                          QWidget* window, QWidget* anchor, Environment environment);
    // The controllers of the open panels, in the order of opening.
    static std::vector<NativeFXController*> openControllers();
    // Gives every open panel `appearance`.
    static void applyAppearanceToOpenPanels(const Appearance& appearance);

    // Builds the panel and its controls (once).
    void buildPanel();
    NativeFXPanel* panel() const;
    NativeFXPanelContents* contents() const { return contents_; }
    QWidget* anchor() const { return anchor_; }
    bool watchesOutsideClicks() const { return outsideClicks_; }

    // Attaches the panel to `parent` (may be null), places it next to `anchor` and shows it.
    void present(QWidget* parent, QWidget* anchor);
    void positionNearAnchor(QWidget* parent);
    // A mouse press on `receiver` at `globalPosition`.
    void handleOutsideClick(QWidget* receiver, const QPoint& globalPosition);
    // Tears down, then hides the panel with motion (or closes it when hidden).
    void dismiss();
    // The one-time clean-up: no pending apply, bypassed settings back in the model's table, no outside
    // click watching, no parent, off the open list.
    void teardown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setValueText(Control control, const std::string& text, const std::string& accessibility);
    void refreshValueTexts();
    void setMessage(QString text, bool problem);
    void setPreviewFeedback(NativeLoadingView::State state);
    void cancelPending();
    void syncControls();
    void regionDidChange();
    void showError(const Failure& failure);
    void finishSnap(SoundRegion region);
    std::optional<QRectF> anchorScreenRect() const;
    static Task<void> debounce(QPointer<NativeFXController> self, MainQueue* queue);
    static Task<void> runSnap(QPointer<NativeFXController> self, SoundRegion region);
    static Task<void> runSave(QPointer<NativeFXController> self, std::string name, std::string activity);

    std::shared_ptr<SoundFXModel> model_;
    LibrarySnapshot::Item target_;
    Environment environment_;
    NativeFXSettings settings_;
    std::optional<SoundRegion> crop_;
    double regionMaximum_ = 0.01;
    double startValue_ = 0;
    double endValue_ = 0.01;
    std::optional<SoundRegion> waveformRegion_;
    std::array<QString, 12> valueTexts_;
    std::array<QString, 12> accessibilityValues_;
    QString message_;
    DynamicColour messageColour_;
    bool messageIsProblem_ = false;
    NativeLoadingView::State previewFeedback_;
    Job<void> pending_;
    Job<void> snapTask_;
    Job<void> saveTask_;
    bool bypassed_ = false;
    std::vector<std::string> channelLayouts_{"none", "swap", "mono"};
    bool tornDown_ = false;
    std::shared_ptr<int> observerToken_ = std::make_shared<int>(0);

    QPointer<NativeFXPanel> panel_;
    NativeFXPanelContents* contents_ = nullptr;
    QPointer<QWidget> anchor_;
    QPointer<QWidget> parent_;
    bool outsideClicks_ = false;
    const QEvent* lastClick_ = nullptr;
    quint64 lastClickTime_ = 0;
};

} // namespace zav
