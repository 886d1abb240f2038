#pragma once

#include "ShareProtocol.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// One saved share: a line from this computer to its server.
// A plain aggregate holds exactly what it is given (as when decoded from JSON);
// `ShareSpec::make` is the normalising initializer every other creator uses.
struct ShareSpec
{
    QUuid id;
    QString name;
    ShareProtocol proto = ShareProtocol::smb;
    QString host;
    std::optional<int> port;
    QString path;
    QString user;
    bool askEveryTime = false;
    bool keepConnected = false;

    static ShareSpec make(const QUuid &id, const QString &name, ShareProtocol proto,
                          const QString &host, std::optional<int> port, const QString &path,
                          const QString &user, bool askEveryTime, bool keepConnected);

    static QString defaultName(const QString &path, const QString &host);

    QString displayURL() const;
    // The URL handed to the mounter; never carries a password.
    std::optional<QUrl> url() const;
    int effectivePort() const;
    QString serverKey() const;

    // The line a typed address describes; none for any problem.
    static std::optional<ShareSpec> parse(const QString &text);

    QJsonObject toJson() const;
    // Strict: a missing key, a wrong type, a malformed id or an unknown protocol gives none,
    // and `problem` (when given) says which, in words for the user.
    static std::optional<ShareSpec> fromJson(const QJsonValue &value, QString *problem = nullptr);

    bool operator==(const ShareSpec &) const = default;
};

size_t qHash(const ShareSpec &spec, size_t seed = 0);
