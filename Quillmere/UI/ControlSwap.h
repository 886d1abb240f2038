#pragma once

#include "Motion.h"

#include <QList>
#include <QWidget>

class MotionValue;
class PresenceEffect;

// One place showing one of a few controls, each centred in it. Showing another control
// can be animated: the one that goes leaves while the one that comes enters, each with its
// own transition. At rest the shown control is drawn plainly and nothing runs; a hidden
// place ends its swap at once.
class ControlSwap : public QWidget
{
    Q_OBJECT

public:
    enum class Transition {
        opacity,         // fades in and out
        scaleAndOpacity, // fades while scaling from 0.92 about its centre; fades only under reduce motion
    };

    explicit ControlSwap(QWidget *parent = nullptr);

    // Takes `control` in, hidden until it is made the current one.
    void addControl(QWidget *control, Transition transition);
    // Shows `control` in place of the current one, along `animation` while this place is
    // on screen, else at once. Asking for the control already current changes nothing and
    // lets a swap under way run on.
    void setCurrent(QWidget *control, const MotionSpec *animation);
    QWidget *current() const { return m_current; }
    // Where the controls sit across the place: centred unless told otherwise (a row's
    // trailing column keeps each of its controls against its right edge).
    void setHorizontalAlignment(Qt::Alignment alignment);

    bool isAnimating() const;
    // How far `control` is in: 0 gone, 1 fully shown (a spring may pass 1 for a moment).
    MotionValue *presence(QWidget *control) const;
    // Ends a swap under way: every control takes its final state now.
    void settle();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Slot
    {
        QWidget *control = nullptr;
        Transition transition = Transition::opacity;
        MotionValue *presence = nullptr;
        bool scales = false; // decided when a swap starts
    };

    void apply(const Slot &slot);
    void place(QWidget *control);

    QList<Slot> m_slots;
    QWidget *m_current = nullptr;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
};
