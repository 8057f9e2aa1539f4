/*
 * Keeps named secrets in the desktop's keyring through blocking libsecret calls and turns their
 * outcomes into plain status codes. Each request first calls `connect`, stops with its status when
 * there is no service, and otherwise makes its own libsecret call. A GError goes through
 * `errorName` to `secretStatusForErrorName`, so the mapping from D-Bus names to codes lives in one
 * function. Apart from the constant schema, the code here shares no state between requests.
 */
#include "platform/SecretService.h"

#include <libsecret/secret.h>

#include <array>
#include <memory>

namespace zav {
namespace {

// The attributes that name an item; the schema name keeps our items apart from other programs' items.
const SecretSchema* credentialSchema() {
    // Built once, on first use, and kept for the life of the process, so the pointer handed to
    // libsecret stays valid. C++ lets a single thread run the initialiser while others wait.
    static const SecretSchema schema = [] {
        SecretSchema value{};
        value.name = "com.zavlib.mac.Credential";
        value.flags = SECRET_SCHEMA_NONE;
        value.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        value.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        // The entry with a null name ends the attribute list.
        value.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return value;
    }();
    return &schema;
}

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct TableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
// Frees the nodes and drops the reference held on each object, so an item borrowed from the list
// is good only while the list lives.
struct ObjectListFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};

using ServicePointer = std::unique_ptr<SecretService, ObjectUnref>;
using CollectionPointer = std::unique_ptr<SecretCollection, ObjectUnref>;
using TablePointer = std::unique_ptr<GHashTable, TableUnref>;
using ValuePointer = std::unique_ptr<SecretValue, ValueUnref>;
using ObjectList = std::unique_ptr<GList, ObjectListFree>;

// Holds a GError filled in by a call and hands it over to a smart pointer.
class ErrorSlot {
public:
    ~ErrorSlot() {
        if (error_ != nullptr) {
            g_error_free(error_);
        }
    }
    // Lets `&error` be passed where a call expects a `GError**`. The slot starts out null, as GLib
    // requires, and takes one error, so a second call in the same function needs a slot of its
    // own.
    GError** operator&() { return &error_; }
    const GError* get() const { return error_; }
    explicit operator bool() const { return error_ != nullptr; }

private:
    GError* error_ = nullptr;
};

// An error sent by the other side carries its D-Bus name; one raised locally gets a name encoded
// from its domain and code. Both calls return a new string, freed here. An encoded name that is
// not in the table ends as `internalFailure`.
std::string errorName(const GError* error) {
    gchar* name = g_dbus_error_is_remote_error(error) ? g_dbus_error_get_remote_error(error)
                                                      : g_dbus_error_encode_gerror(error);
    std::string text = name != nullptr ? name : "";
    g_free(name);
    return text;
}

std::int32_t statusFor(const GError* error) {
    return secretStatusForErrorName(errorName(error));
}

// The service, or the status that says why there is none. Connecting fails when there is no session bus
// or nothing on it answers for the Secret Service: both mean there is no secret store to use.
struct Connection {
    ServicePointer service;
    std::int32_t status = SecretStatus::success;
};

// On return `service` is set only together with `success`; callers test the pointer and pass the
// status on.
Connection connect() {
    ErrorSlot error;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (service == nullptr || error) {
        if (service != nullptr) {
            g_object_unref(service);
        }
        // libsecret keeps the proxy it made; let it go so that a service started later is found.
        secret_service_disconnect();
        // The slot owns the error, so it can still be read after the disconnect. A NoReply here
        // maps to `ioFailure` and is answered as `notAvailable`, while AccessDenied stays
        // `authFailed`.
        const std::int32_t status = error ? statusFor(error.get()) : SecretStatus::notAvailable;
        return {nullptr, status == SecretStatus::internalFailure || status == SecretStatus::ioFailure
                             ? SecretStatus::notAvailable
                             : status};
    }
    return {ServicePointer(service), SecretStatus::success};
}

// Both attributes go in, since an item is named by the pair. The closing null ends the variable
// argument list.
TablePointer attributesFor(const std::string& service, const std::string& account) {
    return TablePointer(secret_attributes_build(credentialSchema(), "service", service.c_str(), "account",
                                                account.c_str(), nullptr));
}

} // namespace

// Looks for an exact match first, then for the prefix of the spawn errors, and otherwise answers
// `internalFailure`.
std::int32_t secretStatusForErrorName(std::string_view name) {
    struct Mapping {
        std::string_view name;
        std::int32_t status;
    };
    // The array size must equal the number of rows. A spare element would hold an empty name with
    // status 0, and `errorName` can yield an empty name, so a failure would then read as success.
    static constexpr std::array<Mapping, 15> kMappings = {{
        {"org.freedesktop.DBus.Error.ServiceUnknown", SecretStatus::notAvailable},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", SecretStatus::notAvailable},
        {"org.freedesktop.DBus.Error.NoServer", SecretStatus::notAvailable},
        {"org.freedesktop.DBus.Error.FileNotFound", SecretStatus::notAvailable},
        {"org.freedesktop.DBus.Error.AccessDenied", SecretStatus::authFailed},
        {"org.freedesktop.DBus.Error.AuthFailed", SecretStatus::authFailed},
        {"org.freedesktop.DBus.Error.NoReply", SecretStatus::ioFailure},
        {"org.freedesktop.DBus.Error.Timeout", SecretStatus::ioFailure},
        {"org.freedesktop.DBus.Error.TimedOut", SecretStatus::ioFailure},
        {"org.freedesktop.DBus.Error.Disconnected", SecretStatus::ioFailure},
        {"org.freedesktop.DBus.Error.IOError", SecretStatus::ioFailure},
        {"org.freedesktop.DBus.Error.LimitsExceeded", SecretStatus::ioFailure},
        {"org.freedesktop.Secret.Error.IsLocked", SecretStatus::interactionNotAllowed},
        {"org.freedesktop.Secret.Error.NoSuchObject", SecretStatus::itemNotFound},
        {"org.freedesktop.Secret.Error.NoSession", SecretStatus::internalFailure},
    }};
    for (const auto& mapping : kMappings) {
        if (mapping.name == name) {
            return mapping.status;
        }
    }
    // The bus could not start the service it was asked for.
    if (name.starts_with("org.freedesktop.DBus.Error.Spawn")) {
        return SecretStatus::notAvailable;
    }
    return SecretStatus::internalFailure;
}

