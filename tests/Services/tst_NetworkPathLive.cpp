/*
 * Drives a real LinuxSystemEvents while the ip tool changes links and routes, and checks the
 * sequence of networkPathChanged reports. The first report, with nothing configured, must be
 * unsatisfied with no interfaces. A veth pair that is up, with a default route, makes the report
 * satisfied. Deleting the route makes it unsatisfied while veth0 is still listed, and taking the
 * peer down clears the list. No report may equal the one before it.
 */
#include "LinuxSystemEvents.h"
#include "Patience.h"
#include "NetworkNamespace.h"

#include <QProcess>
#include <QTest>

namespace {

// Succeeds only if ip finished within Patience::ms, ended normally and exited with 0.
bool ip(const QStringList &arguments)
{
    QProcess process;
    process.start("ip", arguments);
    return process.waitForFinished(Patience::ms) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// Runs inside a network namespace of its own (see in-netns): the interfaces it makes
// never touch the machine's network.
class TestNetworkPathLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void reportsFollowTheRoutingTables();

private:
    // Returns an empty, unsatisfied pair before the first report, so the QTRY conditions below can
    // poll safely.
    std::pair<QString, bool> last() const { return m_reports.isEmpty() ? std::pair<QString, bool>() : m_reports.last(); }

    QObject m_context;
    QList<std::pair<QString, bool>> m_reports;
};

void TestNetworkPathLive::initTestCase()
{
    if (!inOwnNetworkNamespace())
        QSKIP("needs a network namespace of its own");
}

void TestNetworkPathLive::reportsFollowTheRoutingTables()
{
    LinuxSystemEvents events(std::chrono::milliseconds(100));
    SystemEvents::Handlers handlers;
    handlers.networkPathChanged = [this](const QString &signature, bool satisfied) { m_reports.append({signature, satisfied}); };
    events.start(&m_context, handlers);

    QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 1, Patience::ms);
    QCOMPARE(m_reports.first(), std::make_pair(QString("unsatisfied|"), false));

    QVERIFY(ip({"link", "set", "lo", "up"}));
    QVERIFY(ip({"link", "add", "veth0", "type", "veth", "peer", "name", "veth1"}));
    QVERIFY(ip({"link", "set", "veth0", "up"}));
    QVERIFY(ip({"link", "set", "veth1", "up"}));
    QVERIFY(ip({"route", "add", "default", "dev", "veth0"}));
    QTRY_VERIFY_WITH_TIMEOUT(last().second, Patience::ms);
    QVERIFY2(last().first.startsWith("satisfied|"), qPrintable(last().first));
    // The list after the bar has exactly two names, and veth0 is one of them.
    QCOMPARE(last().first.section('|', 1).split(',').size(), 2);
    QVERIFY(last().first.section('|', 1).split(',').contains("veth0"));

    QVERIFY(ip({"route", "del", "default"}));
    QTRY_VERIFY_WITH_TIMEOUT(!last().second, Patience::ms);
    QVERIFY(last().first.section('|', 1).split(',').contains("veth0"));

    // A veth loses its carrier when its peer goes down, so this clears both ends from the list.
    QVERIFY(ip({"link", "set", "veth1", "down"}));
    QTRY_COMPARE_WITH_TIMEOUT(last(), std::make_pair(QString("unsatisfied|"), false), Patience::ms);

    // Every consecutive pair of reports must differ.
    for (qsizetype i = 1; i < m_reports.size(); ++i)
        QVERIFY2(m_reports.at(i) != m_reports.at(i - 1), "a report repeated the one before");
}

QTEST_GUILESS_MAIN(TestNetworkPathLive)
#include "tst_NetworkPathLive.moc"
