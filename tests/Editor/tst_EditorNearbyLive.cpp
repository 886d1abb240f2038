// The editor's nearby list against a real avahi-daemon, in a network namespace of the
// test's own: a published SMB service shows as a station, and picking it fills the bar.
#include "../Services/NetworkNamespace.h"
#include "../Services/PrivateBus.h"
#include "../Store/FakeServices.h"

#include "AddressBar.h"
#include "AvahiServerBrowser.h"
#include "CoreServices.h"
#include "DemoAnchors.h"
#include "ShareEditor.h"
#include "StationList.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QLineEdit>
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

class TestEditorNearbyLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void publishedServerFillsTheAddress();

private:
    PrivateBus m_bus;
    QProcess m_avahi;
    QProcess m_publisher;
};

void TestEditorNearbyLive::initTestCase()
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

void TestEditorNearbyLive::cleanupTestCase()
{
    stop(m_publisher);
    stop(m_avahi);
}

void TestEditorNearbyLive::publishedServerFillsTheAddress()
{
    m_publisher.setProcessChannelMode(QProcess::MergedChannels);
    m_publisher.start("avahi-publish", {"-s", "Quillmere Test NAS", "_smb._tcp", "4450"});
    QVERIFY(m_publisher.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([this] { return m_publisher.readAll().contains("Established"); }, 20000));

    StoreFixture fixture;
    auto store = fixture.make();
    ShareEditor editor(*store, std::nullopt, nullptr,
                       std::make_unique<AvahiServerBrowser>(std::make_shared<SystemClock>()));
    editor.show();
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QTest::keyClicks(editor.addressBar()->field(), QStringLiteral("smb://ann@old/Media"));

    QTRY_VERIFY_WITH_TIMEOUT(editor.stations()->row(QStringLiteral("Quillmere Test NAS")), 20000);
    StationRow *row = editor.stations()->row(QStringLiteral("Quillmere Test NAS"));
    QTRY_COMPARE_WITH_TIMEOUT(row->hostText(), QStringLiteral("quillmere-test.local"), 20000);
    QVERIFY(DemoAnchors::shared().frame(QStringLiteral("station-Quillmere Test NAS")).has_value());

    QTest::mouseClick(row, Qt::LeftButton);
    QCOMPARE(editor.addressBar()->text(), QStringLiteral("smb://ann@quillmere-test.local:4450/Media"));
    QVERIFY(row->isPicked());
    QCOMPARE(QApplication::focusWidget(), editor.addressBar()->field());

    editor.reject();
}

QTEST_MAIN(TestEditorNearbyLive)
#include "tst_EditorNearbyLive.moc"
