#pragma once

#include <Theme.h>

#include <QAbstractButton>

class QVariantAnimation;

// The keep-connected switch of a board line: a 24 × 22 tile with the reconnect arrows, blue
// and tinted while on, dashed and clear while off (a faint wash under the pointer). A click
// emits clicked(); the host flips the flag in the store and hands the new state back with
// setOn(), which bounces the arrows once.
class HoldToggle : public QAbstractButton
{
    Q_OBJECT

public:
    explicit HoldToggle(bool on = false, QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    bool isHovered() const { return m_hover; }

    static QString helpText(bool on);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void describe();
    void drawLook(QPainter *painter, Appearance appearance, bool focused) const;

    bool m_on;
    bool m_hover = false;
    QVariantAnimation *m_bounce;
};
