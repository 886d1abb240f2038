#pragma once

#include <QWidget>

class QToolButton;

// A pair of − and + buttons that step an integer between bounds. A value outside the
// bounds (stored by other means) is kept as it is until the user steps it, which brings it
// back inside. Only the user's steps are reported.
class FormStepper : public QWidget
{
    Q_OBJECT

public:
    FormStepper(int minimum, int maximum, QWidget *parent = nullptr);

    int value() const { return m_value; }
    // Shows `value` without reporting it.
    void setValue(int value);

    QToolButton *decrementButton() const { return m_down; }
    QToolButton *incrementButton() const { return m_up; }

Q_SIGNALS:
    void stepped(int value);

private:
    void step(int delta);
    void updateButtons();

    int m_minimum;
    int m_maximum;
    int m_value;
    QToolButton *m_down;
    QToolButton *m_up;
};
