#pragma once

#include "ShareProtocol.h"

#include <QString>

#include <optional>

struct ShareSpec;

// A parsed share address. Any password found in it is dropped; only the fact is kept.
struct ShareAddress
{
    // Why a text is not an address; `message()` is the sentence shown under the address bar.
    struct Problem
    {
        enum class Kind { unsupportedScheme, badPort, empty, missingHost, unclosedBracket };
        Kind kind = Kind::empty;
        QString payload; // the scheme or the port exactly as typed

        static Problem unsupportedScheme(const QString &scheme) { return {Kind::unsupportedScheme, scheme}; }
        static Problem badPort(const QString &port) { return {Kind::badPort, port}; }
        static Problem empty() { return {Kind::empty, {}}; }
        static Problem missingHost() { return {Kind::missingHost, {}}; }
        static Problem unclosedBracket() { return {Kind::unclosedBracket, {}}; }

        QString message() const;
        bool operator==(const Problem &) const = default;
    };

    struct ParseResult;

    ShareProtocol proto = ShareProtocol::smb;
    QString host;
    std::optional<int> port;
    QString user;
    bool hadPassword = false;
    QString path;

    static ParseResult parse(const QString &text);

    // A new spec with a fresh id, the default name, askEveryTime off and keepConnected on.
    ShareSpec spec() const;
    bool isIPv6() const { return host.contains(QLatin1Char(':')); }

    static QString bracketed(const QString &host);
    // The text of the address with these parts, which parse() reads back as them: the user
    // name, host and path are percent-encoded wherever their characters would otherwise
    // end or split them. The user is left out for a protocol without users. None when no
    // text names that host (blanks at its ends, invisible characters).
    static std::optional<QString> compose(ShareProtocol proto, const QString &user, const QString &host,
                                          std::optional<int> port, const QString &path);
    static QString replacingScheme(const QString &text, ShareProtocol proto);

    bool operator==(const ShareAddress &) const = default;
};

// Either a parsed address or the one problem that stopped the parse.
struct ShareAddress::ParseResult
{
    std::optional<ShareAddress> address;
    std::optional<Problem> problem;

    bool ok() const { return address.has_value(); }
    bool operator==(const ParseResult &) const = default;
};
