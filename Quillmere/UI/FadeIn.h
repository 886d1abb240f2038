#pragma once

#include "Motion.h"

#include <optional>

class QWidget;

// Fades `widget` in while a withMotion() change runs, along `spec` or else along that
// change's own animation (a fade under reduce motion); outside such a change it simply
// stays shown. Pages swap their empty state and their content this way.
void fadeIn(QWidget *widget, const std::optional<MotionSpec> &spec = std::nullopt);
