#pragma once

#include "ButtonStyleBase.h"

// The filled brand-blue button: white label, a white veil on hover, dimmed and shrunk a
// little while pressed.
class PrimaryButtonStyle : public ButtonStyleBase
{
    Q_OBJECT

public:
    explicit PrimaryButtonStyle(bool compact = false);

    // One style per size for the whole application.
    static PrimaryButtonStyle *shared(bool compact = false);
    static void apply(QAbstractButton *button, bool compact = false);

protected:
    void paintButton(QPainter *painter, const QStyleOptionButton *option, const QWidget *widget,
                     const ButtonFeel *feel) const override;
};
