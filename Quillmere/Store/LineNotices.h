#pragma once

#include <QList>
#include <QString>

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
    void recovered(const QString &name, const QString &host);
    void needsPassword(const QString &name);

    // One notice per kind gathered, drops first, and starts afresh.
    QList<Notice> take();

private:
    struct Line
    {
        QString name;
        QString host;
        bool reconnects = false;
    };

    static Notice dropNotice(const QList<Line> &lines);
    static Notice recoveryNotice(const QList<Line> &lines);
    static Notice passwordNotice(const QList<Line> &lines);

    QList<Line> m_drops;
    QList<Line> m_recoveries;
    QList<Line> m_passwords;
};
