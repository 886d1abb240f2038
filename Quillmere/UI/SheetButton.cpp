/*
 * Makes the button, styles it with one of the two shared styles, and turns off its autoDefault.
 */
#include "SheetButton.h"

#include "PrimaryButtonStyle.h"
#include "QuietButtonStyle.h"

#include <QPushButton>

QPushButton *makeSheetButton(const QString &text, bool primary, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    if (primary)
        PrimaryButtonStyle::apply(button);
    else
        QuietButtonStyle::apply(button);
    button->setAutoDefault(false);
    return button;
}
