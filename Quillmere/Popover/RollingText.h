#pragma once

#include "Theme.h"

#include <QWidget>

class MotionValue;
class NumericText;
struct MotionSpec;

// One line of text whose digits roll when it changes along an animation, in a colour that
// can ease to another one. Nothing runs while it is hidden.
class RollingText : public QWidget
{
    Q_OBJECT

public:
    RollingText(const QFont &font, ThemeColor color, QWidget *parent = nullptr);

    QString text() const;
    // Rolls along `animation` (already chosen for reduce-motion), or changes at once without
    // one or while hidden.
    void setText(const QString &text, const MotionSpec *animation = nullptr);
    ThemeColor color() const { return m_color; }
    void setColor(ThemeColor color, const MotionSpec *animation = nullptr);
    bool isAnimating() const;
    NumericText *numericText() const { return m_text; }
    MotionValue *colorFade() const { return m_colorFade; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    NumericText *m_text;
    ThemeColor m_color;
    ThemeColor m_previousColor;
    MotionValue *m_colorFade; // 0 the previous colour, 1 the new one
};
