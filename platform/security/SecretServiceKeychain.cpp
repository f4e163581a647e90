#include "platform/security/SecretServiceKeychain.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"

namespace platform {

namespace {

// What one Secret Service call came to.
enum class Outcome {
    done,
    notFound,
    duplicate,
    locked,
    dismissed,
    refused,
    unavailable,
    noDefaultCollection,
    badQuery,
    failed,
};

// The one table from Secret Service outcomes to the keychain's status numbers. The numbers decide the
// owner's repair screens and appear in the owner's sentences, so no other place maps them.
constexpr std::pair<Outcome, OSStatus> statusTable[] = {
    {Outcome::done, errSecSuccess},
    {Outcome::notFound, errSecItemNotFound},                  // no item has these attributes
    {Outcome::duplicate, errSecDuplicateItem},                // an item with these attributes is already there
    {Outcome::locked, errSecInteractionNotAllowed},           // locked, and unlocking would need a prompt
    {Outcome::dismissed, errSecUserCanceled},                 // a prompt was dismissed or the call cancelled
    {Outcome::refused, errSecAuthFailed},                     // the service or the bus refused access
    {Outcome::unavailable, errSecNotAvailable},               // no session bus, no Secret Service, or it went away
    {Outcome::noDefaultCollection, errSecNoDefaultKeychain},  // the service has no default collection
    {Outcome::badQuery, errSecParam},                         // a query without a service, or an add without data
    {Outcome::failed, errSecInternalComponent},               // anything else the service answered
};

// The longest a call made on the main actor waits: the guard must go on answering.
constexpr std::chrono::milliseconds mainActorBound{500};

const Logger& log() {
    static const Logger logger("keychain");
    return logger;
}

OSStatus statusOf(Outcome outcome) {
    for (const auto& [o, status] : statusTable)
        if (o == outcome) return status;
    return errSecInternalComponent;
}

bool isRemote(const GError* error, const char* name) {
    if (!g_dbus_error_is_remote_error(error)) return false;
    gchar* remote = g_dbus_error_get_remote_error(error);
    bool same = remote && std::string(remote) == name;
    g_free(remote);
    return same;
}

// Classifies a failed call. A call that failed without an error is a prompt that was dismissed: libsecret
// reports a dismissal that way, and it must never count as success.
Outcome outcomeOf(const GError* error) {
    if (!error) return Outcome::dismissed;
    if (error->domain == secret_error_get_quark()) {
        switch (error->code) {
            case SECRET_ERROR_IS_LOCKED: return Outcome::locked;
            case SECRET_ERROR_NO_SUCH_OBJECT: return Outcome::notFound;
            case SECRET_ERROR_ALREADY_EXISTS: return Outcome::duplicate;
            default: return Outcome::failed;
        }
    }
    if (isRemote(error, "org.freedesktop.Secret.Error.IsLocked")) return Outcome::locked;
    if (isRemote(error, "org.freedesktop.Secret.Error.NoSuchObject")) return Outcome::notFound;
    if (error->domain == g_dbus_error_quark()) {
        switch (error->code) {
            case G_DBUS_ERROR_ACCESS_DENIED:
            case G_DBUS_ERROR_AUTH_FAILED: return Outcome::refused;
            case G_DBUS_ERROR_SERVICE_UNKNOWN:
            case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
            case G_DBUS_ERROR_NO_REPLY:
            case G_DBUS_ERROR_TIMEOUT:
            case G_DBUS_ERROR_TIMED_OUT:
            case G_DBUS_ERROR_DISCONNECTED:
            case G_DBUS_ERROR_NO_SERVER:
            case G_DBUS_ERROR_NO_NETWORK:
            case G_DBUS_ERROR_BAD_ADDRESS:
            case G_DBUS_ERROR_FILE_NOT_FOUND:
            case G_DBUS_ERROR_LIMITS_EXCEEDED:
            case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
            case G_DBUS_ERROR_SPAWN_FORK_FAILED:
            case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
            case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
            case G_DBUS_ERROR_SPAWN_FAILED:
            case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
            case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
            case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
            case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
            case G_DBUS_ERROR_SPAWN_FILE_INVALID:
            case G_DBUS_ERROR_SPAWN_NO_MEMORY: return Outcome::unavailable;
            default: return Outcome::failed;
        }
    }
    if (error->domain == g_io_error_quark()) {
        switch (error->code) {
            case G_IO_ERROR_CANCELLED: return Outcome::dismissed;
            case G_IO_ERROR_PERMISSION_DENIED: return Outcome::refused;
            case G_IO_ERROR_CLOSED:
            case G_IO_ERROR_NOT_FOUND:
            case G_IO_ERROR_TIMED_OUT:
            case G_IO_ERROR_CONNECTION_REFUSED:
            case G_IO_ERROR_CONNECTION_CLOSED:
            case G_IO_ERROR_NOT_CONNECTED: return Outcome::unavailable;
            default: return Outcome::failed;
        }
    }
    return Outcome::failed;
}

// Takes a GError out of a failed call and frees it.
Outcome takeOutcome(GError*& error) {
    Outcome o = outcomeOf(error);
    g_clear_error(&error);
    return o;
}

const SecretSchema* itemSchema() {
    // Made once and kept: libsecret holds schemas by pointer.
    static SecretSchema* schema = secret_schema_new("com.quorix.vestagon.Item", SECRET_SCHEMA_NONE,  //
                                                    "service", SECRET_SCHEMA_ATTRIBUTE_STRING,       //
                                                    "account", SECRET_SCHEMA_ATTRIBUTE_STRING,       //
                                                    "accessible", SECRET_SCHEMA_ATTRIBUTE_STRING,    //
                                                    static_cast<const char*>(nullptr));
    return schema;
}

struct HashTable {
    GHashTable* table;
    HashTable() : table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free)) {}
    explicit HashTable(GHashTable* adopted) : table(adopted) {}
    ~HashTable() {
        if (table) g_hash_table_unref(table);
    }
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;
    void set(const char* key, const std::string& value) {
        g_hash_table_replace(table, g_strdup(key), g_strdup(value.c_str()));
    }
    std::string get(const char* key) const {
        const auto* v = static_cast<const char*>(g_hash_table_lookup(table, key));
        return v ? v : "";
    }
};

