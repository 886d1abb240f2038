#pragma once

#include <QString>

#include <functional>
#include <optional>

// The desktop's interface preferences (GSettings org.gnome.desktop.interface), read where
// that schema is installed; every answer is none where it is not.
namespace DesktopSettings {

std::optional<bool> enableAnimations();
std::optional<QString> colorScheme(); // "default", "prefer-dark", "prefer-light"

// Calls `handler` on the main loop whenever the colour-scheme preference changes.
void onColorSchemeChanged(std::function<void()> handler);

} // namespace DesktopSettings
