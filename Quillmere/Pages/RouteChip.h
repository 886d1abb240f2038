#pragma once

#include "Theme.h"

#include <QAbstractButton>

class MotionValue;

// One line on a route diagram's station row: a small tag with a check (on the route) or a
// plus (off it) and the line's name; clicking it puts the line on the route or takes it off.
// When the line goes on or off inside an animated change, the old symbol shrinks away as the
// new one grows in (under reduce motion the two only cross-fade), and the fill, border and
// name cross-fade to their new look along the same animation.
class RouteChip : public QAbstractButton
{
    Q_OBJECT

public:
    explicit RouteChip(QWidget *parent = nullptr);

    QString name() const { return m_name; }
    bool isOn() const { return m_on; }
    void setLine(const QString &name, bool on);

    // The symbol shown: "checkmark" on the route, "plus" off it.
    QString symbol() const { return symbolName(m_on); }
    // The toggle's swap of symbol and look, 1 when settled; tests step its animation
    // without a clock.
    MotionValue *symbolSwap() const { return m_swap; }
    bool isSwappingSymbol() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QFont nameFont(bool on);
    static QString symbolName(bool on);
    QSize measure() const;
    QRectF symbolRect() const;
    void swapSymbol(bool leaving);
    void paintSwap(QPainter *painter, double progress, Appearance appearance) const;
    void paintTag(QPainter *painter, bool on, Appearance appearance) const;
    void paintName(QPainter *painter, bool on, Appearance appearance) const;
    void paintSymbol(QPainter *painter, bool on, double scale, double opacity, Appearance appearance) const;

    QString m_name;
    bool m_on = false;
    bool m_hasLine = false;
    // Laid out once per name and state: a diagram asks every chip for its size on each pass.
    QSize m_size;
    bool m_leavingOn = false; // the state whose symbol leaves during a swap
    bool m_swapScales = true;
    MotionValue *m_swap;
};
