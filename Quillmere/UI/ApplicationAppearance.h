#pragma once

#include "Theme.h"

#include <memory>
#include <optional>

class ColorScheme;

// The one place the application's look is set: the Theme's palette and the shared styles
// (scroll bars, check boxes) on the whole application, in the appearance the desktop
// prefers, and again whenever that preference changes. Snapshot and demo modes choose
// their appearance here too.
namespace ApplicationAppearance {

// Applies the look now and follows `desktop` from now on. Where the desktop states no
// preference, the palette the platform gave the application decides.
void follow(std::shared_ptr<ColorScheme> desktop);

// Draws the application in `appearance` whatever the desktop prefers; none follows the
// desktop again.
void fix(std::optional<Appearance> appearance);

// The appearance the application is drawn in.
Appearance current();

} // namespace ApplicationAppearance
