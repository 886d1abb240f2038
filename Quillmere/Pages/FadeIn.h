#pragma once

class QWidget;

// Fades `widget` in along the animation of the withMotion() change running now (a fade
// under reduce motion); outside such a change it simply stays shown. The page swaps its
// empty state and its list this way.
void fadeIn(QWidget *widget);
