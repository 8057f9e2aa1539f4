#include "platform/AudioDevice.h"

namespace zav {
namespace {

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

} // namespace zav
