#pragma once

#include <QProxyStyle>

// Check boxes drawn with the Theme: a hairline box on the panel, blue with a white tick
// when checked, in either appearance.
class CheckBoxStyle : public QProxyStyle
{
    Q_OBJECT

public:
    static CheckBoxStyle *shared();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
};
