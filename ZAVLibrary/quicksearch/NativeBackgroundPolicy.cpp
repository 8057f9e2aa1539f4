/*
 * Turns the stored background choice into answers and records a new one. The status combines two
 * sources: keepsRunning looks at consent and the flag in the state dictionary, and only when both
 * hold is the login item consulted. setKeepRunning and migrateLoginItem share a marker key, so the
 * migration does nothing once a choice has been recorded here.
 */
#include "quicksearch/NativeBackgroundPolicy.h"

#include "model/NativeLibraryModel.h"
#include "platform/LoginItem.h"

namespace zav::NativeBackgroundPolicy {
namespace {

bool flag(const nlohmann::json& state, const char* key) {
    if (!state.is_object()) {
        return false;
    }
    const auto found = state.find(key);
    return found != state.end() && found->is_boolean() && found->get<bool>();
}

} // namespace

// Both integer kinds of the JSON library count: a C++ int is stored as signed, a non-negative
// number parsed from text as unsigned. A boolean or 1.0 is no consent.
bool hasConsent(const nlohmann::json& state) {
    if (!state.is_object()) {
        return false;
    }
    const auto found = state.find("native:background-consent");
    if (found == state.end()) {
        return false;
    }
    if (found->is_number_unsigned()) {
        return found->get<std::uint64_t>() > 0;
    }
    return found->is_number_integer() && found->get<std::int64_t>() > 0;
}

bool keepsRunning(const nlohmann::json& state) {
    return hasConsent(state) && flag(state, "native:keep-running");
}

bool shouldAskOnQuit(const nlohmann::json& state) {
    return !hasConsent(state) && !flag(state, "native:background-prompt-seen");
}

std::optional<Failure> setKeepRunning(bool on, NativeLibraryModel& model, LoginItem& loginItem) {
    model.setStateValue("native:keep-running", on);
    // Stored when turning off as well, so shouldAskOnQuit answers false after either choice.
    model.setStateValue("native:background-consent", 1);
    model.setStateValue("native:background-login-v1", true);
    return setOpenAtLogin(on, loginItem);
}

void migrateLoginItem(NativeLibraryModel& model, LoginItem& loginItem) {
    if (!keepsRunning(model.state()) || flag(model.state(), "native:background-login-v1")) {
        return;
    }
    // Written before the attempt, so a failed registration is not repeated by a later call.
    model.setStateValue("native:background-login-v1", true);
    if (loginItem.status() == LoginItem::Status::notRegistered) {
        (void)setOpenAtLogin(true, loginItem);
    }
}

Status status(const nlohmann::json& state, const LoginItem& loginItem) {
    if (!keepsRunning(state)) {
        return Status::off;
    }
    switch (loginItem.status()) {
    case LoginItem::Status::enabled:
        return Status::ready;
    case LoginItem::Status::requiresApproval:
        return Status::needsApproval;
    case LoginItem::Status::notRegistered:
    case LoginItem::Status::notFound:
        break;
    }
    return Status::notAtLogin;
}

} // namespace zav::NativeBackgroundPolicy
