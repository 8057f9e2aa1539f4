/*
 * Makes the players, observers, render tokens, edits and channel copies that the library model
 * asks for, all on one audio device and one main queue. Each request for a player or observer
 * builds a new object that belongs to the caller and keeps references to the device and the queue.
 * Tokens and channel copies go straight to free functions, and edits go to the renderer chosen at
 * construction.
 */
#include "player/DevicePlayerServices.h"

#include "platform/AudioDevice.h"
#include "platform/Failure.h"
#include "player/ChannelCopy.h"
#include "player/DeviceOutputObserver.h"
#include "player/DevicePreviewEngine.h"
#include "player/FXRenderToken.h"
#include "player/FXRenderer.h"
#include "player/OutputDevices.h"

namespace zav {

namespace {

// Stands outside the class because inside it the plain name `renderFXEdit` finds the member, not
// the free function.
void renderWithOfflineRenderer(const std::filesystem::path& source, const NativeFXSettings& settings,
                               const std::optional<SoundRegion>& region,
                               const std::filesystem::path& destination, std::stop_token stop) {
    renderFXEdit(source, settings, region, destination, std::move(stop));
}

class DevicePlayerServices final : public PlayerServices {
public:
    // An empty `renderer` is replaced once, here, so that `renderer_` can be called without a
    // test; calling an empty `std::function` throws.
    DevicePlayerServices(MainQueue& mainQueue, AudioDevice& device, FXEditRenderer renderer,
                         DeviceStreamPlayer::Options streams)
        : mainQueue_(mainQueue)
        , device_(device)
        , renderer_(renderer ? std::move(renderer) : FXEditRenderer(renderWithOfflineRenderer))
        , streams_(std::move(streams)) {}

    std::unique_ptr<AudioPreviewEngine> makePreviewEngine() override {
        return std::make_unique<DevicePreviewEngine>(device_, chosenOutput(), &mainQueue_);
    }

    std::unique_ptr<StreamPlayer> makeStreamPlayer(const std::string& url) override {
        // The player takes its options by value, so `streams_` is copied and stays whole for the
        // next one.
        return std::make_unique<DeviceStreamPlayer>(mainQueue_, device_, chosenOutput(), url, streams_);
    }

    std::unique_ptr<NativeOutputObserver>
    observeDefaultOutput(std::function<void(OutputChange)> onChange) override {
        // The observer calls the watch function on its reading thread, not here. When it gives
        // back null, the observer reads the outputs at its default interval instead.
        return std::make_unique<DeviceOutputObserver>(
            mainQueue_, std::make_shared<OutputDevices::DeviceBackend>(device_), std::move(onChange),
            [&device = device_](std::function<void()> changed) { return device.watchOutputs(std::move(changed)); });
    }

    std::string fxRenderToken(const std::filesystem::path& source, const NativeFXSettings& settings,
                              const std::optional<SoundRegion>& region) override {
        // Qualified, since the plain name would call this member again without end.
        return zav::fxRenderToken(source, settings, region);
    }

    void renderFXEdit(const std::filesystem::path& source, const NativeFXSettings& settings,
                      const std::optional<SoundRegion>& region, const std::filesystem::path& destination,
                      std::stop_token stop) override {
        renderer_(source, settings, region, destination, std::move(stop));
    }

    std::optional<std::filesystem::path> makeChannelCopy(const std::filesystem::path& source,
                                                         std::optional<int> channel) override {
        // Folder and file opener are left to the defaults of the free function.
        return zav::makeChannelCopy(source, channel);
    }

private:
    // Previews play on the desktop's default output, and move with it.
    static std::function<std::optional<std::uint32_t>()> chosenOutput() { return {}; }

    MainQueue& mainQueue_;
    AudioDevice& device_;
    FXEditRenderer renderer_;
    DeviceStreamPlayer::Options streams_;
};

} // namespace

std::shared_ptr<PlayerServices> makeDevicePlayerServices(MainQueue& mainQueue, AudioDevice& device,
                                                         FXEditRenderer renderer, DeviceStreamPlayer::Options streams) {
    return std::make_shared<DevicePlayerServices>(mainQueue, device, std::move(renderer), std::move(streams));
}

} // namespace zav