struct ItemList {
    GList* items = nullptr;
    ItemList() = default;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    bool empty() const { return items == nullptr; }
    template <class F>
    void each(F f) const {
        for (GList* l = items; l; l = l->next) f(static_cast<SecretItem*>(l->data));
    }
    bool anyLocked() const {
        bool locked = false;
        each([&](SecretItem* item) { locked = locked || secret_item_get_locked(item); });
        return locked;
    }
};

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

SecretValue* newValue(const Data& bytes) {
    static const char empty[] = "";
    const char* start = bytes.empty() ? empty : reinterpret_cast<const char*>(bytes.data());
    return secret_value_new(start, static_cast<gssize>(bytes.size()), "application/octet-stream");
}

/// The attributes a query addresses: its service and, when it names one, its account.
bool fillMatch(const KeychainDictionary& query, HashTable& match) {
    if (auto cls = stringValue(query, kSecClass); cls && *cls != kSecClassGenericPassword) return false;
    auto service = stringValue(query, kSecAttrService);
    if (!service) return false;
    match.set("service", *service);
    if (auto account = stringValue(query, kSecAttrAccount)) match.set("account", *account);
    return true;
}

}  // namespace

struct SecretServiceKeychain::Connection {
    SecretService* service = nullptr;
    // The call under way's; cancelled when its time is up.
    GCancellable* cancellable = nullptr;
    ~Connection() {
        if (service) g_object_unref(service);
    }

