#pragma once

#include "StopProcess.h"
#include "Patience.h"

#include <QHash>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>

// Watches every message on a test's own bus with dbus-monitor, and tells from it what the
// clients of avahi-daemon made and freed there, and how many of their calls waited for an
// answer at once.
class BusMonitor
{
public:
    ~BusMonitor() { stopProcess(m_monitor); }

    // False when dbus-monitor could not watch the bus.
    bool start(const QString &address)
    {
        m_monitor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_monitor.start(QStringLiteral("dbus-monitor"), {QStringLiteral("--address"), address});
        if (!m_monitor.waitForStarted(Patience::ms))
            return false;
        // It says it has become a monitor with a signal of its own before anything else.
        return QTest::qWaitFor(
            [this] {
                read();
                return !m_lines.isEmpty();
            },
            20000);
    }

    struct Tally
    {
        // Browsers and resolvers avahi handed out, and those of them it freed.
        int made = 0;
        int freed = 0;
        int open() const { return made - freed; }
        // The most calls to avahi waiting for an answer at once.
        int peakCalls = 0;
        // Calls to avahi the bus refused for too many waiting for an answer.
        int refused = 0;
    };

    Tally tally()
    {
        read();
        QSet<QString> made;
        QSet<QString> freed;
        // By the caller's name and the call's serial.
        QHash<QString, std::pair<QString, QString>> calls; // member, path
        int waiting = 0;
        int peak = 0;
        int refused = 0;
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const QString &line = m_lines.at(i);
            if (line.startsWith(QLatin1String("method call "))) {
                const QString member = field(line, QStringLiteral("member"));
                const QString interface = field(line, QStringLiteral("interface"));
                if (!interface.startsWith(QLatin1String("org.freedesktop.Avahi")))
                    continue;
                calls.insert(field(line, QStringLiteral("sender")) + u' ' + field(line, QStringLiteral("serial")),
                             {member, field(line, QStringLiteral("path"))});
                peak = std::max(peak, ++waiting);
            } else if (line.startsWith(QLatin1String("method return ")) || line.startsWith(QLatin1String("error "))) {
                const auto call = calls.constFind(field(line, QStringLiteral("destination")) + u' '
                                                  + field(line, QStringLiteral("reply_serial")));
                if (call == calls.cend())
                    continue;
                --waiting;
                const QString error = field(line, QStringLiteral("error_name"));
                if (error == QLatin1String("org.freedesktop.DBus.Error.LimitsExceeded"))
                    ++refused;
                const bool answered = line.startsWith(QLatin1String("method return "));
                if (answered && call->first == QLatin1String("Free"))
                    freed.insert(call->second);
                const bool makes =
                    call->first == QLatin1String("ServiceBrowserNew") || call->first == QLatin1String("ServiceResolverNew");
                if (answered && makes && i + 1 < m_lines.size()) {
                    const QString value = m_lines.at(i + 1).trimmed();
                    if (value.startsWith(QLatin1String("object path \"")))
                        made.insert(value.section(u'"', 1, 1));
                }
                calls.erase(call);
            }
        }
        return Tally{int(made.size()), int((freed & made).size()), peak, refused};
    }

private:
    // "name=value" in a header line, up to the next blank or ";".
    static QString field(const QString &line, const QString &name)
    {
        const qsizetype at = line.indexOf(u' ' + name + u'=');
        if (at < 0)
            return {};
        const qsizetype from = at + name.size() + 2;
        qsizetype to = from;
        while (to < line.size() && line.at(to) != u' ' && line.at(to) != u';')
            ++to;
        return line.mid(from, to - from);
    }

    void read()
    {
        m_pending += m_monitor.readAllStandardOutput();
        const qsizetype end = m_pending.lastIndexOf('\n');
        if (end < 0)
            return;
        for (const QByteArray &line : m_pending.left(end).split('\n'))
            m_lines << QString::fromUtf8(line);
        m_pending.remove(0, end + 1);
    }

    QProcess m_monitor;
    QByteArray m_pending;
    QStringList m_lines;
};
