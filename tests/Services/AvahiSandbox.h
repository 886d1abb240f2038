#pragma once

#include "PrivateBus.h"
#include "Patience.h"
#include "StopProcess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

#include <memory>
#include <utility>
#include <vector>

#include <csignal>

// A real avahi-daemon on loopback only, on a system bus of the test's own, and the services
// the test publishes with avahi-publish. Only inside the test's own network namespace
// (in-netns): the machine's interfaces would carry the multicast out. Everything it started
// is stopped when it goes away.
class AvahiSandbox
{
public:
    ~AvahiSandbox()
    {
        unpublishAll();
        // A frozen daemon would not hear the request to end.
        resumeDaemon();
        stopProcess(m_daemon);
    }

    // Host name "quillmere-test"; false, with the reason in error(), when it did not come up.
    bool start()
    {
        for (const char *tool : {"avahi-daemon", "avahi-publish", "ip"}) {
            if (QStandardPaths::findExecutable(tool, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}).isEmpty())
                return fail(QStringLiteral("%1 is missing").arg(QLatin1String(tool)));
        }
        if (QProcess::execute("ip", {"link", "set", "lo", "up", "multicast", "on"}) != 0)
            return fail(QStringLiteral("loopback could not take multicast"));
        if (!m_bus.start())
            return fail(m_bus.error());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().toUtf8());

        const QString config = m_bus.folder() + "/avahi-daemon.conf";
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write %1").arg(config));
        file.write(configText);
        file.close();
        m_config = config;
        return startDaemon();
    }

    // Ends the daemon, as a crash (SIGKILL) or a package upgrade (SIGTERM) does.
    bool stopDaemon(bool kill)
    {
        if (kill)
            m_daemon.kill();
        else
            m_daemon.terminate();
        if (!m_daemon.waitForFinished(10000))
            return fail(QStringLiteral("avahi-daemon did not end"));
        // A killed daemon leaves its pid file behind, naming a process that is gone.
        QFile::remove(QStringLiteral("/run/avahi-daemon/pid"));
        return true;
    }

    // Freezes the daemon (SIGSTOP) until resumeDaemon(), as a machine under heavy load or a
    // debugger does: calls reach it and wait for an answer.
    bool pauseDaemon() { return signalDaemon(SIGSTOP); }
    bool resumeDaemon() { return signalDaemon(SIGCONT); }

    // False, with the reason in error(), when the daemon did not come up on the bus.
    bool startDaemon()
    {
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.setStandardOutputFile(QProcess::nullDevice());
        m_daemon.start("avahi-daemon",
                       {"--no-drop-root", "--no-chroot", "--no-rlimits", "--no-proc-title", "-f", m_config});
        if (!m_daemon.waitForStarted(Patience::ms))
            return fail(QStringLiteral("avahi-daemon did not start"));
        const bool registered = QTest::qWaitFor(
            [] { return QDBusConnection::systemBus().interface()->isServiceRegistered("org.freedesktop.Avahi").value(); },
            20000);
        return registered || fail(QStringLiteral("avahi-daemon did not appear on the bus"));
    }

    // Publishes one service until unpublish() or the end; false when avahi did not confirm it.
    // With `host` the service lives on that host rather than the daemon's own, and that host
    // has no address until publishAddress() gives it one. `txt` holds "key=value" entries.
    bool publish(const QString &name, const QString &type, int port, const QString &host = {},
                 const QStringList &txt = {})
    {
        QStringList arguments{"-s"};
        if (!host.isEmpty())
            arguments << "-H" << host;
        return run(name, arguments << name << type << QString::number(port) << txt);
    }

    // Publishes an address record (no reverse entry) until unpublish(host) or the end.
    bool publishAddress(const QString &host, const QString &address)
    {
        return run(host, {"-a", "-R", host, address});
    }

    // Publishes every one of `names` as a service of `type` on the daemon's own host, all
    // from one client, until the end; false, with the reason in error(), when avahi did not
    // take them all.
    bool publishMany(const QString &type, const QStringList &names, int port)
    {
        qDBusRegisterMetaType<QList<QByteArray>>();
        QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("avahi-sandbox-publisher"));
        const QDBusReply<QDBusObjectPath> group = bus.call(
            QDBusMessage::createMethodCall(avahiService, "/", "org.freedesktop.Avahi.Server", "EntryGroupNew"));
        if (!group.isValid())
            return fail(group.error().message());
        const QString path = group.value().path();
        const auto call = [&bus, &path](const QString &method, const QVariantList &arguments = {}) {
            QDBusMessage message =
                QDBusMessage::createMethodCall(avahiService, path, "org.freedesktop.Avahi.EntryGroup", method);
            message.setArguments(arguments);
            return bus.call(message);
        };
        for (const QString &name : names) {
            const QDBusMessage added = call("AddService", {-1, -1, 0u, name, type, QString(), QString(),
                                                           QVariant::fromValue(ushort(port)),
                                                           QVariant::fromValue(QList<QByteArray>())});
            if (added.type() == QDBusMessage::ErrorMessage)
                return fail(added.errorMessage());
        }
        if (const QDBusMessage committed = call("Commit"); committed.type() == QDBusMessage::ErrorMessage)
            return fail(committed.errorMessage());
        const int established = 2;
        const bool up = QTest::qWaitFor(
            [&call] { return call("GetState").arguments().value(0).toInt() == established; }, 60000);
        return up || fail(QStringLiteral("avahi did not establish the services"));
    }

    QString busAddress() const { return m_bus.address(); }

    // Withdraws whatever was published under `name`.
    void unpublish(const QString &name)
    {
        for (const auto &[published, publisher] : m_publishers) {
            if (published == name)
                stopProcess(*publisher);
        }
    }

    void unpublishAll()
    {
        for (const auto &publisher : m_publishers)
            stopProcess(*publisher.second);
        m_publishers.clear();
    }

    QString error() const { return m_error; }

private:
    static inline const QString avahiService = QStringLiteral("org.freedesktop.Avahi");
    static constexpr const char *configText = "[server]\nhost-name=quillmere-test\nuse-ipv4=yes\nuse-ipv6=no\n"
                                              "allow-interfaces=lo\nenable-dbus=yes\n"
                                              "entries-per-entry-group-max=4096\n[wide-area]\n"
                                              "enable-wide-area=no\n[publish]\npublish-hinfo=no\n"
                                              "publish-workstation=no\n";

    bool run(const QString &name, const QStringList &arguments)
    {
        auto publisher = std::make_unique<QProcess>();
        publisher->setProcessChannelMode(QProcess::MergedChannels);
        publisher->start("avahi-publish", arguments);
        if (!publisher->waitForStarted(Patience::ms))
            return false;
        QProcess *started = publisher.get();
        m_publishers.emplace_back(name, std::move(publisher));
        QByteArray said;
        return QTest::qWaitFor(
            [started, &said] {
                said += started->readAll();
                return said.contains("Established");
            },
            20000);
    }

    bool signalDaemon(int signal)
    {
        if (m_daemon.state() != QProcess::Running)
            return fail(QStringLiteral("avahi-daemon is not running"));
        return ::kill(pid_t(m_daemon.processId()), signal) == 0
            || fail(QStringLiteral("avahi-daemon cannot be signalled"));
    }

    bool fail(const QString &error)
    {
        m_error = error;
        return false;
    }

    PrivateBus m_bus;
    QProcess m_daemon;
    QString m_config;
    std::vector<std::pair<QString, std::unique_ptr<QProcess>>> m_publishers; // by the name published
    QString m_error;
};
