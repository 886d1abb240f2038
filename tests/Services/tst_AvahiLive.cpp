#include "AvahiCalls.h"
#include "Patience.h"
#include "AvahiSandbox.h"
#include "AvahiServerBrowser.h"
#include "BusMonitor.h"
#include "DiscoveredServerText.h"
#include "ManualClock.h"
#include "NetworkNamespace.h"
#include "ReopenList.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

// The server listed under `id`, as a failing comparison shows it.
QString listed(const ServerBrowser &browser, const QString &id)
{
    for (const DiscoveredServer &server : browser.servers()) {
        if (server.id() == id)
            return describe(server);
    }
    return id + QStringLiteral(" not listed");
}

// Where a pick finds `server` now, as a failing comparison shows it.
QString located(AvahiServerBrowser &browser, const DiscoveredServer &server)
{
    QObject picker;
    std::optional<QString> answer;
    browser.locate(server, &picker, [&answer](const std::optional<DiscoveredServer> &found) {
        answer = found ? describe(*found) : QStringLiteral("no answer");
    });
    if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, Patience::ms))
        return QStringLiteral("no answer in time");
    return *answer;
}

// What the monitor saw once at least `made` objects were made and every one of them freed,
// or once that was waited for long enough; what is still being freed after the list closed
// is given its time, and the browsers' plans are fired meanwhile.
BusMonitor::Tally settledTally(BusMonitor &monitor, ManualClock &clock, int made)
{
    BusMonitor::Tally tally;
    // The caller judges the tally itself, whether the wait ended settled or not.
    (void)QTest::qWaitFor(
        [&] {
            clock.fireAll();
            tally = monitor.tally();
            return tally.made >= made && tally.open() == 0;
        },
        Patience::ms);
    qInfo("%d objects made, %d freed, at most %d calls to avahi waiting at once, %d refused by the bus", tally.made,
          tally.freed, tally.peakCalls, tally.refused);
    return tally;
}

} // namespace

class TestAvahiLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void publishedServicesAreListedAndResolved();
    void republishedServerIsResolvedAgain();
    void failedResolveIsTriedAgain();
    void pickFindsWhereARepublishedServerWent();
    void manyServicesLeaveNoObjectOpen();
    void stalledDaemonLeavesNoObjectOpen();
    void restartedDaemonIsFollowed_data();
    void restartedDaemonIsFollowed();

private:
    AvahiSandbox m_avahi;
};

void TestAvahiLive::initTestCase()
{
    if (!inOwnNetworkNamespace())
        QSKIP("needs network and mount namespaces of its own");
    QVERIFY2(m_avahi.start(), qPrintable(m_avahi.error()));
}

void TestAvahiLive::cleanup()
{
    m_avahi.unpublishAll();
}

void TestAvahiLive::publishedServicesAreListedAndResolved()
{
    QVERIFY(m_avahi.publish("Quillmere Test NAS", "_smb._tcp", 4450));
    QVERIFY(m_avahi.publish("quillmere test nas", "_afpovertcp._tcp", 5480));
    QVERIFY(m_avahi.publish("Quillmere Files", "_webdav._tcp", 8080, {}, {"u=ann", "path=/dav/team/"}));
    // Only the first occurrence of a key counts, in the record's order on the wire.
    QVERIFY(m_avahi.publish("Quillmere Archive", "_webdav._tcp", 8081, {}, {"path=/first", "path=/second"}));
    AvahiServerBrowser browser(std::make_shared<ManualClock>());

    browser.start();

    const QList<DiscoveredServer> all{
        {"Quillmere Archive", ShareProtocol::webdav, QString("quillmere-test.local"), 8081, QString("first")},
        {"Quillmere Files", ShareProtocol::webdav, QString("quillmere-test.local"), 8080, QString("dav/team")},
        {"quillmere test nas", ShareProtocol::afp, QString("quillmere-test.local"), 5480},
        {"Quillmere Test NAS", ShareProtocol::smb, QString("quillmere-test.local"), 4450}};
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), all, Patience::ms);

    m_avahi.unpublish("Quillmere Test NAS");
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), all.first(3), Patience::ms);
    browser.stop();
}

void TestAvahiLive::republishedServerIsResolvedAgain()
{
    const QString name = QStringLiteral("Leaving Box");
    const QString id = QStringLiteral("smb|") + name;
    QVERIFY(m_avahi.publish(name, "_smb._tcp", 4450));
    AvahiServerBrowser browser(std::make_shared<ManualClock>());
    browser.start();
    const DiscoveredServer first{name, ShareProtocol::smb, QString("quillmere-test.local"), 4450};
    QTRY_COMPARE_WITH_TIMEOUT(listed(browser, id), describe(first), Patience::ms);

    // Withdrawn and published again under the same name, elsewhere, while the list is open.
    m_avahi.unpublish(name);
    QTRY_COMPARE_WITH_TIMEOUT(listed(browser, id), id + " not listed", Patience::ms);
    QVERIFY(m_avahi.publish(name, "_smb._tcp", 4461));

    const DiscoveredServer again{name, ShareProtocol::smb, QString("quillmere-test.local"), 4461};
    QTRY_COMPARE_WITH_TIMEOUT(listed(browser, id), describe(again), Patience::ms);
    browser.stop();
}

