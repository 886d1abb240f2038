#pragma once

class QWidget;

// Gives a window of our own the Theme's colours as its palette, for the stock controls in
// it (text fields, check boxes, scroll bars), and follows the appearance it is drawn in.
namespace ThemedPalette {

void follow(QWidget *window);

} // namespace ThemedPalette
