#include "resources/secrets/keyringkey.h"

#include "app/core/logger.h"
#include "resources/secrets/secretfiles.h"

#include <libsecret/secret.h>

#include <cstdlib>

namespace keyringkey {

namespace {

constexpr int ReplyTimeoutMs = 5000;

const SecretSchema* schema()
{
    static const SecretSchema value = {
        "org.quennith.SecretStoreKey",
        SECRET_SCHEMA_NONE,
        {
            { "application", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "kind", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &value;
}

GHashTable* attributes()
{
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(table, const_cast<char*>("application"), const_cast<char*>("quennith"));
    g_hash_table_insert(table, const_cast<char*>("kind"), const_cast<char*>("secret-store-key"));
    return table;
}

// The service proxy with a bounded reply time, or null without a session bus.
SecretService* service()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return nullptr;
    GError* error = nullptr;
    SecretService* proxy = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    // The service libsecret keeps may sit on a bus that has gone since.
    if (proxy && g_dbus_connection_is_closed(g_dbus_proxy_get_connection(G_DBUS_PROXY(proxy)))) {
        g_object_unref(proxy);
        secret_service_disconnect();
        // The closed connection stays the bus's until its pending "closed"
        // signal has run, and nothing else runs GLib's default context.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        proxy = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    }
    if (!proxy) {
        g_logger.info("No Secret Service: {}", error ? error->message : "unknown error");
        g_clear_error(&error);
        return nullptr;
    }
    // A bus that goes away must not end the program.
    g_dbus_connection_set_exit_on_close(g_dbus_proxy_get_connection(G_DBUS_PROXY(proxy)), FALSE);
    g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(proxy), ReplyTimeoutMs);
    return proxy;
}

std::string toHex(const std::string& bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes) {
        hex += Digits[c >> 4];
        hex += Digits[c & 15];
    }
    return hex;
}

bool fromHex(std::string_view hex, std::string& bytes)
{
    const auto value = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0)
        return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = value(hex[i]);
        const int low = value(hex[i + 1]);
        if (high < 0 || low < 0) {
            secretfiles::wipe(bytes);
            return false;
        }
        bytes += static_cast<char>(high << 4 | low);
    }
    return true;
}

}

Lookup find(std::string& key)
{
    SecretService* proxy = service();
    if (!proxy)
        return Lookup::Unavailable;
    GHashTable* table = attributes();
    GError* error = nullptr;
    // Without unlocking: a locked keyring would show a prompt.
    GList* items = secret_service_search_sync(proxy, schema(), table,
                                              static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                              nullptr, &error);
    g_hash_table_unref(table);
    g_object_unref(proxy);
    if (error) {
        g_logger.info("The Secret Service did not answer: {}", error->message);
        g_clear_error(&error);
        return Lookup::Unavailable;
    }
    Lookup result = Lookup::Missing;
    for (GList* entry = items; entry && result == Lookup::Missing; entry = entry->next) {
        SecretItem* item = SECRET_ITEM(entry->data);
        SecretValue* value = secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item);
        if (!value) {
            result = Lookup::Locked;
            break;
        }
        gsize length = 0;
        const gchar* text = secret_value_get(value, &length);
        const bool read = fromHex(std::string_view(text, length), key) && key.size() == 32;
        secret_value_unref(value);
        if (!read) {
            g_logger.warning("The Secret Service holds a damaged secret-store key");
            secretfiles::wipe(key);
            result = Lookup::Unavailable;
        } else {
            result = Lookup::Found;
        }
    }
    g_list_free_full(items, g_object_unref);
    return result;
}

bool store(const std::string& key)
{
    SecretService* proxy = service();
    if (!proxy)
        return false;
    // A locked keyring would show a prompt: the key goes to its file instead.
    GError* aliasError = nullptr;
    SecretCollection* collection =
        secret_collection_for_alias_sync(proxy, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &aliasError);
    g_clear_error(&aliasError);
    const bool writable = collection && !secret_collection_get_locked(collection);
    if (collection)
        g_object_unref(collection);
    if (!writable) {
        g_object_unref(proxy);
        return false;
    }
    std::string hex = toHex(key);
    SecretValue* value = secret_value_new(hex.data(), static_cast<gssize>(hex.size()), "text/plain");
    secretfiles::wipe(hex);
    GHashTable* table = attributes();
    GError* error = nullptr;
    const gboolean stored = secret_service_store_sync(proxy, schema(), table, SECRET_COLLECTION_DEFAULT,
                                                      "Quennith secret store key", value, nullptr, &error);
    g_hash_table_unref(table);
    secret_value_unref(value);
    g_object_unref(proxy);
    if (!stored) {
        g_logger.info("The Secret Service did not keep the key: {}", error ? error->message : "unknown error");
        g_clear_error(&error);
        return false;
    }
    return true;
}

}