void TestAvahiLive::failedResolveIsTriedAgain()
{
    // The service names a host that has no address yet, so avahi gives up resolving it, as
    // when the one answer carrying the address is lost.
    const DiscoveredServer unresolved{"Late Box", ShareProtocol::smb, std::nullopt, std::nullopt};
    const QString id = unresolved.id();
    QVERIFY(m_avahi.publish("Late Box", "_smb._tcp", 4462, "late-box.local"));
    auto clock = std::make_shared<ManualClock>();
    AvahiServerBrowser browser(clock);
    browser.start();
    QTRY_COMPARE_WITH_TIMEOUT(listed(browser, id), describe(unresolved), Patience::ms);
    const int browsingTimer = 1;
    QTRY_VERIFY2_WITH_TIMEOUT(clock->calls.size() > browsingTimer, "no second try was planned after the resolve failed",
                              Patience::ms);
    QCOMPARE(listed(browser, id), describe(unresolved));

    QVERIFY(m_avahi.publishAddress("late-box.local", "127.0.0.2"));
    clock->fireAll();

    const DiscoveredServer resolved{"Late Box", ShareProtocol::smb, QString("late-box.local"), 4462};
    QTRY_COMPARE_WITH_TIMEOUT(listed(browser, id), describe(resolved), Patience::ms);
    browser.stop();
}

void TestAvahiLive::pickFindsWhereARepublishedServerWent()
{
    // Republished faster than the withdrawal expires, avahi announces neither a removal nor a
    // new service: a pick asks afresh where it lives.
    const QString name = QStringLiteral("Hopping Box");
    const QString id = QStringLiteral("smb|") + name;
    QVERIFY(m_avahi.publishAddress("hop-1.local", "127.0.0.3"));
    QVERIFY(m_avahi.publishAddress("hop-2.local", "127.0.0.4"));
    QVERIFY(m_avahi.publish(name, "_smb._tcp", 4450));
    AvahiServerBrowser browser(std::make_shared<ManualClock>());
    browser.start();
    const DiscoveredServer first{name, ShareProtocol::smb, QString("quillmere-test.local"), 4450};
    QTRY_COMPARE_WITH_TIMEOUT(listed(browser, id), describe(first), Patience::ms);

    for (int move = 1; move <= 2; ++move) {
        const QString host = QStringLiteral("hop-%1.local").arg(move);
        m_avahi.unpublish(name);
        QVERIFY(m_avahi.publish(name, "_smb._tcp", 4460 + move, host));
        const DiscoveredServer moved{name, ShareProtocol::smb, host, 4460 + move};
        // The old record lingers for a moment after its goodbye; a pick then may still hear
        // it, never for long.
        QTRY_COMPARE_WITH_TIMEOUT(located(browser, first), describe(moved), Patience::ms);
        QCOMPARE(listed(browser, id), describe(moved));
    }
    browser.stop();
}

void TestAvahiLive::manyServicesLeaveNoObjectOpen()
{
    // A few hundred services, more than the bus lets a connection wait for at once, and the
    // list opened and closed again and again, at every stage of resolving them.
    const int count = 300;
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Box %1").arg(i, 3, 10, QLatin1Char('0'));
    QVERIFY2(m_avahi.publishMany("_smb._tcp", names, 4450), qPrintable(m_avahi.error()));
    BusMonitor monitor;
    QVERIFY(monitor.start(m_avahi.busAddress()));
    auto clock = std::make_shared<ManualClock>();
    const auto resolved = [](const ServerBrowser &browser) {
        const QList<DiscoveredServer> servers = browser.servers();
        return std::count_if(servers.cbegin(), servers.cend(), [](const DiscoveredServer &s) { return s.host.has_value(); });
    };

    const int openings = 10;
    for (int opening = 0; opening < openings; ++opening) {
        auto browser = std::make_unique<AvahiServerBrowser>(clock);
        browser->start();
        // The first opening waits for every server, the others are closed sooner and sooner.
        const qsizetype wanted = opening == 0 ? count : count / opening / 2;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         clock->fireAll();
                         return browser->servers().size() == count && resolved(*browser) >= wanted;
                     },
                     Patience::ms),
                 qPrintable(QStringLiteral("opening %1: %2 listed, %3 resolved")
                                .arg(opening)
                                .arg(browser->servers().size())
                                .arg(resolved(*browser))));
        browser->stop();
        browser.reset();
    }

    const BusMonitor::Tally tally = settledTally(monitor, *clock, openings * 4);
    QVERIFY2(tally.made >= openings * 4 && tally.open() == 0,
             qPrintable(QStringLiteral("%1 objects made, %2 left open").arg(tally.made).arg(tally.open())));
    QVERIFY2(tally.peakCalls <= AvahiCalls::maxInFlight, qPrintable(QString::number(tally.peakCalls)));
}

