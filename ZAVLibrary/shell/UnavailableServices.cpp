/*
 * Answers the legacy import with an empty string and ignores feedback prompt scheduling.
 */
#include "shell/UnavailableServices.h"

namespace zav {

Task<std::string> UnavailableSettingsServices::importLegacySettings() {
    co_return std::string();
}

void UnavailableSettingsServices::scheduleFeedbackPrompt(std::int64_t, NativeLibraryModel&) {}

} // namespace zav
