/*
 * Builds a row of a − and a + button that moves an integer by one within fixed bounds. Clicks go
 * through step(), which clamps, stores and emits stepped() only when the value really changes.
 * setValue() stores without clamping or emitting. Both end in updateButtons(), which disables a
 * button once the value is at or past that button's bound.
 */
#include "FormStepper.h"

#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>

FormStepper::FormStepper(int minimum, int maximum, QWidget *parent)
    : QWidget(parent)
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_value(minimum)
    , m_down(new QToolButton(this))
    , m_up(new QToolButton(this))
{
    m_down->setText(QStringLiteral("−"));
    m_up->setText(QStringLiteral("+"));
    m_down->setAccessibleName(QStringLiteral("Decrement"));
    m_up->setAccessibleName(QStringLiteral("Increment"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (QToolButton *button : {m_down, m_up}) {
        button->setFixedSize(24, 22);
        row->addWidget(button);
    }
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    updateButtons();
}

void FormStepper::setValue(int value)
{
    m_value = value;
    updateButtons();
}

void FormStepper::step(int delta)
{
    // std::clamp needs minimum not above maximum. A value stored outside the bounds jumps inside
    // on the first step: at 15 with bounds 0..10, − gives clamp(14) = 10.
    const int next = std::clamp(m_value + delta, m_minimum, m_maximum);
    // Nothing is stored or reported when the clamp leaves the value unchanged, as with + at the
    // maximum.
    if (next == m_value)
        return;
    m_value = next;
    updateButtons();
    Q_EMIT stepped(m_value);
}

void FormStepper::updateButtons()
{
    m_down->setEnabled(m_value > m_minimum);
    m_up->setEnabled(m_value < m_maximum);
}
