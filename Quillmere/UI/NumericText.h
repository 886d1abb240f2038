#pragma once

#include "MotionValue.h"

#include <QObject>
#include <QRectF>
#include <QString>

class QPainter;

// A count or figure drawn as text whose digits roll to a new value when it changes inside
// a withMotion() change: the old text leaves upwards as the new one comes up from below
// (downwards for a smaller number); under reduce-motion the two only cross-fade.
class NumericText : public QObject
{
    Q_OBJECT

public:
    explicit NumericText(const QString &text = QString(), QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool isRolling() const { return m_progress->isAnimating(); }
    MotionValue *progress() const { return m_progress; }

    // Draws the text in the painter's font and pen, clipped to `rect`.
    void paint(QPainter *painter, const QRectF &rect, Qt::Alignment alignment) const;

Q_SIGNALS:
    void changed();

private:
    QString m_text;
    QString m_previous;
    double m_direction = 1.0; // 1: the new text comes up from below
    bool m_slide = true;
    MotionValue *m_progress;
};
