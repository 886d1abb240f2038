#pragma once

#include <QString>

class QPushButton;
class QWidget;

// A push button for a sheet's button bar, in the primary or the quiet style. It never
// becomes the dialog's default by taking focus: only the button made default takes Return.
QPushButton *makeSheetButton(const QString &text, bool primary, QWidget *parent);
