#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The desktop's secret store (GNOME Keyring, KWallet and others that speak the freedesktop.org Secret
// Service protocol), reached over the session D-Bus through libsecret. Secrets never touch a file of ours
// and are never logged.
//
// Items are generic passwords named by two attributes, "service" and "account"; at most one item per pair
// is kept. Every call blocks until the service answers; an unlock prompt, when one is allowed, waits for the
// user. Safe from any thread.
namespace zav {

// Status codes of secret-store requests, shared with the credential store. 0 is success; the other values
// are the ones its outcome rules are written in.
namespace SecretStatus {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t ioFailure = -36;       // the bus broke down or the service did not answer
inline constexpr std::int32_t invalidValue = -50;    // nothing to store
inline constexpr std::int32_t userCanceled = -128;   // the unlock prompt was dismissed or could not be shown
inline constexpr std::int32_t notAvailable = -25291; // no secret service on the session bus (or no bus)
inline constexpr std::int32_t authFailed = -25293;   // the service refused this program access
inline constexpr std::int32_t itemNotFound = -25300; // no item for this service and account
inline constexpr std::int32_t interactionNotAllowed = -25308; // the item is locked and no prompt was allowed
inline constexpr std::int32_t decode = -26275;          // the stored bytes are not the expected kind of text
inline constexpr std::int32_t internalFailure = -26276; // anything else the service reported
} // namespace SecretStatus

struct SecretLookup {
    std::int32_t status = SecretStatus::success;
    std::string secret; // the stored bytes, on success
    // With `interactionNotAllowed`: the keyring holding the item is locked (rather than access refused).
    bool keyringLocked = false;
};

// Finds the item of `service` and `account` and reads its secret. Without `interactive` no prompt is
// shown: an item in a locked keyring answers `interactionNotAllowed` with `keyringLocked`. With it, a locked
// keyring is unlocked through the desktop's prompt; a prompt the user dismisses (or that cannot be shown)
// answers `userCanceled`.
SecretLookup lookupSecret(const std::string& service, const std::string& account, bool interactive);

// Stores `secret` in the default keyring under `label`, replacing the item of the same service and
// account when there is one. Unlocking the keyring may prompt the user. Answers the status.
std::int32_t storeSecret(const std::string& service, const std::string& account, std::string_view secret,
                         const std::string& label);

// Deletes the items of `service` and `account`; `itemNotFound` when there were none.
std::int32_t clearSecret(const std::string& service, const std::string& account);

// Locks the default keyring, as the desktop does when the session locks. Answers the status.
std::int32_t lockDefaultKeyring();

// The status a failure reported by the bus or the service stands for, given its D-Bus error name
// ("org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.Secret.Error.IsLocked" …). Names nobody
// registered map to `internalFailure`.
std::int32_t secretStatusForErrorName(std::string_view errorName);

} // namespace zav
