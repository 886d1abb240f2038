#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The notices of one pass of the engine. What drops in one pass (a server that stops
// answering, a mount table that loses its volumes) is told in one notice, and so is what
// comes back or waits for a password: an outage of forty lines is one notice, not forty.
class LineNotices
{
public:
    struct Notice
    {
        QString title;
        QString body;
        bool operator==(const Notice &) const = default;
    };

    // `reconnects`: whether Quillmere will mount the line again by itself.
    void dropped(const QString &name, const QString &host, bool reconnects);
    // `server`: the key of the line's server, by which its recovery may wait.
    void recovered(const QString &name, const QString &host, const QString &server = {});
    void needsPassword(const QString &name);

    // Whether the recoveries of a server's lines wait for more of its lines.
    using Waits = std::function<bool(const QString &server)>;
    // One notice per kind gathered, drops first, and starts afresh, except for recoveries
    // whose server `waits`: they stay for a later take, in the order they came.
    QList<Notice> take(const Waits &waits = {});
    // The servers whose recoveries are still to be told.
    QStringList waitingServers() const;

private:
    struct Line
    {
        QString name;
        QString host;
        bool reconnects = false;
        QString server;
    };

    static Notice dropNotice(const QList<Line> &lines);
    static Notice recoveryNotice(const QList<Line> &lines);
    static Notice passwordNotice(const QList<Line> &lines);

    QList<Line> m_drops;
    QList<Line> m_recoveries;
    QList<Line> m_passwords;
};
