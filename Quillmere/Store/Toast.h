#pragma once

#include <QString>
#include <QUuid>

// The colour of a toast's symbol, as a palette token; the views resolve it through
// their theme.
enum class ToastTint { blue, ink2 };

// A short confirmation, shown for a moment by the window and the tray popup.
struct Toast
{
    QUuid id; // new for every toast: two toasts with the same text are different toasts
    QString text;
    QString symbol; // a symbol name, kept as data; the UI maps it to an icon
    ToastTint tint = ToastTint::blue;

    bool operator==(const Toast &) const = default;
};
