#pragma once

#include "Motion.h"

#include <QPixmap>
#include <QWidget>

class MotionValue;

// What a widget looked like just before it was swapped away or changed, left in its place
// as a picture that fades out along an animation, sliding `travel` points down as it goes
// (0: it only fades). It takes no clicks, is gone at the end, and is gone as soon as it is
// hidden: nothing fades where nobody sees it. It stands where it is made in its parent's
// stack; the caller raises or lowers it.
class LeavingPicture : public QWidget
{
    Q_OBJECT

public:
    LeavingPicture(QWidget *widget, const MotionSpec &animation, double travel = 0.0);

    MotionValue *presence() const { return m_presence; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPixmap m_picture;
    QPoint m_from;
    double m_travel;
    MotionValue *m_presence;
};
