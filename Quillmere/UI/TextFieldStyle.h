#pragma once

#include <QProxyStyle>

// Text fields drawn with the Theme: a border that stands out from the panel in either
// appearance, and the focus ring while the field has the focus.
class TextFieldStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Wraps `base`, or the desktop's own style.
    explicit TextFieldStyle(QStyle *base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
};
