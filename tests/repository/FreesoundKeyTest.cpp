/*
 * Checks the closures that read, save and remove the Freesound key, and the texts the connection
 * view derives from the key's state. A scripted secret store stands behind the real
 * NativeCredentialStore, giving set answers and recording the service names it is asked for. The
 * view tests need no store: they fill in an input and compare the view computed from it.
 */
#include "repository/FreesoundKey.h"

#include "platform/SecretService.h"

#include <gtest/gtest.h>

#include <memory>

namespace zav {
namespace {

using Case = NativeCredentialRead::Case;

// A secret store that answers as the test says and counts what is asked of it.
struct ScriptedSecrets {
    // Read when a closure runs, not when the store is built, so a test can change the answers
    // between calls.
    NativeCredentialRead answer = NativeCredentialRead::missing();
    std::int32_t writeStatus = SecretStatus::success;
    std::int32_t removeStatus = SecretStatus::success;
    // Records the service of reads, writes and removals alike, in call order.
    std::vector<std::string> services;
    int writes = 0;

    // The closures point back to this object, so it must outlive the stores it makes.
    std::unique_ptr<NativeCredentialStore> store() {
        return std::make_unique<NativeCredentialStore>(
            [this](const std::string& service, const std::string&, bool) {
                services.push_back(service);
                return answer;
            },
            [this](const std::string& service, const std::string&, const std::string&, bool) {
                services.push_back(service);
                ++writes;
                return writeStatus;
            },
            [this](const std::string& service, const std::string&) {
                services.push_back(service);
                return removeStatus;
            });
    }
};

TEST(FreesoundKey, theStoreClosuresUseTheBuildsServiceAndGiveTextOnlyWhenAvailable) {
    EXPECT_EQ(freesoundKeyService(false), "com.zavlib.mac");
    EXPECT_EQ(freesoundKeyService(true), "com.zavlib.mac.a251");

    ScriptedSecrets secrets;
    auto store = secrets.store();
    // The access works through the store it was given, which therefore has to stay alive as long
    // as the access is used.
    const FreesoundKeyAccess access = freesoundStoreKeyAccess(*store, freesoundKeyService(true));
    EXPECT_TRUE(access.loadsInBackground);
    for (const NativeCredentialRead& answer :
         {NativeCredentialRead::missing(), NativeCredentialRead::locked(),
          NativeCredentialRead::authorizationRequired(), NativeCredentialRead::failed(-67853)}) {
        // A new store for each answer, because a store can remember a key, as the saved one below
        // shows, and the rows must not affect one another.
        auto fresh = secrets.store();
        secrets.answer = answer;
        EXPECT_FALSE(freesoundStoreKeyAccess(*fresh, "s").provider()) << int(answer.kind);
    }
    // The loop above used the service "s", which would fail the service check at the end.
    secrets.services.clear();
    secrets.answer = NativeCredentialRead::available("k3y");
    EXPECT_EQ(access.provider(), "k3y");
    EXPECT_TRUE(access.save("new"));
    secrets.writeStatus = SecretStatus::ioFailure;
    EXPECT_FALSE(access.save("other"));
    // The script still answers "k3y", so "new" comes from what the store remembers of the last
    // successful save.
    EXPECT_EQ(access.provider(), "new") << "a failed save keeps the saved key";
    secrets.removeStatus = SecretStatus::itemNotFound;
    EXPECT_TRUE(access.remove()) << "a key already gone counts as removed";
    for (const std::string& service : secrets.services) {
        EXPECT_EQ(service, "com.zavlib.mac.a251") << "a comparison build never reaches the regular key";
    }
}

// Without a store behind it, reading gives no key and saving and removing report failure instead
// of pretending to work.
TEST(FreesoundKey, theDiagnosticAccessNeverTouchesTheStore) {
    const FreesoundKeyAccess access = freesoundInertKeyAccess();
    EXPECT_FALSE(access.loadsInBackground);
    EXPECT_FALSE(access.provider());
    EXPECT_FALSE(access.save("key"));
    EXPECT_FALSE(access.remove());
}

TEST(FreesoundKey, theConnectionViewFollowsTheKeyAndTheStore) {
    struct Row {
        const char* name;
        FreesoundConnectionInput input;
        const char* status;
        bool retry;
        const char* emptyText;
    };
    // The token is left at its default, neither present nor absent, which together with background
    // loading means the read is still under way.
    FreesoundConnectionInput pending;
    pending.loadsInBackground = true;
    FreesoundConnectionInput connected;
    connected.token = FreesoundTokenCache::present("k");
    connected.connected = true;
    // The same absent token as in the last row; only the stored case differs, and it alone brings
    // up the retry.
    FreesoundConnectionInput locked;
    locked.token = FreesoundTokenCache::absent();
    locked.stored = Case::locked;
    FreesoundConnectionInput rejected;
    rejected.token = FreesoundTokenCache::present("k");
    rejected.rejected = true;
    FreesoundConnectionInput none;
    none.token = FreesoundTokenCache::absent();
    const std::vector<Row> table = {
        {"pending", pending, "Checking your Freesound key…", false, ""},
        {"connected", connected, "Connected · online search", false,
         "Search for a sound, or clear the search to browse."},
        {"locked", locked, "Keyring access needed", true, "Connect Freesound to browse sounds."},
        {"rejected", rejected, "API key rejected · replace it to reconnect", false,
         "Replace the rejected API key to reconnect."},
        {"none", none, "Not connected", false, "Connect Freesound to browse sounds."},
    };
    for (const Row& row : table) {
        const FreesoundConnectionView view = freesoundConnectionView(row.input);
        EXPECT_EQ(view.status, row.status) << row.name;
        EXPECT_EQ(view.retryVisible, row.retry) << row.name;
        // Wrapping the expected text keeps an empty text apart from no text: a pending read gives
        // "", while a running search gives none.
        EXPECT_EQ(view.emptyText, std::optional<std::string>(row.emptyText)) << row.name;
        EXPECT_EQ(view.indicatorVisible, row.input.connected) << row.name;
    }
    EXPECT_FALSE(freesoundConnectionView(pending).allowsEmptyAction) << "no action while the read is pending";
    EXPECT_TRUE(freesoundConnectionView(none).allowsEmptyAction);
    // The wording depends on whether there is a key to replace.
    EXPECT_EQ(freesoundConnectionView(connected).keyPlaceholder, "Paste a key to replace the saved key");
    EXPECT_EQ(freesoundConnectionView(none).keyPlaceholder, "Paste your Freesound API key");

    // Only cases where a saved key may exist but could not be read explain the retry; missing and
    // available leave the tip empty.
    for (const auto& [stored, tip] : std::vector<std::pair<Case, std::string>>{
             {Case::failed, "The saved credential couldn't be read. It has been kept; retry keyring access."},
             {Case::authorizationRequired,
              "Allow this signed copy to access the saved credential. Your existing credential has been kept."},
             {Case::locked, "Your login keyring is locked. Unlock it, then retry access."},
             {Case::missing, ""},
             {Case::available, ""}}) {
        // Starts from the row without a key and changes one field, so the tip can depend only on
        // the stored case.
        FreesoundConnectionInput input = none;
        input.stored = stored;
        EXPECT_EQ(freesoundConnectionView(input).retryToolTip, tip);
    }
    // Still connected, so it is the running search alone that takes the empty text away.
    FreesoundConnectionInput searching = connected;
    searching.searching = true;
    EXPECT_FALSE(freesoundConnectionView(searching).emptyText) << "the loading view speaks while searching";
}

} // namespace
} // namespace zav
