#pragma once

#include "ShareSpec.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The user's keyring: one network password per server (the share's host as saved),
// account (its user as saved) and protocol. Passwords never go anywhere else, and no
// item is ever deleted. A share with an empty user has no password: reads answer none
// or false and saves store nothing, without asking the keyring.
class Keychain
{
public:
    using PasswordDone = std::function<void(const std::optional<QString> &password)>;
    using FlagDone = std::function<void(bool)>;

    virtual ~Keychain() = default;

    // The saved password; none when there is none or the keyring cannot be asked.
    virtual void password(const ShareSpec &spec, QObject *context, PasswordDone done) = 0;
    // Updates the item's secret, or creates the item. `done` (may be empty) tells whether
    // the keyring now holds the password.
    virtual void save(const QString &password, const ShareSpec &spec, QObject *context, FlagDone done) = 0;
    // True also when the keyring holds an item it will not show without asking the user.
    virtual void hasPassword(const ShareSpec &spec, QObject *context, FlagDone done) = 0;
};