    Outcome search(const HashTable& match, bool loadSecrets, ItemList& found) {
        GError* error = nullptr;
        // Never SECRET_SEARCH_UNLOCK: unlocking may show a prompt.
        auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0));
        found.items = secret_service_search_sync(service, itemSchema(), match.table, flags, cancellable, &error);
        if (error) return takeOutcome(error);
        return Outcome::done;
    }

    /// Applies `change` to every item `match` finds, as long as each change succeeds.
    template <class F>
    Outcome changeEach(const HashTable& match, F change) {
        ItemList found;
        if (Outcome o = search(match, false, found); o != Outcome::done) return o;
        if (found.empty()) return Outcome::notFound;
        // Changing a locked item would need an unlock, and a partial change helps nobody.
        if (found.anyLocked()) return Outcome::locked;
        Outcome result = Outcome::done;
        found.each([&](SecretItem* item) {
            if (result == Outcome::done) result = change(item);
        });
        return result;
    }
};

namespace {

// Runs `call` on a connection, opening one first when there is none. A connection that failed in a way
// the service does not explain is dropped, so that the next call connects again: the service may have been
// restarted, and the session opened with the old one is gone.
template <class F>
Outcome withConnection(std::unique_ptr<SecretServiceKeychain::Connection>& connection, GCancellable* cancellable,
                       F call) {
    if (!connection) {
        GError* error = nullptr;
        SecretService* service = secret_service_open_sync(secret_service_get_type(), nullptr,
                                                          SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
        if (!service) {
            g_clear_error(&error);
            return Outcome::unavailable;
        }
        connection = std::make_unique<SecretServiceKeychain::Connection>();
        connection->service = service;
    }
    connection->cancellable = cancellable;
    Outcome outcome = call(*connection);
    if (connection) connection->cancellable = nullptr;
    if (outcome == Outcome::unavailable || outcome == Outcome::failed) connection.reset();
    return outcome;
}

}  // namespace

// One call at a time holds the connection, so one slot serves: the cancellable of the call under way and
// when its time is up.
class SecretServiceKeychain::Deadline {
public:
    Deadline() : thread_([this] { watch(); }) {}
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    /// A cancellable that is cancelled at `at`, unless disarm() comes first.
    GCancellable* arm(std::chrono::steady_clock::time_point at) {
        std::lock_guard lock(mutex_);
        armed_ = g_cancellable_new();
        at_ = at;
        fired_ = false;
        wake_.notify_all();
        return armed_;
    }
    /// Ends the slot's call; true when its time ran out first.
    bool disarm() {
        std::lock_guard lock(mutex_);
        g_clear_object(&armed_);
        return fired_;
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!ending_) {
            if (!armed_ || fired_) {
                wake_.wait(lock);
                continue;
            }
            if (std::chrono::steady_clock::now() < at_) {
                wake_.wait_until(lock, at_);
                continue;
            }
            fired_ = true;
            auto* cancellable = G_CANCELLABLE(g_object_ref(armed_));
            // Cancelling runs the call's handlers here; none of them comes back to this slot.
            lock.unlock();
            g_cancellable_cancel(cancellable);
            g_object_unref(cancellable);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    GCancellable* armed_ = nullptr;
    std::chrono::steady_clock::time_point at_;
    bool fired_ = false;
    bool ending_ = false;
    std::thread thread_;
};

SecretServiceKeychain::SecretServiceKeychain(std::chrono::milliseconds bound)
    : bound_(bound), deadline_(std::make_unique<Deadline>()) {}

SecretServiceKeychain::~SecretServiceKeychain() {
    {
        std::lock_guard lock(watchMutex_);
        ending_ = true;
    }
    watchWake_.notify_all();
    if (watch_.joinable()) watch_.join();
}

template <class F>
auto SecretServiceKeychain::bounded(F call) {
    if (stalled_.load()) return Outcome::unavailable;
    const bool mainActor = hasRuntime() && runtime().isMainThread();
    const auto bound = mainActor ? std::min(bound_, mainActorBound) : bound_;
    const auto until = std::chrono::steady_clock::now() + bound;
    std::unique_lock lock(mutex_, until);
    // The call before this one is still waiting for the service.
    if (!lock.owns_lock()) {
        markStalled(bound);
        return Outcome::unavailable;
    }
    if (stalled_.load()) return Outcome::unavailable;
    Outcome outcome = withConnection(connection_, deadline_->arm(until), call);
    if (deadline_->disarm()) {
        connection_.reset();
        markStalled(bound);
        return Outcome::unavailable;
    }
    return outcome;
}

void SecretServiceKeychain::markStalled(std::chrono::milliseconds waited) {
    if (stalled_.exchange(true)) return;
    log().error("keychain: the Secret Service did not answer within {} ms: calls are not available until it does",
                static_cast<long long>(waited.count()));
    std::lock_guard lock(watchMutex_);
    if (!watch_.joinable()) watch_ = std::thread([this] { watchForAnswer(); });
    watchWake_.notify_all();
}

void SecretServiceKeychain::watchForAnswer() {
    std::unique_lock lock(watchMutex_);
    while (!ending_) {
        if (!stalled_.load()) {
            watchWake_.wait(lock);
            continue;
        }
        watchWake_.wait_for(lock, std::chrono::seconds(1));
        if (ending_) break;
        lock.unlock();
        bool answered = false;
        const auto until = std::chrono::steady_clock::now() + bound_;
        if (std::unique_lock calls(mutex_, until); calls.owns_lock()) {
            // A connection opened anew is the service answering: it takes several calls to it.
            connection_.reset();
            Outcome outcome = withConnection(connection_, deadline_->arm(until),
                                             [](Connection&) { return Outcome::done; });
            bool late = deadline_->disarm();
            if (late) connection_.reset();
            answered = !late && outcome == Outcome::done;
        }
        if (answered) {
            stalled_ = false;
            log().notice("keychain: the Secret Service answers again");
        }
        lock.lock();
    }
}

void SecretServiceKeychain::connectAhead() {
    // The live keychain is never destroyed (keychain()), so the thread may outlive any caller.
    std::thread([this] { (void)bounded([](Connection&) { return Outcome::done; }); }).detach();
}

KeychainCopyResult SecretServiceKeychain::copyMatching(const KeychainDictionary& query) {
    if (!addressesDataProtection(query)) return {errSecItemNotFound, std::nullopt};
    HashTable match;
    if (!fillMatch(query, match)) return {errSecParam, std::nullopt};
    const bool wantData = boolValue(query, kSecReturnData) == true;

    std::optional<Data> bytes;
    Outcome outcome = bounded([&](Connection& c) {
        ItemList found;
        if (Outcome o = c.search(match, wantData, found); o != Outcome::done) return o;
        if (found.empty()) return Outcome::notFound;
        if (!wantData) return Outcome::done;
        bool unlockedWithoutSecret = false;
        found.each([&](SecretItem* item) {
            if (bytes || secret_item_get_locked(item)) return;
            SecretValue* value = secret_item_get_secret(item);
            if (!value) {
                unlockedWithoutSecret = true;
                return;
            }
            gsize length = 0;
            const gchar* start = secret_value_get(value, &length);
            const auto* first = reinterpret_cast<const std::uint8_t*>(start);
            bytes = Data(first, first + length);
            secret_value_unref(value);
        });
        if (bytes) return Outcome::done;
        return unlockedWithoutSecret ? Outcome::failed : Outcome::locked;
    });
    if (outcome != Outcome::done) bytes.reset();
    return {statusOf(outcome), std::move(bytes)};
}

OSStatus SecretServiceKeychain::update(const KeychainDictionary& query, const KeychainDictionary& attributes) {
    if (!addressesDataProtection(query)) return errSecItemNotFound;
    HashTable match;
    if (!fillMatch(query, match)) return errSecParam;
    const Data* data = dataValue(attributes, kSecValueData);
    auto accessible = stringValue(attributes, kSecAttrAccessible);

    return statusOf(bounded([&](Connection& c) {
        return c.changeEach(match, [&](SecretItem* item) {
            GError* error = nullptr;
            if (data) {
                SecretValue* value = newValue(*data);
                gboolean ok = secret_item_set_secret_sync(item, value, c.cancellable, &error);
                secret_value_unref(value);
                if (!ok) return takeOutcome(error);
            }
            if (accessible) {
                HashTable current(secret_item_get_attributes(item));
                if (current.get("accessible") != *accessible) {
                    current.set("accessible", *accessible);
                    if (!secret_item_set_attributes_sync(item, itemSchema(), current.table, c.cancellable, &error))
                        return takeOutcome(error);
                }
            }
            return Outcome::done;
        });
    }));
}

OSStatus SecretServiceKeychain::add(const KeychainDictionary& attributes) {
    // There is no legacy keychain to add to.
    if (!addressesDataProtection(attributes)) return errSecNotAvailable;
    HashTable match;
    if (!fillMatch(attributes, match)) return errSecParam;
    const Data* data = dataValue(attributes, kSecValueData);
    if (!data) return errSecParam;
    auto service = stringValue(attributes, kSecAttrService).value_or("");
    auto account = stringValue(attributes, kSecAttrAccount);
    auto accessible = stringValue(attributes, kSecAttrAccessible);

    return statusOf(bounded([&](Connection& c) {
        ItemList found;
        if (Outcome o = c.search(match, false, found); o != Outcome::done) return o;
        if (!found.empty()) return Outcome::duplicate;

        GError* error = nullptr;
        std::unique_ptr<SecretCollection, Unref> collection(secret_collection_for_alias_sync(
            c.service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, c.cancellable, &error));
        if (error) return takeOutcome(error);
        if (!collection) return Outcome::noDefaultCollection;
        if (secret_collection_get_locked(collection.get())) return Outcome::locked;

        HashTable itemAttributes;
        itemAttributes.set("service", service);
        if (account) itemAttributes.set("account", *account);
        if (accessible) itemAttributes.set("accessible", *accessible);
        std::string label = "Vestagon: " + service + (account ? " " + *account : std::string());
        SecretValue* value = newValue(*data);
        std::unique_ptr<SecretItem, Unref> item(
            secret_item_create_sync(collection.get(), itemSchema(), itemAttributes.table, label.c_str(), value,
                                    SECRET_ITEM_CREATE_NONE, c.cancellable, &error));
        secret_value_unref(value);
        if (!item) return takeOutcome(error);
        g_clear_error(&error);
        return Outcome::done;
    }));
}

OSStatus SecretServiceKeychain::deleteItems(const KeychainDictionary& query) {
    if (!addressesDataProtection(query)) return errSecItemNotFound;
    HashTable match;
    if (!fillMatch(query, match)) return errSecParam;

    return statusOf(bounded([&](Connection& c) {
        return c.changeEach(match, [&](SecretItem* item) {
            GError* error = nullptr;
            return secret_item_delete_sync(item, c.cancellable, &error) ? Outcome::done : takeOutcome(error);
        });
    }));
}

OSStatus SecretServiceKeychain::unlockForUser() {
    if (stalled_.load()) return errSecNotAvailable;
    std::unique_ptr<Connection> own;
    return statusOf(withConnection(own, nullptr, [](Connection& c) {
        GError* error = nullptr;
        std::unique_ptr<SecretCollection, Unref> collection(secret_collection_for_alias_sync(
            c.service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
        if (error) return takeOutcome(error);
        if (!collection) return Outcome::noDefaultCollection;
        if (!secret_collection_get_locked(collection.get())) return Outcome::done;
        // The service shows its own prompt; the call returns once it was answered.
        GList* objects = g_list_append(nullptr, collection.get());
        GList* unlocked = nullptr;
        gint count = secret_service_unlock_sync(c.service, objects, nullptr, &unlocked, &error);
        g_list_free(objects);
        g_list_free_full(unlocked, g_object_unref);
        if (error) return takeOutcome(error);
        return count > 0 ? Outcome::done : Outcome::dismissed;
    }));
}

}  // namespace platform
