#pragma once

#include "platform/Task.h"

#include <cstdint>
#include <string>

namespace zav {

class NativeLibraryModel;

// What the library model needs from the settings subsystem. Main thread only.
class SettingsServices {
public:
    virtual ~SettingsServices() = default;

    // The stored settings of the earlier edition as the JSON text of one object, read away from the main
    // thread; an empty text when there is nothing to read or the reader gave up. Never throws but
    // `CancellationError` when the awaiting task is cancelled.
    virtual Task<std::string> importLegacySettings() = 0;

    // Decides from the model's feedback keys ("native:feedback-last", "native:feedback-never",
    // "native:feedback-asked") whether to ask the user for feedback after `soundsUsed` sounds were sent or
    // dragged, and schedules the prompt. Returns at once; the prompt must not keep the model alive.
    virtual void scheduleFeedbackPrompt(std::int64_t soundsUsed, NativeLibraryModel& model) = 0;
};

} // namespace zav
