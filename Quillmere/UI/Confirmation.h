#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QObject;
class QWidget;

// A window-modal question before a destructive action, presented as a sheet of the window
// through its SheetHost, so that it never shares the window with another sheet. The texts
// are shown as typed; Cancel is the default and the Escape button.
//
//   Confirmation{title, message, QStringLiteral("Delete Route"), QStringLiteral("Cancel")}
//       .present(this, store, [store, id] { store->deleteProfile(id); });
//
// `confirmed` runs once the destructive button is chosen, as long as `context` lives: the
// view that asked may be gone by then (the page switched behind the sheet), so it acts
// through an object that outlives it, by id.
struct Confirmation
{
    QString title;
    QString message;
    QString confirm;
    QString cancel;

    // The dialog when it opened at once; null when it waits for another sheet to close.
    QMessageBox *present(QWidget *from, QObject *context, std::function<void()> confirmed) const;

    static inline const QString sheetKind = QStringLiteral("confirmation");
};
