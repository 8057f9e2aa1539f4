#pragma once

#include "controls/buttons/NativeButton.h"
#include "storage/library/LibrarySnapshot.h"

#include <optional>
#include <string>

class QWidget;

// Where the Sound FX panel attaches to the player dock. The dock asks it to show the panel for a sound
// next to the Sound FX button, or to close it when it already shows that sound. Main thread only.
namespace zav {

class MainQueue;
class NativeLibraryModel;

class SoundFXPanel {
public:
    virtual ~SoundFXPanel() = default;
    virtual void showPanel(NativeLibraryModel& model, const LibrarySnapshot::Item& sound, QWidget& window,
                           QWidget& anchor) = 0;
    // The sound the panel shows now; none while closed.
    virtual std::optional<std::string> shownSoundID() const = 0;
};

// Until the Sound FX panel exists: it only keeps which sound it would show, opening and closing as the
// real one does.
class PlaceholderSoundFXPanel final : public SoundFXPanel {
public:
    void showPanel(NativeLibraryModel&, const LibrarySnapshot::Item& sound, QWidget&, QWidget&) override {
        shown_ = shown_ == sound.id ? std::nullopt : std::optional(sound.id);
    }
    std::optional<std::string> shownSoundID() const override { return shown_; }

private:
    std::optional<std::string> shown_;
};

// The Sound FX panel beside the dock's Sound FX button: one panel per model, toggled per sound.
class NativeSoundFXPanel final : public SoundFXPanel {
public:
    explicit NativeSoundFXPanel(MainQueue& queue)
        : queue_(queue) {}
    void showPanel(NativeLibraryModel& model, const LibrarySnapshot::Item& sound, QWidget& window,
                   QWidget& anchor) override;
    std::optional<std::string> shownSoundID() const override;

private:
    MainQueue& queue_;
    const void* model_ = nullptr;
};

// The kit's Sound FX button: "FX" with the sliders symbol, quiet. The first click on an inactive window
// acts at once (Qt delivers it); an accessibility press clicks it when it is enabled.
class NativeFXButton final : public NativeButton {
public:
    explicit NativeFXButton(Handler handler = {}, QWidget* parent = nullptr)
        : NativeButton(QStringLiteral("FX"), QStringLiteral("slider.horizontal.3"), std::move(handler),
                       parent) {
        setTreatment(ButtonTreatment::quiet);
    }
    // Whether it acted: only when enabled.
    bool accessibilityPerformPress() {
        if (!isEnabled()) {
            return false;
        }
        click();
        return true;
    }
};

} // namespace zav
