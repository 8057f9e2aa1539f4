#pragma once

#include "storage/app/NativeCredentialStore.h"

#include <functional>
#include <optional>
#include <string>

// The user's Freesound API key as the repository page keeps it: one item of the desktop's secret store
// (account "freesound-api-key", service "com.zavlib.mac" or "com.zavlib.mac.a251" in a comparison
// build), read, saved and removed through the credential store, and what the page shows about it.
// The key is never logged and never written anywhere but the secret store.
namespace zav {

inline constexpr const char* kFreesoundKeyAccount = "freesound-api-key";

// The secret store's service for this build.
std::string freesoundKeyService(bool comparisonBuild);

// How the page reaches the stored key. `provider` may run on any thread (the page reads it in the
// background when `loadsInBackground`); `save` and `remove` run on the main thread.
struct FreesoundKeyAccess {
    std::function<std::optional<std::string>()> provider;
    std::function<bool(const std::string& key)> save;
    std::function<bool()> remove;
    bool loadsInBackground = false;
};

// The store's closures for `service`: the provider reads without prompting and gives the text only for
// `available`; save writes; remove counts an item already gone as removed. Read in the background.
FreesoundKeyAccess freesoundStoreKeyAccess(NativeCredentialStore& store, std::string service);

// For the "ZAVFrameMeter" diagnostic: no key, saves and removals that fail, nothing in the background; the
// secret store is never touched.
FreesoundKeyAccess freesoundInertKeyAccess();

// The key as the page last read it: not read yet, read and absent, or read and present.
struct FreesoundTokenCache {
    bool read = false;
    std::optional<std::string> key;

    static FreesoundTokenCache absent() { return {true, std::nullopt}; }
    static FreesoundTokenCache present(std::string key) { return {true, std::move(key)}; }
    bool holdsKey() const { return read && key.has_value(); }
};

// What the page shows of the connection, from its state and a fresh (cached) read of the store.
struct FreesoundConnectionInput {
    FreesoundTokenCache token;
    bool loadsInBackground = false;
    bool connected = false;
    bool rejected = false;
    NativeCredentialRead::Case stored = NativeCredentialRead::Case::missing;
    bool searching = false;
    bool resultsEmpty = true;
};

struct FreesoundConnectionView {
    bool retryVisible = false;
    std::string retryToolTip;
    bool allowsEmptyAction = false;
    std::string status;
    bool indicatorVisible = false;
    std::string keyPlaceholder;
    // The results list's empty text, when the list is empty and idle.
    std::optional<std::string> emptyText;
    friend bool operator==(const FreesoundConnectionView&, const FreesoundConnectionView&) = default;
};

FreesoundConnectionView freesoundConnectionView(const FreesoundConnectionInput& input);

// The texts of the key row and its failures.
inline constexpr const char* kFreesoundRetryTitle = "Retry keyring access…";
inline constexpr const char* kFreesoundSaveFailed = "Could not save the key in the keyring.";
inline constexpr const char* kFreesoundRemoveFailed = "Could not remove the key from the keyring.";

} // namespace zav
