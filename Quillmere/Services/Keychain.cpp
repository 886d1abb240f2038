/*
 * Holds the non-virtual parts of Keychain: the sentence shown for an unreadable password, and
 * password(). That runs lookup without mayUnlock and folds none, locked and notAnswering into
 * nullopt.
 */
#include "Keychain.h"

QString PasswordLookup::problem() const
{
    switch (kind) {
    case Kind::locked:
        return QStringLiteral("The keyring is locked. Quillmere will connect once it’s unlocked.");
    case Kind::notAnswering:
        return QStringLiteral("The keyring isn’t answering. Quillmere will try again.");
    case Kind::found:
    case Kind::none:
        break;
    }
    return QString();
}

void Keychain::password(const ShareSpec &spec, QObject *context, PasswordDone done)
{
    lookup(spec, false, context, [done = std::move(done)](const PasswordLookup &found) {
        done(found.kind == PasswordLookup::Kind::found ? std::optional<QString>(found.password) : std::nullopt);
    });
}
