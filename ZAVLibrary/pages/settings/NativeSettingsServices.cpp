/*
 * Passes the library model's requests on: the import runs with the queue, home and page maker kept
 * here, and prompts go to the shared NativeBetaFeedback, which holds a pointer to the queue from
 * construction until destruction.
 */
#include "pages/settings/NativeSettingsServices.h"

#include "pages/settings/NativeBetaFeedback.h"

namespace zav {

NativeSettingsServices::NativeSettingsServices(MainQueue& queue, std::filesystem::path home,
                                               LegacySettingsPageMaker makePage)
    : queue_(queue)
    , home_(std::move(home))
    , makePage_(std::move(makePage)) {
    NativeBetaFeedback::shared().setQueue(&queue_);
}

NativeSettingsServices::~NativeSettingsServices() {
    // The feedback outlives these services; it must not wait on a queue that goes with them.
    if (NativeBetaFeedback::shared().queue() == &queue_) {
        // Cleared just when the pointer is still this object's queue, so a queue set since by
        // another owner stays.
        NativeBetaFeedback::shared().setQueue(nullptr);
    }
}

Task<std::string> NativeSettingsServices::importLegacySettings() {
    return zav::importLegacySettings(queue_, home_, makePage_);
}

void NativeSettingsServices::scheduleFeedbackPrompt(std::int64_t soundsUsed, NativeLibraryModel& model) {
    NativeBetaFeedback::shared().schedulePrompt(soundsUsed, model);
}

} // namespace zav
