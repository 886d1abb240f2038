#pragma once

#include <QRect>

class QPainter;

// What the demo recorder films: this process's own windows inside a region of the screen.
class DemoCapture
{
public:
    virtual ~DemoCapture() = default;

    // Whether any window of ours is shown over `region` (global coordinates).
    virtual bool hasWindowsIn(const QRect &region) const = 0;
    // Draws the windows over `region`, bottom to top, with `painter` mapped so that global
    // coordinates land where they belong in the frame. False when a window could not be
    // rendered: the frame is then incomplete and must not be used.
    virtual bool draw(QPainter &painter, const QRect &region) = 0;
};
