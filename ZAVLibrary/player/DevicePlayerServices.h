#pragma once

#include "model/PlayerServices.h"
#include "player/DeviceStreamPlayer.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace zav {

class AudioDevice;
class MainQueue;

// The offline renderer of Sound FX edits, with `PlayerServices::renderFXEdit`'s contract.
using FXEditRenderer =
    std::function<void(const std::filesystem::path& source, const NativeFXSettings& settings,
                       const std::optional<SoundRegion>& region, const std::filesystem::path& destination,
                       std::stop_token stop)>;

// The player subsystem as the library model uses it, on the application's audio device: preview engines
// and stream players play on the desktop's default output (and move with it), the output observer
// listens to the device's change events (it reads the devices every 2 s where the device tells none),
// and render tokens are computed here. Edits are rendered by `renderer`, by default the offline renderer
// `renderFXEdit`. `device` and `mainQueue` must outlive everything the services make.
std::shared_ptr<PlayerServices> makeDevicePlayerServices(MainQueue& mainQueue, AudioDevice& device,
                                                         FXEditRenderer renderer = {},
                                                         DeviceStreamPlayer::Options streams = {});

} // namespace zav
