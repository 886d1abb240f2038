#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>

class QPainter;

// The soft drop shadow a desktop draws under a window, drawn by ourselves for the demo
// movie: there is no compositor to draw one under Xvfb or offscreen. It follows the
// window's own shape (its pixels' alpha, so rounded corners round the shadow too), is
// blurred and moved a little down, and is cut out under the window so that the window's
// translucent pixels show what lies behind them, not its shadow.
//
// Blurring takes a few milliseconds: make one per window size and keep it. Drawing it
// costs the rim around the window only, as the part under the window is empty.
class DemoWindowShadow
{
public:
    struct Style
    {
        // Alpha of the black before blurring. Just outside a straight edge the shadow gets
        // about 3/5 of it below the window, under half beside it and a quarter above.
        double opacity = 0.48;
        // How far the blur reaches beyond the window's shape, in points.
        double blurRadius = 24;
        QPointF offset{0, 6};
    };

    DemoWindowShadow() = default;
    // The shadow of a window whose rendering is `shot` (its device pixel ratio is kept).
    explicit DemoWindowShadow(const QImage &shot);
    DemoWindowShadow(const QImage &shot, const Style &style);

    bool isNull() const { return m_image.isNull(); }
    // The pixel size of the shot it was made for.
    QSize shotSize() const { return m_shotSize; }
    // Draws it for the window at `window`, in the painter's (point) coordinates.
    void draw(QPainter &painter, const QRectF &window) const;

private:
    void findClearMiddle(const QRect &window);

    QImage m_image;
    // A part of the image with nothing in it, in its pixels; drawing skips it.
    QRect m_clear;
    QSize m_shotSize;
    // Points between the window's edge and the image's.
    double m_margin = 0;
};
