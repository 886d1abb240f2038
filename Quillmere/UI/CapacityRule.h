#pragma once

#include "MotionValue.h"

#include <QWidget>

#include <optional>

// The thin bar under a volume's free-space figure: how full the volume is.
class CapacityRule : public QWidget
{
    Q_OBJECT

public:
    explicit CapacityRule(double used = 0.0, std::optional<double> width = std::nullopt, QWidget *parent = nullptr);

    double used() const { return m_used; }
    // Changes of the used fraction ease to their new value (a fade under reduce-motion).
    void setUsed(double used);
    std::optional<double> fixedBarWidth() const { return m_width; }
    void setFixedBarWidth(std::optional<double> width);

    // The drawn fraction: `used` clamped to 0...1, not-a-number as 0.
    static double fillFraction(double used);
    // The whole percentage a screen reader says, halves away from zero, not clamped.
    static qint64 percent(double used);
    static QString spokenText(double used);

    // The fill as drawn now, while an animation runs too.
    double shownFraction() const { return m_fill->value(); }
    MotionValue *fill() const { return m_fill; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_used;
    std::optional<double> m_width;
    MotionValue *m_fill;
};
