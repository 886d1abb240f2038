#pragma once

#include "ShareSpec.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// What a password lookup found. "Nothing saved" and "the keyring could not be read" are
// different answers: the first mounts without a password, the second waits for the keyring.
struct PasswordLookup
{
    enum class Kind {
        found,        // the saved password
        none,         // nothing saved for the line
        locked,       // an item is there but the keyring is locked
        notAnswering, // the keyring did not answer in time, or there is none to ask
    };

    Kind kind = Kind::none;
    QString password; // found

    static PasswordLookup found(const QString &password) { return {Kind::found, password}; }
    static PasswordLookup of(Kind kind) { return {kind, QString()}; }

    // The sentence a line shows when its password could not be read; empty for found and none.
    QString problem() const;

    bool operator==(const PasswordLookup &) const = default;
};

// The user's keyring: one network password per server (the share's host as saved),
// account (its user as saved) and protocol. Passwords never go anywhere else, and no
// item is ever deleted. A share with an empty user has no password: reads answer none
// or false and saves store nothing, without asking the keyring.
class Keychain
{
public:
    using PasswordDone = std::function<void(const std::optional<QString> &password)>;
    using LookupDone = std::function<void(const PasswordLookup &lookup)>;
    using FlagDone = std::function<void(bool)>;

    virtual ~Keychain() = default;

    // The saved password, or why there is none to give. With `mayUnlock` a locked keyring
    // may show its own unlock prompt (the user asked to connect); without it nothing is
    // ever shown. Answers once, on context's thread.
    virtual void lookup(const ShareSpec &spec, bool mayUnlock, QObject *context, LookupDone done) = 0;
    // The saved password; none when there is none or the keyring could not be read. Never
    // prompts.
    void password(const ShareSpec &spec, QObject *context, PasswordDone done);
    // Updates the item's secret, or creates the item. `done` (may be empty) tells whether
    // the keyring now holds the password.
    virtual void save(const QString &password, const ShareSpec &spec, QObject *context, FlagDone done) = 0;
    // True also when the keyring holds an item it will not show without asking the user.
    virtual void hasPassword(const ShareSpec &spec, QObject *context, FlagDone done) = 0;
};
