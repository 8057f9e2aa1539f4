/*
 * Picks a device and a sample rate for a stream out of a device list the caller passes in; nothing
 * here asks the sound system. `streamDevice` settles the device and answers none when nothing
 * fits, while `streamRate` takes a chosen device and throws when it refuses the rate. No state is
 * kept between calls.
 */
#include "platform/AudioDevice.h"

#include "platform/Failure.h"

#include <algorithm>

namespace zav {
namespace {

// A default mark counts only on a device that has channels in the wanted direction, so a marked
// output with 0 output channels is passed over. The second loop then takes the first usable device
// in list order.
std::optional<AudioDeviceInfo> pickDefault(const std::vector<AudioDeviceInfo>& devices, bool output) {
    for (const AudioDeviceInfo& info : devices) {
        const bool channels = output ? info.outputChannels > 0 : info.inputChannels > 0;
        if (channels && (output ? info.isDefaultOutput : info.isDefaultInput)) {
            return info;
        }
    }
    for (const AudioDeviceInfo& info : devices) {
        if (output ? info.outputChannels > 0 : info.inputChannels > 0) {
            return info;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<AudioDeviceInfo> defaultOutputDevice(const std::vector<AudioDeviceInfo>& devices) {
    return pickDefault(devices, true);
}

std::optional<AudioDeviceInfo> defaultInputDevice(const std::vector<AudioDeviceInfo>& devices) {
    return pickDefault(devices, false);
}

std::optional<AudioDeviceInfo> streamDevice(const std::vector<AudioDeviceInfo>& devices,
                                            std::optional<std::uint32_t> device, bool output, std::uint32_t channels) {
    std::optional<AudioDeviceInfo> chosen;
    // An id that is not in the list leaves `chosen` empty; it does not fall back to the default
    // device.
    if (device) {
        const auto found = std::find_if(devices.begin(), devices.end(),
                                        [&](const AudioDeviceInfo& info) { return info.id == *device; });
        if (found != devices.end()) {
            chosen = *found;
        }
    } else {
        chosen = output ? defaultOutputDevice(devices) : defaultInputDevice(devices);
    }
    // No device counts as 0 channels, so one test covers both cases. The separate check for 0
    // matters when `channels` is 0, where `has < channels` could not refuse. Asking for 2 channels
    // from an input with 1 gives none.
    const std::uint32_t has = !chosen ? 0 : output ? chosen->outputChannels : chosen->inputChannels;
    if (has == 0 || has < channels) {
        return std::nullopt;
    }
    return chosen;
}

std::string refusedRateMessage(const AudioDeviceInfo& device, bool output, std::uint32_t rate) {
    return "The audio device \"" + device.name + "\" cannot " + (output ? "play" : "record") + " sound at " +
           std::to_string(rate) + " Hz.";
}

std::uint32_t streamRate(const AudioDeviceInfo& device, const AudioStreamFormat& format, bool output) {
    const std::uint32_t rate = format.sampleRate != 0 ? format.sampleRate : device.preferredSampleRate;
    // The preferred rate goes through the same check as a requested one: with a format rate of 0
    // and a preferred 44100, the list must contain 44100 unless it is empty.
    if (rate == 0 || (!device.sampleRates.empty() &&
                      std::find(device.sampleRates.begin(), device.sampleRates.end(), rate) == device.sampleRates.end())) {
        throw Failure(refusedRateMessage(device, output, rate));
    }
    return rate;
}

} // namespace zav
