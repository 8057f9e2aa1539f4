/*
 * Turns the sound system's raw device descriptions into the list a user can choose from, and moves
 * the default output to a chosen entry. The listing rules see only `RawDevice` values from a
 * `Backend`, so they run the same over any backend. `DeviceBackend` supplies those values from the
 * audio layer and maps a uid back to the layer's own id when switching. No list is cached: each
 * query or switch asks the backend afresh, and the uid is what links one answer to the next.
 */
#include "player/OutputDevices.h"

#include "platform/AudioDevice.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace zav::OutputDevices {

namespace {

// A nominal rate wins outright: the ranges are read only when it is absent, and then just the
// lower bound of each pair counts.
std::vector<int> ratesOf(const RawDevice& raw) {
    std::vector<int> rates;
    const auto add = [&](double value) {
        const double rounded = std::round(value);
        // The bounds are tested before the cast because converting a NaN or a value beyond `int`
        // is undefined. 44099.6 becomes 44100, while 0.4 rounds to 0 and is dropped.
        if (std::isfinite(rounded) && rounded > 0 && rounded <= 2'147'483'647.0) {
            rates.push_back(static_cast<int>(rounded));
        }
    };
    if (raw.nominalRate) {
        add(*raw.nominalRate);
    } else if (raw.rateRanges) {
        for (const auto& range : *raw.rateRanges) {
            add(range.first);
        }
    }
    std::sort(rates.begin(), rates.end());
    // `unique` removes only neighbouring repeats, so the sort must come first: 48000, 44100, 48000
    // ends as 44100, 48000.
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    return rates;
}

// A device's persistent identifier: the layer's uid, its name where the layer gives none.
const std::string& uidOf(const AudioDeviceInfo& info) {
    // The reference points into `info`, so callers copy it if they need it for longer.
    return info.uid.empty() ? info.name : info.uid;
}

// The listed output whose uid is `uid`.
std::optional<AudioDeviceInfo> listedOutput(const std::vector<AudioDeviceInfo>& list, const std::string& uid) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const AudioDeviceInfo& info) {
        return info.outputChannels > 0 && uidOf(info) == uid;
    });
    if (found == list.end()) {
        return std::nullopt;
    }
    // Returned as a copy because the caller passes a temporary list, which is gone after the call.
    return *found;
}

} // namespace

SwitchError::SwitchError(Kind kind, std::string code, std::string message)
    : Failure(std::move(message))
    , kind_(kind)
    , code_(std::move(code)) {}

SwitchError SwitchError::unknownDevice() {
    return SwitchError(Kind::unknownDevice, "", "That audio device is not connected.");
}

SwitchError SwitchError::refused(int status) {
    const std::string code = std::to_string(status);
    return SwitchError(Kind::refused, code, "The system would not switch output: " + code + ".");
}

std::optional<OutputDevice> describe(const RawDevice& raw) {
    if (!raw.name || !raw.uid) {
        return std::nullopt;
    }
    OutputDevice device;
    device.uid = *raw.uid;
    device.name = raw.name->empty() ? *raw.uid : *raw.name;
    std::uint32_t channels = 0;
    if (raw.outputStreams && !raw.outputStreams->empty()) {
        channels = raw.outputStreams->front();
    }
    // Zero channels or no readable stream gives 1, and the cap keeps the unsigned count within
    // `int`.
    device.channels = channels <= 1 ? 1 : static_cast<int>(std::min<std::uint32_t>(channels, 1'000'000));
    device.sampleRates = ratesOf(raw);
    return device;
}

std::vector<OutputDevice> devices(Backend& backend) {
    return listed(backend.devices());
}

std::vector<OutputDevice> listed(const std::optional<std::vector<RawDevice>>& raw) {
    std::vector<OutputDevice> list;
    if (!raw) {
        return list;
    }
    for (const RawDevice& entry : *raw) {
        auto device = describe(entry);
        // `rfind` with position 0 matches only at the start, so a uid that has the prefix further
        // in stays listed.
        if (device && device->uid.rfind(kAggregatePrefix, 0) != 0) {
            list.push_back(std::move(*device));
        }
    }
    return list;
}

std::optional<std::string> currentDeviceUID(Backend& backend) {
    return backend.defaultDeviceUID();
}

void switchTo(Backend& backend, const std::string& uid) {
    // Checking against the filtered list first makes an aggregate device unknown here, even though
    // the raw list below may contain it.
    const auto listed = devices(backend);
    if (std::none_of(listed.begin(), listed.end(),
                     [&](const OutputDevice& device) { return device.uid == uid; })) {
        throw SwitchError::unknownDevice();
    }
    // The list again, as the system has it now: the device may have gone meanwhile.
    const auto raw = backend.devices();
    // A raw uid that is none never equals `uid`, so unreadable entries cannot match.
    if (!raw ||
        std::none_of(raw->begin(), raw->end(), [&](const RawDevice& device) { return device.uid == uid; })) {
        throw SwitchError::unknownDevice();
    }
    if (const int status = backend.setDefaultDevice(uid); status != 0) {
        throw SwitchError::refused(status);
    }
}

DeviceBackend::DeviceBackend(AudioDevice& device)
    : device_(device) {}

namespace {

// The outputs among the layer's devices: an input cannot be chosen to play on.
std::vector<RawDevice> rawDevices(const std::vector<AudioDeviceInfo>& infos) {
    std::vector<RawDevice> list;
    for (const AudioDeviceInfo& info : infos) {
        if (info.outputChannels == 0) {
            continue;
        }
        RawDevice raw;
        raw.name = info.name;
        raw.uid = uidOf(info);
        raw.outputStreams = std::vector<std::uint32_t>{info.outputChannels};
        // Left unset when the layer has no preferred rate, so that `ratesOf` falls back to the
        // ranges filled below.
        if (info.preferredSampleRate > 0) {
            raw.nominalRate = info.preferredSampleRate;
        }
        raw.rateRanges = std::vector<std::pair<double, double>>();
        for (const std::uint32_t rate : info.sampleRates) {
            raw.rateRanges->emplace_back(rate, rate);
        }
        list.push_back(std::move(raw));
    }
    return list;
}

// The desktop's default output among `list`.
std::optional<std::string> currentOutput(const std::vector<AudioDeviceInfo>& list) {
    if (const auto device = defaultOutputDevice(list)) {
        return uidOf(*device);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<RawDevice>> DeviceBackend::devices() {
    return rawDevices(device_.devices());
}

std::optional<std::string> DeviceBackend::defaultDeviceUID() {
    return currentOutput(device_.devices());
}

Backend::Snapshot DeviceBackend::snapshot() {
    // One list serves both the devices and the default, so the two cannot disagree within a
    // snapshot.
    const auto list = device_.devices();
    return Snapshot{rawDevices(list), currentOutput(list), device_.hasSystemDefaultOutput()};
}

bool DeviceBackend::switchesSystemOutput() {
    return device_.hasSystemDefaultOutput();
}

int DeviceBackend::setDefaultDevice(const std::string& uid) {
    const auto device = listedOutput(device_.devices(), uid);
    if (!device) {
        // `switchTo` reports this as `refused`, not `unknownDevice`: it covers a device that
        // vanished after its own checks.
        return kAudioParameterError;
    }
    return device_.setDefaultOutput(device->id);
}

} // namespace zav::OutputDevices
