#pragma once

#include "MotionValue.h"

#include <QObject>
#include <QRectF>
#include <QString>

class QPainter;

// A count or figure drawn as text whose digits roll to a new value when it changes along an
// animation: the old text leaves upwards as the new one comes up from below (downwards for
// a smaller number); under reduce-motion the two only cross-fade.
class NumericText : public QObject
{
    Q_OBJECT

public:
    explicit NumericText(const QString &text = QString(), QObject *parent = nullptr);

    QString text() const { return m_text; }
    // What the text was before its last change: still drawn while it rolls away.
    QString previousText() const { return m_previous; }
    // Rolls along the animation of the withMotion() change running now; outside one the
    // text simply changes.
    void setText(const QString &text);
    // Rolls along `animation` (already chosen for reduce-motion), or changes at once without one.
    void setText(const QString &text, const MotionSpec *animation);
    bool isRolling() const { return m_progress->isAnimating(); }
    // Ends a roll under way: the new text stands alone.
    void settle();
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
