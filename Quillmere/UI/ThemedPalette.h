#pragma once

#include "Theme.h"

#include <QPalette>

class QWidget;

// The stock controls (text fields, check boxes, pickers, scroll bars) in the Theme's
// colours, so they read in both appearances.
namespace ThemedPalette {

// The palette of a page drawn on paper.
QPalette make(Appearance appearance);

// Gives a window of our own the palette of a panel, over the one it has, and follows the
// appearance its parent is drawn in.
void follow(QWidget *window);

// Gives `page` and its children the palette of the appearance it is drawn in, when that
// changed since the last call; call it from the page's paint event.
void followInPaint(QWidget *page);

// Sets one colour role of `widget` to `color` as it resolves now, when it differs; call it
// from a paint event so the colour follows the appearance.
void tint(QWidget *widget, QPalette::ColorRole role, ThemeColor color);

} // namespace ThemedPalette