SecretLookup lookupSecret(const std::string& service, const std::string& account, bool interactive) {
    Connection connection = connect();
    if (!connection.service) {
        return {connection.status, {}, false};
    }
    const TablePointer attributes = attributesFor(service, account);
    // The secret is fetched along with the search, so no second request is needed. The unlock flag
    // is what permits a prompt.
    const auto flags = static_cast<SecretSearchFlags>(
        SECRET_SEARCH_LOAD_SECRETS | (interactive ? SECRET_SEARCH_UNLOCK : SECRET_SEARCH_NONE));
    ErrorSlot error;
    ObjectList items(secret_service_search_sync(connection.service.get(), credentialSchema(),
                                                attributes.get(), flags, nullptr, &error));
    // Tested before the list, because a failed search also returns null and would otherwise pass
    // for `itemNotFound`.
    if (error) {
        return {statusFor(error.get()), {}, false};
    }
    if (!items) {
        return {SecretStatus::itemNotFound, {}, false};
    }
    // Without the flag that asks for all matches the search returns at most one item, so the first
    // node is the whole answer. `items` keeps ownership of it.
    auto* item = static_cast<SecretItem*>(items->data);
    if (secret_item_get_locked(item)) {
        // Still locked after an unlock was allowed: the user dismissed the prompt, or none could be shown.
        return interactive ? SecretLookup{SecretStatus::userCanceled, {}, false}
                           : SecretLookup{SecretStatus::interactionNotAllowed, {}, true};
    }
    // Reached only for an unlocked item. A locked one has no secret loaded, so without the test
    // above it would be reported as `decode`.
    const ValuePointer value(secret_item_get_secret(item));
    if (!value) {
        return {SecretStatus::decode, {}, false};
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    if (bytes == nullptr) {
        return {SecretStatus::decode, {}, false};
    }
    // Copies by length, which keeps NUL bytes inside the secret and lets the result outlive
    // `value`.
    return {SecretStatus::success, std::string(bytes, length), false};
}

std::int32_t storeSecret(const std::string& service, const std::string& account, std::string_view secret,
                         const std::string& label) {
    Connection connection = connect();
    if (!connection.service) {
        return connection.status;
    }
    const TablePointer attributes = attributesFor(service, account);
    // The size is passed explicitly because a `string_view` need not end in NUL. libsecret keeps
    // its own copy of the bytes.
    const ValuePointer value(
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    ErrorSlot error;
    const gboolean stored =
        secret_service_store_sync(connection.service.get(), credentialSchema(), attributes.get(),
                                  SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, &error);
    if (error) {
        return statusFor(error.get());
    }
    // False without an error still counts as a failure, so success is answered only when the
    // service confirmed the store.
    return stored ? SecretStatus::success : SecretStatus::internalFailure;
}

std::int32_t clearSecret(const std::string& service, const std::string& account) {
    Connection connection = connect();
    if (!connection.service) {
        return connection.status;
    }
    const TablePointer attributes = attributesFor(service, account);
    ErrorSlot error;
    const gboolean cleared = secret_service_clear_sync(connection.service.get(), credentialSchema(),
                                                       attributes.get(), nullptr, &error);
    if (error) {
        return statusFor(error.get());
    }
    // Here false without an error means that nothing was deleted, which is `itemNotFound` rather
    // than a failure.
    return cleared ? SecretStatus::success : SecretStatus::itemNotFound;
}

std::int32_t lockDefaultKeyring() {
    Connection connection = connect();
    if (!connection.service) {
        return connection.status;
    }
    ErrorSlot error;
    // The alias is resolved to whichever keyring is the default at this moment. No error and no
    // collection means the alias points nowhere.
    const CollectionPointer collection(secret_collection_for_alias_sync(
        connection.service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
    if (error) {
        return statusFor(error.get());
    }
    if (!collection) {
        return SecretStatus::itemNotFound;
    }
    // A one-element list on the stack. It borrows the collection, which its smart pointer still
    // releases, so the list must not be freed.
    GList objects{};
    objects.data = collection.get();
    ErrorSlot lockError;
    // The count of locked objects is not looked at; the status rests on `lockError` alone.
    secret_service_lock_sync(connection.service.get(), &objects, nullptr, nullptr, &lockError);
    return lockError ? statusFor(lockError.get()) : SecretStatus::success;
}

} // namespace zav
