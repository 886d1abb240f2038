#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <libsecret/secret.h>

// One network-password item as GVfs and the file manager read it.
struct KeyringItem
{
    QMap<QString, QString> attributes; // without xdg:schema
    QString label;
    QString secret;
};

// Every network-password item of a server, read straight from the keyring.
inline QList<KeyringItem> keyringItems(const QString &server)
{
    g_autoptr(GHashTable) query = g_hash_table_new(g_str_hash, g_str_equal);
    const QByteArray serverBytes = server.toUtf8();
    g_hash_table_insert(query, const_cast<char *>("server"), const_cast<char *>(serverBytes.constData()));
    GList *found = secret_service_search_sync(nullptr, secret_get_schema(SECRET_SCHEMA_TYPE_COMPAT_NETWORK), query,
                                              SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                              nullptr, nullptr);
    QList<KeyringItem> items;
    for (GList *node = found; node; node = node->next) {
        auto *secretItem = SECRET_ITEM(node->data);
        KeyringItem item;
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
        if (SecretValue *secret = secret_item_get_secret(secretItem)) {
            item.secret = QString::fromUtf8(secret_value_get_text(secret));
            secret_value_unref(secret);
        }
        items << item;
    }
    g_list_free_full(found, g_object_unref);
    return items;
}
