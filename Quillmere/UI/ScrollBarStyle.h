#pragma once

#include <QProxyStyle>

// Slim scroll bars in the theme's ink, resolved at paint time for the appearance they are
// drawn in: no arrow buttons, a rounded handle on a clear track. Installed for the whole
// application, so every scrolling list, page and sheet looks the same in light and dark.
class ScrollBarStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Wraps the desktop's own style.
    ScrollBarStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
