#pragma once

#include "ButtonStyleBase.h"

// The outlined button: ink label in a strong hairline, a faint wash on hover, dimmed while
// pressed.
class QuietButtonStyle : public ButtonStyleBase
{
    Q_OBJECT

public:
    explicit QuietButtonStyle(bool compact = false);

    // One style per size for the whole application.
    static QuietButtonStyle *shared(bool compact = false);
    static void apply(QAbstractButton *button, bool compact = false);

protected:
    void paintButton(QPainter *painter, const QStyleOptionButton *option, const QWidget *widget,
                     const ButtonFeel *feel) const override;
};
