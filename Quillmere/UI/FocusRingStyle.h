#pragma once

#include <QProxyStyle>

// The desktop style's own controls (push buttons, combo boxes, tool buttons) with the focus
// ring every other control draws, in place of the style's faint mark inside them.
class FocusRingStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Wraps `base`, or the desktop's own style.
    explicit FocusRingStyle(QStyle *base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override;
};
