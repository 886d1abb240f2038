#pragma once

#include <QRect>
#include <QSize>

#include <optional>

// Where the popover opens: centred under the tray icon (or the pointer, a zero-size anchor,
// when the host gives no geometry), above it when the icon sits in the lower half of its
// screen, and always inside the screen's free area.
namespace PopoverPlacement {

inline constexpr int Gap = 4;

QRect place(const QRect &anchor, const QSize &size, const QRect &available);

// The lines list's tallest size for a screen whose free area is `availableHeight` high
// (none: no screen): 240 less, kept between 300 and 620.
int maximumListHeight(std::optional<int> availableHeight);

} // namespace PopoverPlacement
