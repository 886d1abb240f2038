/*
 * Reads GNOME's interface settings through GSettings, checking first that the schema and each key
 * exist so that a missing one gives no answer instead of aborting. One lazily built Interface
 * holds the settings object and which keys are present. enableAnimations() caches the switch and
 * refreshes it from GSettings' change signal, while colorScheme() reads the key on every call.
 * Colour-scheme handlers collect in one static list; the change signal is connected when the first
 * handler is added, and each change calls every handler in the order they were added.
 */
#include "DesktopSettings.h"

#include <gio/gio.h>

#include <QList>

namespace {

constexpr const char *interfaceSchema = "org.gnome.desktop.interface";

struct Interface
{
    // Stays null when there is no schema source or no schema; both flags are then false, so
    // callers test the flags before using it.
    GSettings *settings = nullptr;
    bool hasAnimations = false;
    bool hasColorScheme = false;
};

// Looked up once: g_settings_new() aborts the process for a schema that is not installed,
// and reading a key the installed schema lacks aborts too, so both are asked first.
const Interface &desktopInterface()
{
    static const Interface found = [] {
        Interface result;
        GSettingsSchemaSource *source = g_settings_schema_source_get_default();
        if (!source) {
            return result;
        }
        GSettingsSchema *schema = g_settings_schema_source_lookup(source, interfaceSchema, TRUE);
        if (!schema) {
            return result;
        }
        result.hasAnimations = g_settings_schema_has_key(schema, "enable-animations");
        result.hasColorScheme = g_settings_schema_has_key(schema, "color-scheme");
        result.settings = g_settings_new_full(schema, nullptr, nullptr);
        // g_settings_new_full() holds its own reference to the schema, so the lookup's reference
        // can be dropped here.
        g_settings_schema_unref(schema);
        return result;
    }();
    return found;
}

QList<std::function<void()>> &colorSchemeHandlers()
{
    // Handlers live for the whole process; none is ever removed.
    static QList<std::function<void()>> handlers;
    return handlers;
}

void colorSchemeChanged(GSettings *, gchar *, gpointer)
{
    for (const auto &handler : std::as_const(colorSchemeHandlers())) {
        handler();
    }
}

std::optional<bool> &animationsSwitch()
{
    // Empty until enableAnimations() first runs and finds the key; it stays empty where the key is
    // absent.
    static std::optional<bool> enabled;
    return enabled;
}

void animationsChanged(GSettings *settings, gchar *, gpointer)
{
    // Used both for the first read, with null arguments, and as the handler of the change signal.
    animationsSwitch() = g_settings_get_boolean(settings, "enable-animations") != FALSE;
}

} // namespace

namespace DesktopSettings {

// Asked on every animation frame, so the switch is read once and then kept up to date by
// GSettings' change notification.
std::optional<bool> enableAnimations()
{
    // The lambda runs once, on the first call, so the signal is connected only once.
    static const bool watched = [] {
        const Interface &desktop = desktopInterface();
        if (desktop.hasAnimations) {
            animationsChanged(desktop.settings, nullptr, nullptr);
            g_signal_connect(desktop.settings, "changed::enable-animations", G_CALLBACK(animationsChanged), nullptr);
        }
        return true;
    }();
    Q_UNUSED(watched);
    return animationsSwitch();
}

std::optional<QString> colorScheme()
{
    const Interface &desktop = desktopInterface();
    if (!desktop.hasColorScheme) {
        return std::nullopt;
    }
    gchar *value = g_settings_get_string(desktop.settings, "color-scheme");
    const QString scheme = QString::fromUtf8(value);
    // g_settings_get_string() returns a newly allocated copy that the caller must free.
    g_free(value);
    return scheme;
}

void onColorSchemeChanged(std::function<void()> handler)
{
    const Interface &desktop = desktopInterface();
    if (!desktop.hasColorScheme) {
        return;
    }
    // Only the first handler connects the signal; later ones just join the list that the one
    // connection walks.
    if (colorSchemeHandlers().isEmpty()) {
        g_signal_connect(desktop.settings, "changed::color-scheme", G_CALLBACK(colorSchemeChanged), nullptr);
    }
    colorSchemeHandlers().append(std::move(handler));
}

} // namespace DesktopSettings
