/*
 * Reads and drives the session keyring for tests. keyringItems() searches it for the
 * network-password items of one server and copies their attributes, label and secret into Qt
 * types. lockKeyring() and unlockKeyring() find the default collection through KeyringControl,
 * then lock it or unlock it over the session bus. Each of the two opens its own session-bus
 * connection, and returns false when there is no bus, no default collection or no reply.
 */
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <gio/gio.h>
#include <libsecret/secret.h>

// One network-password item as GVfs and the file manager read it.
struct KeyringItem
{
    // keyringItems() fills this with every attribute except xdg:schema, which it skips.
    QMap<QString, QString> attributes; // without xdg:schema
    QString label;
    QString secret;
};

// Every network-password item of a server, read straight from the keyring.
inline QList<KeyringItem> keyringItems(const QString &server)
{
    g_autoptr(GHashTable) query = g_hash_table_new(g_str_hash, g_str_equal);
    const QByteArray serverBytes = server.toUtf8();
    // The table only borrows the bytes of serverBytes, so serverBytes has to outlive the search.
    // The const_casts are there only to fit the gpointer parameters.
    g_hash_table_insert(query, const_cast<char *>("server"), const_cast<char *>(serverBytes.constData()));
    // SECRET_SEARCH_ALL returns every match rather than just the first. SECRET_SEARCH_LOAD_SECRETS
    // loads each secret, so that secret_item_get_secret below has a value. A null service means
    // the default one. A failed search gives a null list, and so an empty result.
    GList *found = secret_service_search_sync(nullptr, secret_get_schema(SECRET_SCHEMA_TYPE_COMPAT_NETWORK), query,
                                              SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                              nullptr, nullptr);
    QList<KeyringItem> items;
    for (GList *node = found; node; node = node->next) {
        auto *secretItem = SECRET_ITEM(node->data);
        KeyringItem item;
        // g_autoptr releases the returned table at the end of each pass of the loop.
        g_autoptr(GHashTable) attributes = secret_item_get_attributes(secretItem);
        GHashTableIter iter;
        gpointer key = nullptr;
        gpointer value = nullptr;
        g_hash_table_iter_init(&iter, attributes);
        while (g_hash_table_iter_next(&iter, &key, &value)) {
            if (qstrcmp(static_cast<const char *>(key), "xdg:schema") != 0)
                item.attributes.insert(QString::fromUtf8(static_cast<const char *>(key)),
                                       QString::fromUtf8(static_cast<const char *>(value)));
        }
        g_autofree gchar *label = secret_item_get_label(secretItem);
        item.label = QString::fromUtf8(label);
        // When no secret was loaded, the call returns null and item.secret stays empty.
        if (SecretValue *secret = secret_item_get_secret(secretItem)) {
            item.secret = QString::fromUtf8(secret_value_get_text(secret));
            secret_value_unref(secret);
        }
        items << item;
    }
    // This frees the list and drops the reference on each item, only after every value was copied
    // out.
    g_list_free_full(found, g_object_unref);
    return items;
}

namespace KeyringControl {

inline const char *const secrets = "org.freedesktop.secrets";
inline const char *const secretsPath = "/org/freedesktop/secrets";

// A call on the session bus to the keyring; the reply, or none.
inline GVariant *call(GDBusConnection *bus, const char *interface, const char *method, GVariant *arguments)
{
    // Blocks for up to 10 s and discards the error. A failure shows only as a null reply, and a
    // non-null reply is the caller's to unref.
    return g_dbus_connection_call_sync(bus, secrets, secretsPath, interface, method, arguments, nullptr,
                                       G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
}

inline QByteArray defaultCollection(GDBusConnection *bus)
{
    // ReadAlias answers "/" when there is no default alias; this function turns that into an empty
    // array.
    GVariant *reply = call(bus, "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"));
    if (!reply)
        return {};
    const gchar *path = nullptr;
    // The &o format borrows the path from reply, so it is copied into collection before the unref.
    g_variant_get(reply, "(&o)", &path);
    const QByteArray collection(path);
    g_variant_unref(reply);
    return collection == "/" ? QByteArray() : collection;
}

} // namespace KeyringControl

// Locks the session keyring's default collection, as the desktop does after a timeout.
inline bool lockKeyring()
{
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const QByteArray collection = bus ? KeyringControl::defaultCollection(bus) : QByteArray();
    if (collection.isEmpty())
        return false;
    // The ^ao format takes a null-terminated array of C strings.
    const gchar *paths[] = {collection.constData(), nullptr};
    GVariant *reply = KeyringControl::call(bus, "org.freedesktop.Secret.Service", "Lock", g_variant_new("(^ao)", paths));
    if (reply)
        g_variant_unref(reply);
    return reply != nullptr;
}

// Unlocks it again with the session's keyring password, as the user would at its prompt,
// through the keyring daemon's own call for that (over a plain session: the private test
// bus carries it).
inline bool unlockKeyring()
{
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const QByteArray collection = bus ? KeyringControl::defaultCollection(bus) : QByteArray();
    if (collection.isEmpty())
        return false;
    // A "plain" session sends secrets unencrypted and takes an empty string as its input. The
    // session path it returns is what the secret struct below names.
    GVariant *opened = KeyringControl::call(bus, "org.freedesktop.Secret.Service", "OpenSession",
                                            g_variant_new("(sv)", "plain", g_variant_new_string("")));
    if (!opened)
        return false;
    GVariant *output = nullptr;
    const gchar *session = nullptr;
    g_variant_get(opened, "(v&o)", &output, &session);
    // An unset variable gives an empty password.
    const QByteArray password = qgetenv("QUILLMERE_TEST_KEYRING_PASSWORD");
    // The secret struct is (session, parameters, value, content type). Parameters stay empty for a
    // plain session, and the value is the password bytes.
    GVariant *secret = g_variant_new("(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                                     g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password.constData(),
                                                               gsize(password.size()), 1),
                                     "text/plain");
    GVariant *reply = KeyringControl::call(bus, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
                                           "UnlockWithMasterPassword",
                                           g_variant_new("(o@(oayays))", collection.constData(), secret));
    // The built secret is floating, so it is consumed with the arguments passed above.
    if (reply)
        g_variant_unref(reply);
    // session borrows its string from opened, so opened is released last.
    g_variant_unref(output);
    g_variant_unref(opened);
    return reply != nullptr;
}
