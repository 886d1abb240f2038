#pragma once

#include "Theme.h"

#include <QPalette>

class QWidget;

// The standard controls (check boxes, pickers, fields, scroll bars) in the theme's colours,
// so they read in both appearances.
namespace ThemePalette {

QPalette make(Appearance appearance);
// Gives `widget` and its children the palette of the appearance it is drawn in, when that
// changed since the last call; call it from the widget's paint event.
void follow(QWidget *widget);

// Sets one colour role of `widget` to `color` as it resolves now, when it differs; call it
// from a paint event so the colour follows the appearance.
void tint(QWidget *widget, QPalette::ColorRole role, ThemeColor color);

} // namespace ThemePalette
