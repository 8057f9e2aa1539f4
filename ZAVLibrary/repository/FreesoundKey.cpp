/*
 * Builds the closures that read, save and remove the stored key, and turns a snapshot of the
 * connection into the texts the page shows. freesoundConnectionView touches no store and works
 * from its input alone. The store's closures keep a reference to it, so the store must outlive
 * every copy of them.
 */
#include "repository/FreesoundKey.h"

namespace zav {
namespace {

// These outcomes mean that the store could not give an answer, unlike a key that is merely
// missing; they are what makes a retry worth offering.
bool freesoundStoreRefused(NativeCredentialRead::Case stored) {
    return stored == NativeCredentialRead::Case::failed || stored == NativeCredentialRead::Case::locked ||
           stored == NativeCredentialRead::Case::authorizationRequired;
}

} // namespace

std::string freesoundKeyService(bool comparisonBuild) {
    return comparisonBuild ? "com.zavlib.mac.a251" : "com.zavlib.mac";
}

FreesoundKeyAccess freesoundStoreKeyAccess(NativeCredentialStore& store, std::string service) {
    FreesoundKeyAccess access;
    // The store is captured by reference and the service name by copy. Any outcome but `available`
    // becomes none here; the reason reaches the view separately, through `stored`.
    access.provider = [&store, service]() -> std::optional<std::string> {
        NativeCredentialRead read = store.read(service, kFreesoundKeyAccount, false);
        if (read.kind != NativeCredentialRead::Case::available) {
            return std::nullopt;
        }
        return std::move(read.text);
    };
    access.save = [&store, service](const std::string& key) {
        return store.write(key, service, kFreesoundKeyAccount, false);
    };
    access.remove = [&store, service] { return store.remove(service, kFreesoundKeyAccount); };
    access.loadsInBackground = true;
    return access;
}

FreesoundKeyAccess freesoundInertKeyAccess() {
    // Each closure is filled in, so callers can invoke it without testing for an empty function.
    FreesoundKeyAccess access;
    access.provider = []() -> std::optional<std::string> { return std::nullopt; };
    access.save = [](const std::string&) { return false; };
    access.remove = [] { return false; };
    access.loadsInBackground = false;
    return access;
}

FreesoundConnectionView freesoundConnectionView(const FreesoundConnectionInput& input) {
    FreesoundConnectionView view;
    const bool refused = freesoundStoreRefused(input.stored);
    // Pending needs both parts: an unread key that isn't loaded in the background counts as not
    // connected, not as being checked.
    const bool pending = !input.token.read && input.loadsInBackground;
    view.retryVisible = refused;
    switch (input.stored) {
    case NativeCredentialRead::Case::failed:
        view.retryToolTip = "The saved credential couldn't be read. It has been kept; retry keyring access.";
        break;
    case NativeCredentialRead::Case::authorizationRequired:
        view.retryToolTip =
            "Allow this signed copy to access the saved credential. Your existing credential has been kept.";
        break;
    case NativeCredentialRead::Case::locked:
        view.retryToolTip = "Your login keyring is locked. Unlock it, then retry access.";
        break;
    default:
        break;
    }
    view.allowsEmptyAction = !input.connected && !pending;
    // The order decides when several states hold: connected with a locked keyring shows "Connected
    // · online search", while the retry stays visible.
    if (pending) {
        view.status = "Checking your Freesound key…";
    } else if (input.connected) {
        view.status = "Connected · online search";
    } else if (refused) {
        view.status = "Keyring access needed";
    } else if (input.rejected) {
        view.status = "API key rejected · replace it to reconnect";
    } else {
        view.status = "Not connected";
    }
    view.indicatorVisible = input.connected;
    // This follows the cached key, not the connection, so a rejected key that is still saved asks
    // for a replacement.
    view.keyPlaceholder =
        input.token.holdsKey() ? "Paste a key to replace the saved key" : "Paste your Freesound API key";
    // With results or a running search, emptyText stays none; pending sets a blank text instead,
    // which is a different value.
    if (input.resultsEmpty && !input.searching) {
        if (pending) {
            view.emptyText = "";
        } else if (input.rejected) {
            view.emptyText = "Replace the rejected API key to reconnect.";
        } else if (input.connected) {
            view.emptyText = "Search for a sound, or clear the search to browse.";
        } else {
            view.emptyText = "Connect Freesound to browse sounds.";
        }
    }
    return view;
}

} // namespace zav
