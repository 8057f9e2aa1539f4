/*
 * Keeps secrets behind a cache and three backend functions (read, write, remove) given at
 * construction. The two factories differ only in these functions: one set works on a map in
 * memory, the other on the desktop's keyring, whose lookups pass through
 * `credentialReadFromLookup`. Reads, writes and removals hold the store's lock from the cache
 * access to the end of the backend call, so cache and backend change together. The free functions
 * at the end turn backend statuses into read outcomes and user-facing sentences.
 */
#include "storage/app/NativeCredentialStore.h"

#include "platform/SecretService.h"
#include "platform/TestRun.h"

#include <unicode/utf8.h>

namespace zav {
namespace {

// `U8_NEXT` moves `offset` past one sequence and sets `c` negative when it is malformed. The bytes
// 41 FF first give 0x41, then a negative value, so the answer is false. The length bounds the
// loop, so a zero byte inside the text does not end the check.
bool isNonEmptyUtf8(const std::string& bytes) {
    if (bytes.empty()) {
        return false;
    }
    const auto* text = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(text, offset, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

// The memory store's items, with their own lock (taken inside the store's lock).
struct Box {
    std::mutex lock;
    std::unordered_map<NativeCredentialStore::Key, std::string, NativeCredentialStore::KeyHash> values;
};

} // namespace

std::size_t NativeCredentialStore::KeyHash::operator()(const Key& key) const {
    const std::size_t first = std::hash<std::string>()(key.service);
    const std::size_t second = std::hash<std::string>()(key.account);
    // The shifts and the sum make the mix depend on order, so swapping service and account
    // normally gives another hash. With a plain XOR, every key whose two parts are equal would
    // hash to 0.
    return first ^ (second + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
}

NativeCredentialStore::NativeCredentialStore(Reader reader, Writer writer, Remover remover)
    : reader_(std::move(reader))
    , writer_(std::move(writer))
    , remover_(std::move(remover)) {}

NativeCredentialStore& NativeCredentialStore::shared() {
    // Initialised once even when several threads arrive together, so the choice between memory and
    // keyring is fixed at the first call.
    static const std::unique_ptr<NativeCredentialStore> store = isTestRun() ? memory() : secretService();
    return *store;
}

std::unique_ptr<NativeCredentialStore> NativeCredentialStore::memory() {
    // Each of the three functions holds a copy of this pointer, so the items live as long as the
    // store that owns the functions. Every call makes a new box, so two memory stores share
    // nothing.
    auto box = std::make_shared<Box>();
    return std::make_unique<NativeCredentialStore>(
        [box](const std::string& service, const std::string& account, bool) {
            std::lock_guard guard(box->lock);
            const auto found = box->values.find(Key{service, account});
            return found == box->values.end() ? NativeCredentialRead::missing()
                                              : NativeCredentialRead::available(found->second);
        },
        [box](const std::string& service, const std::string& account, const std::string& value, bool) {
            std::lock_guard guard(box->lock);
            box->values[Key{service, account}] = value;
            return SecretStatus::success;
        },
        [box](const std::string& service, const std::string& account) {
            std::lock_guard guard(box->lock);
            // Erasing an absent key does nothing and still reports success, so `remove` answers
            // true for it.
            box->values.erase(Key{service, account});
            return SecretStatus::success;
        });
}

std::unique_ptr<NativeCredentialStore> NativeCredentialStore::secretService() {
    return std::make_unique<NativeCredentialStore>(
        [](const std::string& service, const std::string& account, bool interactive) {
            return credentialReadFromLookup(lookupSecret(service, account, interactive));
        },
        [](const std::string& service, const std::string& account, const std::string& value, bool) {
            // The last argument is built from the account alone, for example "ZAV Library:
            // freesound-api-key"; the secret must not get into it.
            return storeSecret(service, account, value, "ZAV Library: " + account);
        },
        [](const std::string& service, const std::string& account) { return clearSecret(service, account); });
}

NativeCredentialRead NativeCredentialStore::read(const std::string& service, const std::string& account,
                                                 bool interactive) {
    // Held during the backend call too, so an interactive read makes other threads wait until it
    // returns. The mutex is not recursive: a backend function must not call back into the same
    // store.
    std::lock_guard guard(lock_);
    const Key key{service, account};
    const auto cached = cache_.find(key);
    // An interactive read skips the cache; otherwise a cached `locked` would be answered again and
    // the user would never be prompted.
    if (!interactive && cached != cache_.end()) {
        return cached->second;
    }
    NativeCredentialRead outcome = reader_(service, account, interactive);
    // `missing` is left out of this list on purpose: it says the item is gone, so it replaces a
    // cached secret. `cached` is still valid here because nothing has changed the cache since the
    // lookup.
    if (cached != cache_.end() && cached->second.kind == NativeCredentialRead::Case::available &&
        (outcome.kind == NativeCredentialRead::Case::failed ||
         outcome.kind == NativeCredentialRead::Case::locked ||
         outcome.kind == NativeCredentialRead::Case::authorizationRequired)) {
        return cached->second;
    }
    // Unsuccessful outcomes are cached as well. After a `locked`, non-interactive reads keep
    // answering `locked` until an interactive read, a write or a removal replaces the entry.
    cache_.insert_or_assign(key, outcome);
    return outcome;
}

std::int32_t NativeCredentialStore::writeReportingStatus(const std::string& value, const std::string& service,
                                                         const std::string& account, bool deviceOnly) {
    if (value.empty()) {
        return SecretStatus::invalidValue;
    }
    std::lock_guard guard(lock_);
    const std::int32_t status = writer_(service, account, value, deviceOnly);
    // The cache follows the backend, never the other way round: caching before the write succeeded
    // would let reads return a secret that was not stored.
    if (status == SecretStatus::success) {
        cache_.insert_or_assign(Key{service, account}, NativeCredentialRead::available(value));
    }
    return status;
}

bool NativeCredentialStore::write(const std::string& value, const std::string& service,
                                  const std::string& account, bool deviceOnly) {
    return writeReportingStatus(value, service, account, deviceOnly) == SecretStatus::success;
}

bool NativeCredentialStore::remove(const std::string& service, const std::string& account) {
    std::lock_guard guard(lock_);
    const std::int32_t status = remover_(service, account);
    if (status != SecretStatus::success && status != SecretStatus::itemNotFound) {
        return false;
    }
    // Storing `missing` instead of erasing the entry lets the next non-interactive read answer
    // without asking the backend.
    cache_.insert_or_assign(Key{service, account}, NativeCredentialRead::missing());
    return true;
}

NativeCredentialRead credentialReadFromLookup(const SecretLookup& lookup) {
    switch (lookup.status) {
    case SecretStatus::success:
        // A successful lookup can still become a failed read: an empty secret or malformed text
        // turns into `decode`.
        return isNonEmptyUtf8(lookup.secret) ? NativeCredentialRead::available(lookup.secret)
                                             : NativeCredentialRead::failed(SecretStatus::decode);
    case SecretStatus::itemNotFound:
        return NativeCredentialRead::missing();
    case SecretStatus::interactionNotAllowed:
        // One status covers two situations, and only the `keyringLocked` flag tells them apart.
        return lookup.keyringLocked ? NativeCredentialRead::locked()
                                    : NativeCredentialRead::authorizationRequired();
    case SecretStatus::authFailed:
    case SecretStatus::userCanceled:
        return NativeCredentialRead::authorizationRequired();
    default:
        return NativeCredentialRead::failed(lookup.status);
    }
}

// Expects a status from a write or from a `failed` read. The `locked` and `authorizationRequired`
// outcomes carry status 0, which has no sentence of its own here and would end in the default.
std::string credentialFailureSentence(std::int32_t status) {
    switch (status) {
    case SecretStatus::notAvailable:
        return "No secret service is running, so the key cannot be kept. Start your desktop's keyring (such "
               "as "
               "GNOME Keyring or KWallet) and try again.";
    case SecretStatus::interactionNotAllowed:
        return "Your keyring is locked. Unlock it and try again.";
    case SecretStatus::authFailed:
    case SecretStatus::userCanceled:
        return "Access to your keyring was not allowed. Allow it and try again.";
    case SecretStatus::ioFailure:
        return "Your keyring did not answer. Try again.";
    case SecretStatus::decode:
        return "The stored key could not be read. Enter it again.";
    case SecretStatus::invalidValue:
        return "There is no key to keep. Enter the key first.";
    case SecretStatus::itemNotFound:
        return "No key is stored. Enter the key first.";
    default:
        return "Your keyring reported an error (status " + std::to_string(status) + "). Try again.";
    }
}

} // namespace zav
