#pragma once

#include "Motion.h"

#include <optional>

class QWidget;

// Fades `widget` in while a withMotion() change runs, along `spec` or else along that
// change's own animation (a fade under reduce motion); outside such a change it simply
// stays shown. Pages swap their empty state and their content this way.
void fadeIn(QWidget *widget, const std::optional<MotionSpec> &spec = std::nullopt);

// The other half of such a swap: call it just before `widget` is hidden. While a
// withMotion() change runs and `widget` is on screen, a picture of it stays in its place,
// above what comes in, fading out along `spec` (or the change's own animation); it takes
// no clicks and is gone at the end, or as soon as its parent hides. Otherwise nothing is left.
void fadeOut(QWidget *widget, const std::optional<MotionSpec> &spec = std::nullopt);
