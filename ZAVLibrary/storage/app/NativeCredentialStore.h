#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

// Secrets the user gives the application (the sound repository's API key, account "freesound-api-key")
// live in the desktop's secret store, one item per service and account. The service is "com.zavlib.mac",
// or "com.zavlib.mac.a251" for a comparison build; callers choose it. A small cache answers repeated
// non-interactive reads without asking the secret store again.
//
// Secrets are never logged and never written anywhere but the secret store (or, in a test run, memory).
namespace zav {

// The outcome of a read.
struct NativeCredentialRead {
    enum class Case {
        available,             // the stored secret: UTF-8 text, not empty
        failed,                // the store failed in another way; `status` says how
        missing,               // no item for this service and account
        locked,                // the keyring is locked and no prompt was allowed
        authorizationRequired, // the user must consent first, or refused or failed to
    };

    Case kind = Case::missing;
    std::string text;        // with `available`
    std::int32_t status = 0; // with `failed`

    static NativeCredentialRead available(std::string text) { return {Case::available, std::move(text), 0}; }
    static NativeCredentialRead failed(std::int32_t status) { return {Case::failed, {}, status}; }
    static NativeCredentialRead missing() { return {Case::missing, {}, 0}; }
    static NativeCredentialRead locked() { return {Case::locked, {}, 0}; }
    static NativeCredentialRead authorizationRequired() { return {Case::authorizationRequired, {}, 0}; }

    // Equal cases with equal payloads.
    friend bool operator==(const NativeCredentialRead& a, const NativeCredentialRead& b) {
        return a.kind == b.kind && a.text == b.text && a.status == b.status;
    }
};

// Any thread may call the store; one lock around every operation serialises all requests, and the cache is
// touched only under it. No operation throws.
class NativeCredentialStore {
public:
    struct Key {
        std::string service;
        std::string account;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    // The backend: read an item (with or without prompts), write one (0 is success), remove one (0 or
    // `SecretStatus::itemNotFound` mean it is gone).
    using Reader = std::function<NativeCredentialRead(const std::string& service, const std::string& account,
                                                      bool interactive)>;
    using Writer = std::function<std::int32_t(const std::string& service, const std::string& account,
                                              const std::string& value, bool deviceOnly)>;
    using Remover = std::function<std::int32_t(const std::string& service, const std::string& account)>;

    NativeCredentialStore(Reader reader, Writer writer, Remover remover);
    NativeCredentialStore(const NativeCredentialStore&) = delete;
    NativeCredentialStore& operator=(const NativeCredentialStore&) = delete;

    // The process's store, made on first use: in memory in a test run, else the desktop's secret store.
    static NativeCredentialStore& shared();

    // A new store that keeps its items in memory only.
    static std::unique_ptr<NativeCredentialStore> memory();

    // A new store over the desktop's Secret Service (libsecret). `deviceOnly` has no meaning there: items
    // live in the user's default keyring either way.
    static std::unique_ptr<NativeCredentialStore> secretService();

    // Without `interactive`, a cached outcome answers at once. A failure, `locked` or
    // `authorizationRequired` never hides a secret read before: the cached secret is answered and kept.
    NativeCredentialRead read(const std::string& service, const std::string& account, bool interactive);

    // Stores `value`; true when stored. An empty value is refused at once. A failed write leaves the cache
    // as it was.
    bool write(const std::string& value, const std::string& service, const std::string& account,
               bool deviceOnly);

    // The same, answering the status (0 when stored) so the caller can say why it failed.
    std::int32_t writeReportingStatus(const std::string& value, const std::string& service,
                                      const std::string& account, bool deviceOnly);

    // Removes the item; true when it is gone (also when there was none), and the cache then says `missing`.
    bool remove(const std::string& service, const std::string& account);

private:
    std::mutex lock_;
    std::unordered_map<Key, NativeCredentialRead, KeyHash> cache_;
    Reader reader_;
    Writer writer_;
    Remover remover_;
};

// The outcome of a Secret Service lookup, by the store's rules: the bytes must be non-empty UTF-8 text,
// else `failed` with `SecretStatus::decode`; a locked keyring without prompt is `locked`; a refusal is
// `authorizationRequired`; no item is `missing`; anything else is `failed` with its status.
struct SecretLookup;
NativeCredentialRead credentialReadFromLookup(const SecretLookup& lookup);

// One sentence for the user about a failed write or read status, saying what to do next.
std::string credentialFailureSentence(std::int32_t status);

} // namespace zav
