#pragma once

#include <QProxyStyle>

// Check boxes drawn with the Theme: a hairline box on the panel, blue with a white tick
// when checked, in either appearance. The focus ring goes round the whole check box, box
// and label, with room kept for it so that it covers neither.
class CheckBoxStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Wraps `base`, or the desktop's own style.
    explicit CheckBoxStyle(QStyle *base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
};
