/*
 * Builds the warning box lazily, in a closure that SheetHost runs when the window is free for it;
 * the texts are copied in, and the context is held as a QPointer.
 */
#include "Confirmation.h"

#include "SheetHost.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

QMessageBox *Confirmation::present(QWidget *from, QObject *context, std::function<void()> confirmed) const
{
    const auto build = [texts = *this, context = QPointer<QObject>(context), confirmed](QWidget *window) {
        auto *box = new QMessageBox(window);
        box->setIcon(QMessageBox::Warning);
        box->setTextFormat(Qt::PlainText);
        box->setText(texts.title);
        box->setInformativeText(texts.message);
        QPushButton *confirm = box->addButton(texts.confirm, QMessageBox::DestructiveRole);
        QPushButton *cancel = box->addButton(texts.cancel, QMessageBox::RejectRole);
        box->setDefaultButton(cancel);
        box->setEscapeButton(cancel);
        // With context as the receiver, Qt drops the connection if context is destroyed later; a
        // context already gone when the box is built gets no connection.
        if (context)
            QObject::connect(confirm, &QPushButton::clicked, context.data(), confirmed);
        return static_cast<QDialog *>(box);
    };
    SheetHost *host = SheetHost::of(from);
    if (host->present({sheetKind, build, {}}) == SheetHost::Outcome::waiting)
        return nullptr;
    return qobject_cast<QMessageBox *>(host->current());
}
