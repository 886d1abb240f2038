/*
 * Gathers the line events of one engine pass (drops, recoveries and password requests). On take()
 * it turns them into at most one notice per kind, in the order drops, recoveries, passwords. Each
 * take empties drops and passwords. Recoveries whose server the caller's `waits` still holds back
 * stay for a later take, and waitingServers() names those servers. Sentences name each host once
 * and agree in number with how many there are.
 */
#include "LineNotices.h"

#include <QStringList>

#include <utility>

namespace {

// The servers of these lines as a sentence names them, each once, in the order met, and
// whether the sentence takes them as one ("is back") or several ("are back").
struct Servers
{
    QString text;
    bool several = false;
};

template<typename Lines>
Servers serversOf(const Lines &lines)
{
    QStringList hosts;
    for (const auto &line : lines) {
        if (!hosts.contains(line.host))
            hosts.append(line.host);
    }
    // With one host "nas": "nas"; with two: "nas and box"; with four: "nas and 3 other servers".
    // The callers here pass only non-empty lists.
    if (hosts.size() == 1)
        return {hosts.first(), false};
    if (hosts.size() == 2)
        return {hosts.at(0) + QStringLiteral(" and ") + hosts.at(1), true};
    return {QStringLiteral("%1 and %2 other servers").arg(hosts.first(), QString::number(hosts.size() - 1)), true};
}

QString backVerb(const Servers &servers)
{
    return servers.several ? QStringLiteral("are back") : QStringLiteral("is back");
}

} // namespace

void LineNotices::dropped(const QString &name, const QString &host, bool reconnects)
{
    m_drops.append({name, host, reconnects});
}

void LineNotices::recovered(const QString &name, const QString &host, const QString &server)
{
    m_recoveries.append({name, host, false, server});
}

void LineNotices::needsPassword(const QString &name)
{
    m_passwords.append({name, {}, false});
}

QList<LineNotices::Notice> LineNotices::take(const Waits &waits)
{
    QList<Notice> notices;
    if (!m_drops.isEmpty())
        notices.append(dropNotice(std::exchange(m_drops, {})));
    QList<Line> recoveries;
    QList<Line> waiting;
    for (Line &line : m_recoveries)
        (waits && waits(line.server) ? waiting : recoveries).append(std::move(line));
    m_recoveries = std::move(waiting);
    if (!recoveries.isEmpty())
        notices.append(recoveryNotice(recoveries));
    if (!m_passwords.isEmpty())
        notices.append(passwordNotice(std::exchange(m_passwords, {})));
    return notices;
}

QStringList LineNotices::waitingServers() const
{
    QStringList servers;
    for (const Line &line : m_recoveries) {
        if (!servers.contains(line.server))
            servers.append(line.server);
    }
    return servers;
}

LineNotices::Notice LineNotices::dropNotice(const QList<Line> &lines)
{
    QList<Line> reconnecting;
    for (const Line &line : lines) {
        if (line.reconnects)
            reconnecting.append(line);
    }
    // The title counts lines, the body names servers. Three lines drop, two of them reconnecting
    // and both on host "nas": the title is "3 lines disconnected", the body "Quillmere will
    // reconnect 2 of them when nas is back."
    const QString title = lines.size() == 1 ? lines.first().name + QStringLiteral(" disconnected")
                                            : QStringLiteral("%1 lines disconnected").arg(lines.size());
    // When no dropped line will reconnect, the body names the servers of all dropped lines.
    if (reconnecting.isEmpty())
        return {title, QStringLiteral("Lost connection to %1.").arg(serversOf(lines).text)};
    const Servers servers = serversOf(reconnecting);
    // A single line takes no object; when all lines reconnect the word is " them", otherwise " N
    // of them".
    const QString which = lines.size() == 1 ? QString()
        : reconnecting.size() == lines.size() ? QStringLiteral(" them")
                                              : QStringLiteral(" %1 of them").arg(reconnecting.size());
    return {title, QStringLiteral("Quillmere will reconnect%1 when %2 %3.").arg(which, servers.text, backVerb(servers))};
}

LineNotices::Notice LineNotices::recoveryNotice(const QList<Line> &lines)
{
    const QString title = lines.size() == 1 ? lines.first().name + QStringLiteral(" is back")
                                            : QStringLiteral("%1 lines are back").arg(lines.size());
    return {title, QStringLiteral("Reconnected to %1.").arg(serversOf(lines).text)};
}

LineNotices::Notice LineNotices::passwordNotice(const QList<Line> &lines)
{
    // Password notices name no servers: only a count, or the one line's name.
    if (lines.size() == 1)
        return {lines.first().name + QStringLiteral(" needs a password"), QStringLiteral("Open Quillmere to reconnect.")};
    return {QStringLiteral("%1 lines need a password").arg(lines.size()), QStringLiteral("Open Quillmere to reconnect them.")};
}
