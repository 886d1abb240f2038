#pragma once

#include <gio/gio.h>

// Whether the installed GNOME interface schema has `key`: older desktops lack the newer keys,
// and tests that turn them skip there.
inline bool gnomeInterfaceHasKey(const char *key)
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    GSettingsSchema *schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
    const bool has = schema && g_settings_schema_has_key(schema, key);
    if (schema)
        g_settings_schema_unref(schema);
    return has;
}
