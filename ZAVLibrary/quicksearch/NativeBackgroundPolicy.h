#pragma once

#include "platform/Failure.h"

#include <nlohmann/json.hpp>

#include <optional>

// Background mode: the application stays running after its window closes, with a tray icon, and
// opens at login without a window. These rules read and record the person's choice in the state
// dictionary and report what the login item does. A stored value of another type counts as absent.
// Main thread only.
namespace zav {

class LoginItem;
class NativeLibraryModel;

namespace NativeBackgroundPolicy {

// What the settings row shows.
enum class Status { off, ready, needsApproval, notAtLogin };

// "native:background-consent" above 0 and "native:keep-running" true.
bool keepsRunning(const nlohmann::json& state);
// "native:background-consent" above 0.
bool hasConsent(const nlohmann::json& state);
// No consent yet and the quit question not yet seen ("native:background-prompt-seen").
bool shouldAskOnQuit(const nlohmann::json& state);

// Records the choice ("native:keep-running", then consent 1, then "native:background-login-v1"), then
// turns opening at login on or off to match; that step's failure, if any (the choice stays stored).
std::optional<Failure> setKeepRunning(bool on, NativeLibraryModel& model, LoginItem& loginItem);
// Once, at launch: in background mode without the login marker, writes the marker and turns opening at
// login on when the item is not registered; a failure of that is ignored.
void migrateLoginItem(NativeLibraryModel& model, LoginItem& loginItem);

// `off` outside background mode, else what the login item reports.
Status status(const nlohmann::json& state, const LoginItem& loginItem);

} // namespace NativeBackgroundPolicy
} // namespace zav