void TestAvahiLive::stalledDaemonLeavesNoObjectOpen()
{
    QVERIFY(m_avahi.publish("Before Box", "_smb._tcp", 4450));
    BusMonitor monitor;
    QVERIFY(monitor.start(m_avahi.busAddress()));
    auto clock = std::make_shared<ManualClock>();

    // The daemon freezes as the list opens, for longer than the bus library waits for a
    // reply unless told otherwise (25 s on the real clock), and the editor is hidden and
    // shown, closed and opened meanwhile.
    QVERIFY2(m_avahi.pauseDaemon(), qPrintable(m_avahi.error()));
    auto browser = std::make_unique<AvahiServerBrowser>(clock);
    browser->start();
    reopenList(browser, clock, 26000, 4);
    QVERIFY2(m_avahi.resumeDaemon(), qPrintable(m_avahi.error()));
    QElapsedTimer resumed;
    resumed.start();

    // The open list lists what is there, and a service published now.
    QVERIFY(m_avahi.publish("Newcomer", "_smb._tcp", 4451));
    const DiscoveredServer before{"Before Box", ShareProtocol::smb, QString("quillmere-test.local"), 4450};
    const DiscoveredServer newcomer{"Newcomer", ShareProtocol::smb, QString("quillmere-test.local"), 4451};
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     clock->fireAll();
                     return listed(*browser, newcomer.id()) == describe(newcomer);
                 },
                 120000),
             qPrintable(QStringLiteral("waited for the newcomer to be listed: %1")
                            .arg(listed(*browser, newcomer.id()))));
    qInfo("a newcomer listed %lld ms after the daemon went on", resumed.elapsed());
    QCOMPARE(listed(*browser, before.id()), describe(before));
    browser->stop();
    browser.reset();

    const BusMonitor::Tally tally = settledTally(monitor, *clock, 4);
    QVERIFY2(tally.made >= 4 && tally.open() == 0,
             qPrintable(QStringLiteral("waited for every object made to be freed: %1 made, %2 left open")
                            .arg(tally.made)
                            .arg(tally.open())));
    QCOMPARE(tally.refused, 0);
    QVERIFY2(tally.peakCalls <= AvahiCalls::maxInFlight, qPrintable(QString::number(tally.peakCalls)));
}

void TestAvahiLive::restartedDaemonIsFollowed_data()
{
    QTest::addColumn<bool>("kill");
    QTest::addRow("crashed") << true;
    QTest::addRow("stopped for an upgrade") << false;
}

void TestAvahiLive::restartedDaemonIsFollowed()
{
    QFETCH(bool, kill);
    QVERIFY(m_avahi.publish("Before Box", "_smb._tcp", 4450));
    AvahiServerBrowser browser(std::make_shared<ManualClock>());
    browser.start();
    const DiscoveredServer before{"Before Box", ShareProtocol::smb, QString("quillmere-test.local"), 4450};
    QTRY_COMPARE_WITH_TIMEOUT(listed(browser, before.id()), describe(before), Patience::ms);

    // What the daemon found goes with it.
    QVERIFY2(m_avahi.stopDaemon(kill), qPrintable(m_avahi.error()));
    m_avahi.unpublishAll();
    QTRY_COMPARE_WITH_TIMEOUT(listed(browser, before.id()), before.id() + " not listed", Patience::ms);

    // The list follows the daemon that takes its place.
    QElapsedTimer restarted;
    restarted.start();
    QVERIFY2(m_avahi.startDaemon(), qPrintable(m_avahi.error()));
    QVERIFY(m_avahi.publish("After Box", "_smb._tcp", 4451));
    const DiscoveredServer after{"After Box", ShareProtocol::smb, QString("quillmere-test.local"), 4451};
    QTRY_COMPARE_WITH_TIMEOUT(listed(browser, after.id()), describe(after), Patience::ms);
    qInfo("a newcomer listed %lld ms after the daemon was started again", restarted.elapsed());
    browser.stop();
}

QTEST_GUILESS_MAIN(TestAvahiLive)
#include "tst_AvahiLive.moc"
