#pragma once

#include "Motion.h"

#include <functional>
#include <optional>

class QStackedLayout;
class QWidget;

// Fades `widget` in while a withMotion() change runs, along `spec` or else along that
// change's own animation (a fade under reduce motion); outside such a change it simply
// stays shown. Hiding the widget ends the fade.
void fadeIn(QWidget *widget, const std::optional<MotionSpec> &spec = std::nullopt);

// Shows `widget` in `stack` in place of the one shown now. Inside a withMotion() change,
// while the stack is on screen, the two cross-fade along `spec` (or the change's own
// animation): the new one fades in while a picture of the old one, taken just before,
// fades out over it. The picture takes no clicks and is gone at the end, or as soon as
// it is hidden. Pages swap their empty state and their content this way.
void showWithFade(QStackedLayout *stack, QWidget *widget, const std::optional<MotionSpec> &spec = std::nullopt);

// Makes `change` to `widget` as a cross-fade along `animation` while the widget is on
// screen: a picture of its old look fades out over it while it fades in with the new one.
// Out of sight it simply changes.
void crossFade(QWidget *widget, const MotionSpec &animation, const std::function<void()> &change);
