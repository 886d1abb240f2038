/*
 * Builds the password prompt's headline and detail text from the share's name, user and host.
 */
#include "PasswordPrompt.h"

QString PasswordPrompt::messageText(const ShareSpec &spec)
{
    return QStringLiteral("Password for ") + spec.name;
}

QString PasswordPrompt::informativeText(const ShareSpec &spec)
{
    // An empty user reads as "this share", giving "Enter the password for this share on" and the
    // host.
    const QString user = spec.user.isEmpty() ? QStringLiteral("this share") : spec.user;
    return QStringLiteral("Enter the password for %1 on %2. It isn’t saved.").arg(user, spec.host);
}
