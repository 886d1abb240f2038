#pragma once

#include "ButtonFeel.h"

#include <QFont>
#include <QIcon>
#include <QMarginsF>
#include <QProxyStyle>

class QAbstractButton;
class QStyleOptionButton;

// What the primary and quiet button styles share: a push button drawn as one rounded
// label (an optional symbol, then the text) with a padding of its own, hover and press
// tracked per button, and sized from its label in the style's own type.
class ButtonStyleBase : public QProxyStyle
{
    Q_OBJECT

public:
    bool isCompact() const { return m_compact; }

    QFont labelFont() const;
    QMarginsF padding() const;
    // The label's size in the style's type: symbol, gap and text.
    QSizeF labelSize(const QString &text, bool hasIcon) const;

    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;

protected:
    struct Metrics
    {
        double fontSize = 12.5;
        QFont::Weight weight = QFont::Normal;
        double horizontalPadding = 0;
        double verticalPadding = 0;
    };

    ButtonStyleBase(bool compact, const Metrics &metrics, const ButtonFeel::Animations &animations);

    virtual void paintButton(QPainter *painter, const QStyleOptionButton *option, const QWidget *widget,
                             const ButtonFeel *feel) const = 0;
    // The symbol and text centred in `rect`, both in `color` (while a LabelSwap runs, the old
    // label giving way to the new one).
    void paintLabel(QPainter *painter, const QStyleOptionButton *option, const QRectF &rect,
                    const QColor &color) const;
    // The focus ring, drawn just inside `rect` while the button has the focus.
    static void paintFocus(QPainter *painter, const QStyleOptionButton *option, const QRectF &rect,
                           const QColor &color);

private:
    void paintLabel(QPainter *painter, const QStyleOptionButton *option, const QString &text, const QIcon &icon,
                    double iconScale, const QRectF &rect, const QColor &color) const;

    bool m_compact;
    Metrics m_metrics;
    ButtonFeel::Animations m_animations;
};
