#include "AvahiServerBrowser.h"
#include "NetworkNamespace.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

const char avahiConfig[] = R"([server]
host-name=quillmere-test
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
)";

class NoClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    std::shared_ptr<ClockTimer> after(double, QObject *, std::function<void()>) override { return nullptr; }
};

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

} // namespace

class TestAvahiLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void publishedServicesAreListedAndResolved();

private:
    bool publish(QProcess &publisher, const QString &name, const QString &type, int port);

    PrivateBus m_bus;
    QProcess m_avahi;
    QProcess m_smbPublisher;
    QProcess m_afpPublisher;
};

void TestAvahiLive::initTestCase()
{
    if (!inOwnNetworkNamespace())
        QSKIP("needs network and mount namespaces of its own");
    for (const char *tool : {"avahi-daemon", "avahi-publish", "ip"})
        QVERIFY2(!QStandardPaths::findExecutable(tool, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}).isEmpty(), tool);

    QCOMPARE(QProcess::execute("ip", {"link", "set", "lo", "up", "multicast", "on"}), 0);
    QVERIFY2(m_bus.start(), qPrintable(m_bus.error()));
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().toUtf8());

    const QString config = m_bus.folder() + "/avahi-daemon.conf";
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(avahiConfig);
    file.close();
    m_avahi.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_avahi.setStandardOutputFile(QProcess::nullDevice());
    m_avahi.start("avahi-daemon", {"--no-drop-root", "--no-chroot", "--no-rlimits", "--no-proc-title", "-f", config});
    QVERIFY(m_avahi.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(
        QDBusConnection::systemBus().interface()->isServiceRegistered("org.freedesktop.Avahi").value(), 20000);
}

void TestAvahiLive::cleanupTestCase()
{
    stop(m_smbPublisher);
    stop(m_afpPublisher);
    stop(m_avahi);
}

bool TestAvahiLive::publish(QProcess &publisher, const QString &name, const QString &type, int port)
{
    publisher.setProcessChannelMode(QProcess::MergedChannels);
    publisher.start("avahi-publish", {"-s", name, type, QString::number(port)});
    if (!publisher.waitForStarted(10000))
        return false;
    return QTest::qWaitFor([&publisher] { return publisher.readAll().contains("Established"); }, 20000);
}

void TestAvahiLive::publishedServicesAreListedAndResolved()
{
    QVERIFY(publish(m_smbPublisher, "Quillmere Test NAS", "_smb._tcp", 4450));
    QVERIFY(publish(m_afpPublisher, "quillmere test nas", "_afpovertcp._tcp", 5480));
    AvahiServerBrowser browser(std::make_shared<NoClock>());

    browser.start();

    const QList<DiscoveredServer> both{
        {"quillmere test nas", ShareProtocol::afp, QString("quillmere-test.local"), 5480},
        {"Quillmere Test NAS", ShareProtocol::smb, QString("quillmere-test.local"), 4450}};
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), both, 20000);

    stop(m_smbPublisher);
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), QList{both.first()}, 20000);
    browser.stop();
}

QTEST_GUILESS_MAIN(TestAvahiLive)
#include "tst_AvahiLive.moc"
