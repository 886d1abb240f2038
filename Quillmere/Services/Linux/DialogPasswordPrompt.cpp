/*
 * Asks for a share's password in a dialog and answers through a callback without blocking. ask()
 * builds and shows the dialog and returns at once. The finished handler later hands done the typed
 * text, or nothing on cancel, and only while the caller's context still exists. A destroyed
 * context rejects the dialog, so it closes without an answer.
 */
#include "DialogPasswordPrompt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps whatever characters the spec's texts hold from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

void DialogPasswordPrompt::ask(const ShareSpec &spec, QObject *context, Done done)
{
    auto *dialog = new QDialog;
    // No parent and deleted on close, so the dialog lives on after ask() returns and frees itself.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(QStringLiteral("Quillmere"));

    QLabel *message = plainLabel(messageText(spec), dialog);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    QLabel *informative = plainLabel(informativeText(spec), dialog);

    auto *field = new QLineEdit(dialog);
    field->setEchoMode(QLineEdit::Password);
    field->setMinimumWidth(260);

    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *connectButton = buttons->addButton(QStringLiteral("Connect"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connectButton->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(message);
    layout->addWidget(informative);
    layout->addWidget(field);
    layout->addWidget(buttons);

    // finished() comes once per closing; the flag keeps it to one answer in all.
    auto answered = std::make_shared<bool>(false);
    // The dialog is the connection's context, so the handler goes away together with the dialog.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [field, answered, context = QPointer<QObject>(context), done = std::move(done)](int result) {
                         if (*answered)
                             return;
                         *answered = true;
                         std::optional<QString> password;
                         if (result == QDialog::Accepted)
                             password = field->text();
                         // The field is emptied once its text is taken, so the password does not
                         // stay in the widget until deletion.
                         field->clear();
                         // done runs only while the context exists; combined with the destroyed
                         // connection below, a vanishing context ends the dialog with no answer.
                         if (context)
                             QMetaObject::invokeMethod(context, [done, password] { done(password); });
                     });
    if (context)
        QObject::connect(context, &QObject::destroyed, dialog, &QDialog::reject);

    // show() rather than exec(): modality comes from the ApplicationModal setting, not from a
    // nested event loop.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    field->setFocus();
}
