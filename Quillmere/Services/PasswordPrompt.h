#pragma once

#include "ShareSpec.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Asks the user for a share's password for one connection; the answer is never saved.
class PasswordPrompt
{
public:
    // The typed password (possibly empty), or none when the user cancelled.
    using Done = std::function<void(const std::optional<QString> &password)>;

    virtual ~PasswordPrompt() = default;

    // Shows a dialog with messageText, informativeText, a password field and the buttons
    // "Connect" and "Cancel". Answers once, on context's thread.
    virtual void ask(const ShareSpec &spec, QObject *context, Done done) = 0;

    static QString messageText(const ShareSpec &spec);
    static QString informativeText(const ShareSpec &spec);
};
