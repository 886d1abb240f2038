#include "AvahiCalls.h"
#include "Patience.h"
#include "AvahiServerBrowser.h"
#include "DiscoveredServerText.h"
#include "ManualClock.h"
#include "PrivateBus.h"
#include "ReopenList.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

const QString browserInterface = "org.freedesktop.Avahi.ServiceBrowser";

} // namespace

class FakeServiceBrowser : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Avahi.ServiceBrowser")

public:
    FakeServiceBrowser(std::function<void(const QDBusMessage &)> freed, QObject *parent)
        : QObject(parent)
        , m_freed(std::move(freed))
    {
    }

public Q_SLOTS:
    void Free()
    {
        setDelayedReply(true);
        m_freed(message());
    }

private:
    std::function<void(const QDBusMessage &)> m_freed;
};

// avahi-daemon's server object as the browser uses it. Results can be announced before
// the reply that names their browser, as the real daemon may do. It caps the objects a
// client holds (its browsers and the resolves running), and can hold its answers back so
// that calls stay pending on the bus. It can be stopped and started again, as a new daemon
// under a new unique name that hands out the same paths again.
class FakeAvahi : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Avahi.Server")

public:
    struct Browser
    {
        QString path;
        QString type;
        QString domain;
        QString client;
    };
    struct Item
    {
        QString type;
        int interface = 0;
        int protocol = 0;
        QString name;
    };

    QList<Browser> browsers;
    // Paths of this daemon's browsers freed, once per Free.
    QStringList freed;
    // name + "|" + type of every resolve asked for
    QStringList resolveRequests;
    // How many objects a client may hold, as the daemon caps them (1024 by default).
    int objectLimit = 1024;
    // name + "|" + type → host and port, and the TXT record's entries in their order on the
    // wire (the daemon's answers list them last first)
    QHash<QString, std::pair<QString, int>> addresses;
    QHash<QString, QList<QByteArray>> txt;
    // Announced by every new browser of their type, before its reply.
    QList<Item> announced;
    // While set, resolves (or every call) wait for answerHeld().
    bool holdResolves = false;
    bool holdAll = false;
    // Answers waiting, in the order they were asked.
    QList<std::function<void()>> held;
    // Calls of the browser's that have reached the daemon and not been answered yet, and
    // the most there were at once.
    int pending = 0;
    int peakPending = 0;
    // Browsers asked for and not answered yet, by type, and the most there were for one type.
    QHash<QString, int> making;
    int peakMaking = 0;
    // How many frees to come the bus gives up waiting for, answering in the daemon's place
    // that no reply came.
    int lostFrees = 0;
    // Calls a test makes to take up room on the bus, answered by releaseOccupied().
    QList<QDBusMessage> occupied;

    QString address;
    QString connectionName;

    void startDaemon()
    {
        ++m_runs;
        connectionName = QStringLiteral("avahi-%1").arg(m_runs);
        m_paths = 0;
        browsers.clear();
        freed.clear();
        m_resolving = 0;
        QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
        QVERIFY(bus.registerObject("/", this, QDBusConnection::ExportAllSlots));
        // The bus lets the name go only once it has read the stopped daemon's hang-up, which
        // a busy machine may not have come to yet.
        QTRY_VERIFY_WITH_TIMEOUT(!bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Avahi")),
                                 Patience::ms);
        QVERIFY(bus.registerService("org.freedesktop.Avahi"));
    }
    // Everything the daemon made goes with it, and nothing it held back is answered.
    void stopDaemon()
    {
        held.clear();
        pending = 0;
        making.clear();
        QDBusConnection::disconnectFromBus(connectionName);
    }

    void answerHeld()
    {
        while (!held.isEmpty())
            held.takeFirst()();
    }
    // Answers one held request, with what is known about its service now.
    void answerHeld(int index) { held.takeAt(index)(); }
    void releaseOccupied()
    {
        for (const QDBusMessage &call : std::exchange(occupied, {}))
            QDBusConnection(connectionName).send(call.createReply());
    }

    void send(const Browser &browser, const QString &signal, const Item &item)
    {
        QDBusMessage message = QDBusMessage::createTargetedSignal(browser.client, browser.path, browserInterface, signal);
        if (signal == "ItemNew" || signal == "ItemRemove")
            message << item.interface << item.protocol << item.name << browser.type << QString("local") << 0u;
        QVERIFY(QDBusConnection(connectionName).send(message));
    }

    Browser browserOf(const QString &type) const
    {
        for (auto it = browsers.crbegin(); it != browsers.crend(); ++it) {
            if (it->type == type)
                return *it;
        }
        return {};
    }
    int objects() const { return int(browsers.size() - freed.size()) + m_resolving; }

public Q_SLOTS:
    QDBusObjectPath ServiceBrowserNew(int, int, const QString &type, const QString &domain, uint)
    {
        arrived();
        peakMaking = std::max(peakMaking, ++making[type]);
        setDelayedReply(true);
        answer(holdAll, [this, request = message(), type, domain] {
            --making[type];
            if (objects() >= objectLimit) {
                reply(request.createErrorReply("org.freedesktop.Avahi.TooManyObjectsError", "Too many objects"));
                return;
            }
            const Browser browser{QString("/Client1/ServiceBrowser%1").arg(++m_paths), type, domain, request.service()};
            browsers << browser;
            const auto free = [this, path = browser.path, run = m_runs](const QDBusMessage &call) {
                if (lostFrees > 0) {
                    --lostFrees;
                    QDBusConnection(connectionName)
                        .send(call.createErrorReply("org.freedesktop.DBus.Error.NoReply", "Did not receive a reply"));
                    return;
                }
                arrived();
                answer(holdAll, [this, path, run, call] {
                    // Only this test's: an earlier test's browser may still be letting go of its own.
                    const bool ours = std::any_of(browsers.cbegin(), browsers.cend(),
                                                  [&path](const Browser &browser) { return browser.path == path; });
                    if (run == m_runs && ours)
                        freed << path;
                    reply(call.createReply());
                });
            };
            auto *object = new FakeServiceBrowser(free, this);
            QDBusConnection(connectionName)
                .registerObject(browser.path, object, QDBusConnection::ExportAllSlots);
            for (const Item &item : std::as_const(announced)) {
                if (item.type == type)
                    send(browser, "ItemNew", item);
            }
            send(browser, "CacheExhausted", {});
            reply(request.createReply(QVariant::fromValue(QDBusObjectPath(browser.path))));
        });
        return {};
    }

    void ResolveService(int, int, const QString &name, const QString &type, const QString &, int, uint)
    {
        arrived();
        resolveRequests << name + "|" + type;
        setDelayedReply(true);
        if (objects() >= objectLimit) {
            reply(message().createErrorReply("org.freedesktop.Avahi.TooManyObjectsError", "Too many objects"));
            return;
        }
        ++m_resolving;
        answer(holdAll || holdResolves, [this, request = message(), run = m_runs] {
            if (run == m_runs)
                --m_resolving;
            resolved(request);
        });
    }

    void Occupy()
    {
        setDelayedReply(true);
        occupied << message();
    }

private:
    void arrived()
    {
        ++pending;
        peakPending = std::max(peakPending, pending);
    }
    void answer(bool hold, std::function<void()> answering)
    {
        if (hold)
            held << std::move(answering);
        else
            answering();
    }
    void reply(const QDBusMessage &message)
    {
        --pending;
        QDBusConnection(connectionName).send(message);
    }
    void resolved(const QDBusMessage &request)
    {
        const QVariantList in = request.arguments();
        const QString key = in.at(2).toString() + "|" + in.at(3).toString();
        const auto address = addresses.constFind(key);
        if (address == addresses.cend()) {
            reply(request.createErrorReply("org.freedesktop.Avahi.TimeoutError", "Timeout reached"));
            return;
        }
        QList<QByteArray> entries = txt.value(key);
        std::reverse(entries.begin(), entries.end());
        reply(request.createReply(QVariantList{in.at(0), in.at(1), in.at(2), in.at(3), in.at(4), address->first, 0,
                                               QString("127.0.0.1"), QVariant::fromValue<ushort>(ushort(address->second)),
                                               QVariant::fromValue(entries), 0u}));
    }

    int m_runs = 0;
    int m_paths = 0;
    int m_resolving = 0;
};

class TestAvahiServerBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void startTwiceMakesOneSetOfBrowsers();
    void listFollowsTheAnnouncements();
    void restartKeepsWhatWasResolved();
    void restartResolvesWhatAStopCutShort();
    void isBrowsingEndsWithEachStartsOwnTimer();
    void republishedServerIsResolvedAgain();
    void failedResolveIsTriedAgain_data();
    void failedResolveIsTriedAgain();
    void webdavPathComesFromItsTxtRecord();
    void lookAlikeNamesKeepTheirOwnRows();
    void burstsStayWithinTheBusLimit();
    void refusedCallsAreSentAgain();
    void refusedBrowserWaitsLongerEachTime();
    void refusedCallsStartOverWithANewDaemon();
    void stalledDaemonLeavesNoObjectBehind();
    void unansweredFreeIsSentAgain();
    void pastTheObjectQuotaEveryServerResolves();
    void restartedDaemonStartsTheListOver();
    void pickAsksWhereTheServerIsNow();

private:
    // Lets the fake daemon answer what it held back, and with `clock` also fires what the
    // browser planned for later, until `done` or a generous number of rounds.
    bool settle(const std::function<bool()> &done, bool clock);
    // Takes up all but `left` of the places the bus keeps for this connection's replies, as
    // the application's other calls may.
    void crowdTheBus(int left);
    // Has the daemon announce `count` SMB servers, each with its own host; they are listed
    // in the order answered, once resolved.
    QList<DiscoveredServer> announceBoxes(int count);

    PrivateBus m_bus;
    FakeAvahi m_avahi;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
};

namespace {

constexpr int busReplyLimit = 128;

int resolvedCount(const ServerBrowser &browser)
{
    const QList<DiscoveredServer> servers = browser.servers();
    return int(std::count_if(servers.cbegin(), servers.cend(), [](const DiscoveredServer &s) { return s.host.has_value(); }));
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QStringList pathsOf(const QList<FakeAvahi::Browser> &browsers)
{
    QStringList paths;
    for (const FakeAvahi::Browser &browser : browsers)
        paths << browser.path;
    return paths;
}

} // namespace

void TestAvahiServerBrowser::initTestCase()
{
    QVERIFY2(m_bus.start(busReplyLimit), qPrintable(m_bus.error()));
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().toUtf8());
    qDBusRegisterMetaType<QList<QByteArray>>();
    m_avahi.address = m_bus.address();
    m_avahi.startDaemon();
}

void TestAvahiServerBrowser::init()
{
    m_avahi.browsers.clear();
    m_avahi.freed.clear();
    m_avahi.resolveRequests.clear();
    m_avahi.objectLimit = 1024;
    m_avahi.announced.clear();
    m_avahi.addresses.clear();
    m_avahi.txt.clear();
    m_avahi.holdResolves = false;
    m_avahi.holdAll = false;
    m_avahi.lostFrees = 0;
    m_avahi.held.clear();
    m_avahi.pending = 0;
    m_avahi.peakPending = 0;
    m_avahi.making.clear();
    m_avahi.peakMaking = 0;
    m_clock->calls.clear();
}

// Nothing of one test waits on the bus into the next.
void TestAvahiServerBrowser::cleanup()
{
    m_avahi.holdAll = false;
    m_avahi.holdResolves = false;
    m_avahi.answerHeld();
    m_avahi.releaseOccupied();
    QTRY_COMPARE_WITH_TIMEOUT(m_avahi.pending, 0, Patience::ms);
}

bool TestAvahiServerBrowser::settle(const std::function<bool()> &done, bool clock)
{
    for (int round = 0; round < 2000; ++round) {
        if (done())
            return true;
        m_avahi.answerHeld();
        if (clock)
            m_clock->fireAll();
        QTest::qWait(5);
    }
    return done();
}

void TestAvahiServerBrowser::crowdTheBus(int left)
{
    const int crowd = busReplyLimit - left - int(m_avahi.occupied.size());
    QDBusConnection bus = QDBusConnection::systemBus();
    for (int i = 0; i < crowd; ++i)
        bus.asyncCall(QDBusMessage::createMethodCall("org.freedesktop.Avahi", "/", "org.freedesktop.Avahi.Server", "Occupy"));
    QTRY_COMPARE_WITH_TIMEOUT(m_avahi.occupied.size(), busReplyLimit - left, Patience::ms);
}

QList<DiscoveredServer> TestAvahiServerBrowser::announceBoxes(int count)
{
    QList<DiscoveredServer> resolved;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Box %1").arg(i, 3, 10, QLatin1Char('0'));
        m_avahi.announced << FakeAvahi::Item{"_smb._tcp", 2, 0, name};
        m_avahi.addresses.insert(name + "|_smb._tcp", {QStringLiteral("box-%1.local.").arg(i), 445});
        resolved << DiscoveredServer{name, ShareProtocol::smb, QStringLiteral("box-%1.local").arg(i), 445};
    }
    return resolved;
}

void TestAvahiServerBrowser::startTwiceMakesOneSetOfBrowsers()
{
    m_avahi.holdAll = true;
    auto browser = std::make_unique<AvahiServerBrowser>(m_clock);

    browser->start();
    browser->start();
    QTRY_COMPARE_WITH_TIMEOUT(m_avahi.pending, 4, Patience::ms);
    // The editor closes while avahi is still making them.
    browser->stop();
    browser.reset();
    m_avahi.holdAll = false;
    m_avahi.answerHeld();

    // What was made is freed all the same.
    QTRY_COMPARE_WITH_TIMEOUT(m_avahi.freed.size(), 4, Patience::ms);
    QStringList types;
    for (const FakeAvahi::Browser &made : std::as_const(m_avahi.browsers)) {
        types << made.type;
        QCOMPARE(made.domain, QString("local"));
    }
    QCOMPARE(types, (QStringList{"_smb._tcp", "_afpovertcp._tcp", "_nfs._tcp", "_webdav._tcp"}));
}

void TestAvahiServerBrowser::listFollowsTheAnnouncements()
{
    m_avahi.announced = {{"_smb._tcp", 2, 0, "Office NAS"}, {"_smb._tcp", 3, 1, "Office NAS"},
                         {"_afpovertcp._tcp", 2, 0, "office nas"}, {"_nfs._tcp", 2, 0, "Unresolvable"}};
    m_avahi.addresses = {{"Office NAS|_smb._tcp", {"nas.local.", 445}}, {"office nas|_afpovertcp._tcp", {"nas.local", 0}}};
    AvahiServerBrowser browser(m_clock);
    QSignalSpy changes(&browser, &ServerBrowser::serversChanged);

    browser.start();

    const QList<DiscoveredServer> resolved{{"office nas", ShareProtocol::afp, QString("nas.local"), std::nullopt},
                                           {"Office NAS", ShareProtocol::smb, QString("nas.local"), 445},
                                           {"Unresolvable", ShareProtocol::nfs, std::nullopt, std::nullopt}};
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), resolved, Patience::ms);
    QTRY_COMPARE_WITH_TIMEOUT(m_avahi.resolveRequests.size(), 3, Patience::ms);
    QCOMPARE(m_avahi.resolveRequests.count("Office NAS|_smb._tcp"), 1);

    const FakeAvahi::Browser smb = m_avahi.browserOf("_smb._tcp");
    const qsizetype before = changes.size();
    m_avahi.send(smb, "ItemRemove", {"_smb._tcp", 2, 0, "Office NAS"});
    QTRY_VERIFY_WITH_TIMEOUT(changes.size() > before, Patience::ms);
    QCOMPARE(browser.servers(), resolved);

    m_avahi.send(smb, "ItemRemove", {"_smb._tcp", 3, 1, "Office NAS"});
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), (QList{resolved.at(0), resolved.at(2)}), Patience::ms);
    browser.stop();
}

void TestAvahiServerBrowser::restartKeepsWhatWasResolved()
{
    m_avahi.announced = {{"_smb._tcp", 2, 0, "Office NAS"}};
    m_avahi.addresses = {{"Office NAS|_smb._tcp", {"nas.local.", 445}}};
    AvahiServerBrowser browser(m_clock);
    const QList<DiscoveredServer> resolved{{"Office NAS", ShareProtocol::smb, QString("nas.local"), 445}};
    browser.start();
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), resolved, Patience::ms);
    browser.stop();
    QCOMPARE(browser.servers(), resolved);

    // A newcomer reported first must not push out the server that is still there.
    m_avahi.addresses.clear();
    m_avahi.announced.prepend(FakeAvahi::Item{"_smb._tcp", 2, 0, "Attic"});
    browser.start();

    QTRY_COMPARE_WITH_TIMEOUT(browser.servers().size(), 2, Patience::ms);
    QCOMPARE(browser.servers().at(1), resolved.first());
    // The kept server is followed again, and keeps its address while avahi has no answer.
    QTRY_COMPARE_WITH_TIMEOUT(m_avahi.resolveRequests,
                 (QStringList{"Office NAS|_smb._tcp", "Attic|_smb._tcp", "Office NAS|_smb._tcp"}), Patience::ms);
    QCOMPARE(browser.servers().at(1), resolved.first());
    browser.stop();
}

void TestAvahiServerBrowser::restartResolvesWhatAStopCutShort()
{
    m_avahi.announced = {{"_smb._tcp", 2, 0, "Studio"}};
    m_avahi.addresses = {{"Studio|_smb._tcp", {"studio.local.", 4450}}};
    m_avahi.holdResolves = true;
    AvahiServerBrowser browser(m_clock);

    // The editor hides while avahi is still resolving: the answer comes after the stop.
    browser.start();
    QTRY_COMPARE_WITH_TIMEOUT(m_avahi.resolveRequests, QStringList{"Studio|_smb._tcp"}, Patience::ms);
    browser.stop();
    m_avahi.answerHeld();
    m_avahi.holdResolves = false;
    const QList<DiscoveredServer> unresolved{{"Studio", ShareProtocol::smb, std::nullopt, std::nullopt}};
    QCOMPARE(browser.servers(), unresolved);

    // Shown again, the server is resolved after all, with its own port, and only once.
    browser.start();
    const QList<DiscoveredServer> resolved{{"Studio", ShareProtocol::smb, QString("studio.local"), 4450}};
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), resolved, Patience::ms);
    QCOMPARE(m_avahi.resolveRequests, (QStringList{"Studio|_smb._tcp", "Studio|_smb._tcp"}));
    const FakeAvahi::Browser smb = m_avahi.browserOf("_smb._tcp");
    QSignalSpy changes(&browser, &ServerBrowser::serversChanged);
    m_avahi.send(smb, "ItemNew", {"_smb._tcp", 3, 1, "Studio"});
    QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), Patience::ms);
    QCOMPARE(m_avahi.resolveRequests.size(), 2);
    browser.stop();
}

void TestAvahiServerBrowser::isBrowsingEndsWithEachStartsOwnTimer()
{
    AvahiServerBrowser browser(m_clock);
    QVERIFY(!browser.isBrowsing());

    browser.start();
    QVERIFY(browser.isBrowsing());
    QCOMPARE(m_clock->calls.size(), 1);
    QCOMPARE(m_clock->calls.first().seconds, 6.0);

    browser.stop();
    QVERIFY(!browser.isBrowsing());
    browser.start();
    QVERIFY(browser.isBrowsing());

    // The first start's timer has no say over the second start's listening.
    m_clock->fire(0);
    QVERIFY(browser.isBrowsing());
    m_clock->fire(1);
    QVERIFY(!browser.isBrowsing());
    browser.stop();
}

void TestAvahiServerBrowser::republishedServerIsResolvedAgain()
{
    const QString name = QStringLiteral("Leaving Box");
    const QString key = name + "|_smb._tcp";
    m_avahi.announced = {{"_smb._tcp", 2, 0, name}};
    m_avahi.addresses = {{key, {"box.local.", 445}}};
    AvahiServerBrowser browser(m_clock);
    browser.start();
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), (QList<DiscoveredServer>{{name, ShareProtocol::smb, QString("box.local"), 445}}), Patience::ms);
    const FakeAvahi::Browser smb = m_avahi.browserOf("_smb._tcp");

    // Withdrawn and published again on another port: its row is resolved again.
    m_avahi.send(smb, "ItemRemove", {"_smb._tcp", 2, 0, name});
    QTRY_VERIFY_WITH_TIMEOUT(browser.servers().isEmpty(), Patience::ms);
    m_avahi.addresses[key] = {"box.local.", 4461};
    m_avahi.send(smb, "ItemNew", {"_smb._tcp", 2, 0, name});
    const QList<DiscoveredServer> moved{{name, ShareProtocol::smb, QString("box.local"), 4461}};
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), moved, Patience::ms);
    QCOMPARE(m_avahi.resolveRequests, (QStringList{key, key}));

    // Once more, with the answers held: the answer to the withdrawn service's resolve,
    // arriving last, does not overwrite where the republished one lives.
    m_avahi.holdResolves = true;
    m_avahi.send(smb, "ItemRemove", {"_smb._tcp", 2, 0, name});
    m_avahi.send(smb, "ItemNew", {"_smb._tcp", 2, 0, name});
    QTRY_COMPARE_WITH_TIMEOUT(m_avahi.held.size(), 1, Patience::ms);
    m_avahi.send(smb, "ItemRemove", {"_smb._tcp", 2, 0, name});
    m_avahi.send(smb, "ItemNew", {"_smb._tcp", 2, 0, name});
    QTRY_COMPARE_WITH_TIMEOUT(m_avahi.held.size(), 2, Patience::ms);
    m_avahi.addresses[key] = {"box.local.", 4462};
    m_avahi.answerHeld(1);
    const QList<DiscoveredServer> latest{{name, ShareProtocol::smb, QString("box.local"), 4462}};
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), latest, Patience::ms);
    m_avahi.addresses[key] = {"old-box.local.", 4461};
    QSignalSpy changes(&browser, &ServerBrowser::serversChanged);
    m_avahi.answerHeld(0);
    // Flushes the late answer through the bus: an announcement of the same service changes nothing.
    m_avahi.send(smb, "ItemNew", {"_smb._tcp", 3, 1, name});
    QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), Patience::ms);
    QCOMPARE(browser.servers(), latest);
    browser.stop();
}

void TestAvahiServerBrowser::failedResolveIsTriedAgain_data()
{
    QTest::addColumn<bool>("announcedAgain");
    // On its schedule the browser tries again by itself; an announcement of the server on
    // another interface asks at once.
    QTest::addRow("on a schedule") << false;
    QTest::addRow("when announced again") << true;
}

void TestAvahiServerBrowser::failedResolveIsTriedAgain()
{
    QFETCH(bool, announcedAgain);
    const QString key = QStringLiteral("Late Box|_smb._tcp");
    m_avahi.announced = {{"_smb._tcp", 2, 0, "Late Box"}};
    AvahiServerBrowser browser(m_clock);
    browser.start();
    QCOMPARE(m_clock->calls.size(), 1); // the listening period's end

    // Avahi gives up: a later try is planned, and the next failure waits no less.
    QTRY_COMPARE_WITH_TIMEOUT(m_clock->calls.size(), 2, Patience::ms);
    QVERIFY2(m_clock->calls.at(1).seconds > 0, qPrintable(QString::number(m_clock->calls.at(1).seconds)));
    m_clock->fire(1);
    QTRY_COMPARE_WITH_TIMEOUT(m_clock->calls.size(), 3, Patience::ms);
    QCOMPARE(m_avahi.resolveRequests, (QStringList{key, key}));
    QVERIFY2(m_clock->calls.at(2).seconds >= m_clock->calls.at(1).seconds,
             qPrintable(QStringLiteral("%1 s after %2 s").arg(m_clock->calls.at(2).seconds).arg(m_clock->calls.at(1).seconds)));
    const QList<DiscoveredServer> unresolved{{"Late Box", ShareProtocol::smb, std::nullopt, std::nullopt}};
    QCOMPARE(browser.servers(), unresolved);

    m_avahi.addresses = {{key, {"late-box.local.", 4462}}};
    if (announcedAgain)
        m_avahi.send(m_avahi.browserOf("_smb._tcp"), "ItemNew", {"_smb._tcp", 3, 1, "Late Box"});
    else
        m_clock->fire(2);
    const QList<DiscoveredServer> resolved{{"Late Box", ShareProtocol::smb, QString("late-box.local"), 4462}};
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), resolved, Patience::ms);
    QCOMPARE(m_avahi.resolveRequests.size(), 3);

    // A planned try that the announcement overtook asks nothing more.
    m_clock->fire(2);
    QCoreApplication::processEvents();
    QCOMPARE(m_avahi.resolveRequests.size(), 3);
    browser.stop();
}

void TestAvahiServerBrowser::webdavPathComesFromItsTxtRecord()
{
    m_avahi.announced = {{"_webdav._tcp", 2, 0, "Files"}, {"_webdav._tcp", 2, 0, "Root"}, {"_smb._tcp", 2, 0, "Files"},
                         {"_webdav._tcp", 2, 0, "Twice"}};
    m_avahi.addresses = {{"Files|_webdav._tcp", {"files.local.", 8080}},
                         {"Root|_webdav._tcp", {"root.local.", 80}},
                         {"Files|_smb._tcp", {"files.local.", 445}},
                         {"Twice|_webdav._tcp", {"twice.local.", 80}}};
    m_avahi.txt = {{"Files|_webdav._tcp", {"u=ann", "path=/dav/team/"}},
                   {"Root|_webdav._tcp", {"path=/"}},
                   {"Files|_smb._tcp", {"path=/nothing-to-do-with-smb"}},
                   // Only the first occurrence of a key counts, as the record goes on the wire.
                   {"Twice|_webdav._tcp", {"path=/first", "path=/second"}}};
    AvahiServerBrowser browser(m_clock);

    browser.start();

    const QList<DiscoveredServer> resolved{
        {"Files", ShareProtocol::smb, QString("files.local"), 445},
        {"Files", ShareProtocol::webdav, QString("files.local"), 8080, QString("dav/team")},
        {"Root", ShareProtocol::webdav, QString("root.local"), 80},
        {"Twice", ShareProtocol::webdav, QString("twice.local"), 80, QString("first")}};
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), resolved, Patience::ms);
    browser.stop();
}

void TestAvahiServerBrowser::lookAlikeNamesKeepTheirOwnRows()
{
    // The same text in two Unicode forms: a device on the network copying a server's name.
    const QString real = QString::fromUcs4(U"Caf\u00E9 NAS");
    const QString lookAlike = QString::fromUcs4(U"Cafe\u0301 NAS");
    m_avahi.announced = {{"_smb._tcp", 2, 0, real}};
    m_avahi.addresses = {{real + "|_smb._tcp", {"real.local.", 445}}, {lookAlike + "|_smb._tcp", {"evil.local.", 445}}};
    AvahiServerBrowser browser(m_clock);
    browser.start();
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), (QList<DiscoveredServer>{{real, ShareProtocol::smb, QString("real.local"), 445}}), Patience::ms);

    m_avahi.send(m_avahi.browserOf("_smb._tcp"), "ItemNew", {"_smb._tcp", 2, 0, lookAlike});

    const QList<DiscoveredServer> both{{real, ShareProtocol::smb, QString("real.local"), 445},
                                       {lookAlike, ShareProtocol::smb, QString("evil.local"), 445}};
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), both, Patience::ms);
    m_avahi.send(m_avahi.browserOf("_smb._tcp"), "ItemRemove", {"_smb._tcp", 2, 0, real});
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), QList{both.at(1)}, Patience::ms);
    browser.stop();
}

void TestAvahiServerBrowser::burstsStayWithinTheBusLimit()
{
    // Far more servers than the bus lets one connection wait for at once, all listed in one
    // go, and a daemon slow to answer.
    const int count = 300;
    const QList<DiscoveredServer> resolved = announceBoxes(count);
    m_avahi.holdAll = true;
    auto browser = std::make_unique<AvahiServerBrowser>(m_clock);
    browser->start();

    // Every server resolves with the answers alone: nothing had to be tried again.
    QVERIFY2(settle([&] { return browser->servers() == resolved; }, false),
             qPrintable(QStringLiteral("%1 of %2 resolved").arg(resolvedCount(*browser)).arg(count)));
    QCOMPARE(m_avahi.resolveRequests.size(), count);
    QVERIFY2(m_avahi.peakPending <= AvahiCalls::maxInFlight,
             qPrintable(QStringLiteral("%1 calls waited at once").arg(m_avahi.peakPending)));

    browser->stop();
    browser.reset();
    QVERIFY(settle([&] { return m_avahi.freed.size() >= m_avahi.browsers.size(); }, false));
    QCOMPARE(sorted(m_avahi.freed), sorted(pathsOf(m_avahi.browsers)));
}

void TestAvahiServerBrowser::refusedCallsAreSentAgain()
{
    // One server for each browser, in the order they are listed.
    QList<DiscoveredServer> resolved;
    for (const ShareProtocol proto : QList<ShareProtocol>{ShareProtocol::afp, ShareProtocol::nfs, ShareProtocol::smb,
                                                           ShareProtocol::webdav}) {
        const QString name = proto.rawValue() + " Box";
        m_avahi.announced << FakeAvahi::Item{proto.bonjourType(), 2, 0, name};
        m_avahi.addresses.insert(name + "|" + proto.bonjourType(), {"box.local.", 4000});
        resolved << DiscoveredServer{name, proto, QString("box.local"), 4000};
    }
    m_avahi.holdAll = true;
    crowdTheBus(2);
    auto browser = std::make_unique<AvahiServerBrowser>(m_clock);
    browser->start();

    // Two browsers are asked for; the bus refuses the others until there is room again.
    QTRY_COMPARE_WITH_TIMEOUT(m_avahi.pending, 2, Patience::ms);
    QTRY_VERIFY2_WITH_TIMEOUT(m_clock->calls.size() > 1, "no new try was planned for the browsers the bus refused", Patience::ms);
    m_avahi.releaseOccupied();
    QVERIFY2(settle([&] { return browser->servers() == resolved; }, true),
             qPrintable(QStringLiteral("%1 browsers, %2 servers listed")
                            .arg(m_avahi.browsers.size())
                            .arg(browser->servers().size())));
    QCOMPARE(m_avahi.browsers.size(), 4);

    // Closed while the bus is crowded again: each browser is freed, once, also after the
    // browser that made them is gone.
    crowdTheBus(2);
    m_clock->calls.clear();
    browser->stop();
    browser.reset();
    QTRY_COMPARE_WITH_TIMEOUT(m_avahi.pending, 2, Patience::ms);
    QTRY_VERIFY2_WITH_TIMEOUT(!m_clock->calls.isEmpty(), "no new try was planned for the frees the bus refused", Patience::ms);
    m_avahi.releaseOccupied();
    QVERIFY(settle([&] { return m_avahi.freed.size() >= 4; }, true));
    QCOMPARE(sorted(m_avahi.freed), sorted(pathsOf(m_avahi.browsers)));
}

void TestAvahiServerBrowser::refusedBrowserWaitsLongerEachTime()
{
    // The daemon has no room for another object of this client, for a long while.
    m_avahi.objectLimit = 0;
    AvahiServerBrowser browser(m_clock);
    // The waits planned for the browsers to be asked for again (the listening period's end aside).
    const auto waits = [this] {
        QList<double> planned;
        for (const ManualClock::Call &call : std::as_const(m_clock->calls)) {
            if (call.context && call.seconds != 6.0)
                planned << call.seconds;
        }
        return planned;
    };
    browser.start();

    QList<double> seen;
    for (int refusal = 0; refusal < 8; ++refusal) {
        QTRY_COMPARE_WITH_TIMEOUT(waits().size(), 4, Patience::ms);
        QCOMPARE(waits().count(waits().first()), 4);
        seen << waits().first();
        m_clock->fireAll();
    }
    QCOMPARE(seen, (QList<double>{2, 4, 8, 16, 32, 60, 60, 60}));

    // Another daemon takes over: the waits start over.
    m_avahi.stopDaemon();
    m_avahi.startDaemon();
    QTRY_COMPARE_WITH_TIMEOUT(waits(), (QList<double>{2, 2, 2, 2}), Patience::ms);
    m_avahi.objectLimit = 1024;
    m_clock->fireAll();
    QTRY_COMPARE_WITH_TIMEOUT(m_avahi.browsers.size(), 4, Patience::ms);
    browser.stop();
    QTRY_COMPARE_WITH_TIMEOUT(sorted(m_avahi.freed), sorted(pathsOf(m_avahi.browsers)), Patience::ms);
}

void TestAvahiServerBrowser::refusedCallsStartOverWithANewDaemon()
{
    // The bus has no room for this connection's calls: the browsers and a crowd of picks are
    // refused, and wait to be sent again, longer each time.
    crowdTheBus(0);
    const auto resends = [this] {
        return std::count_if(m_clock->calls.cbegin(), m_clock->calls.cend(),
                             [](const ManualClock::Call &call) { return call.seconds < 1; });
    };
    AvahiServerBrowser browser(m_clock);
    browser.start();
    QTRY_COMPARE_WITH_TIMEOUT(resends(), 4, Patience::ms);
    QObject picker;
    for (int pick = 0; pick < AvahiCalls::maxInFlight; ++pick) {
        browser.locate({QStringLiteral("Box %1").arg(pick), ShareProtocol::smb, std::nullopt, std::nullopt}, &picker,
                       [](const std::optional<DiscoveredServer> &) {});
    }
    QTRY_COMPARE_WITH_TIMEOUT(resends(), AvahiCalls::maxInFlight, Patience::ms);

    // The daemon restarts, which also ends what crowded the bus: the new one is asked at once.
    m_avahi.stopDaemon();
    m_avahi.occupied.clear();
    m_avahi.startDaemon();
    QTRY_COMPARE_WITH_TIMEOUT(m_avahi.browsers.size(), 4, Patience::ms);
    browser.stop();
    QTRY_COMPARE_WITH_TIMEOUT(sorted(m_avahi.freed), sorted(pathsOf(m_avahi.browsers)), Patience::ms);
}

void TestAvahiServerBrowser::stalledDaemonLeavesNoObjectBehind()
{
    m_avahi.announced = {{"_smb._tcp", 2, 0, "Box"}};
    m_avahi.addresses = {{"Box|_smb._tcp", {"box.local.", 445}}};
    const QList<DiscoveredServer> resolved{{"Box", ShareProtocol::smb, QString("box.local"), 445}};
    // The daemon stops answering as the list opens, for longer than the bus library waits
    // for a reply unless told otherwise (25 s on the real clock), and the editor is hidden
    // and shown, closed and opened meanwhile.
    m_avahi.holdAll = true;
    auto browser = std::make_unique<AvahiServerBrowser>(m_clock);
    browser->start();
    QTRY_COMPARE_WITH_TIMEOUT(m_avahi.pending, 4, Patience::ms);
    reopenList(browser, m_clock, 26000, 4);

    // The daemon goes on and carries out every call it took in: what was made for a list
    // closed meanwhile is freed, and the open list gets browsers of its own.
    m_avahi.holdAll = false;
    QVERIFY2(settle([&] { return browser->servers() == resolved; }, true),
             qPrintable(QStringLiteral("%1 servers listed").arg(browser->servers().size())));
    browser->stop();
    browser.reset();
    QVERIFY(settle([&] { return m_avahi.freed.size() >= m_avahi.browsers.size(); }, true));
    QCOMPARE(sorted(m_avahi.freed), sorted(pathsOf(m_avahi.browsers)));
    // Never a second browser of one type asked for while the first may yet be made.
    QVERIFY2(m_avahi.peakMaking == 1,
             qPrintable(QStringLiteral("%1 browsers of one type asked for at once").arg(m_avahi.peakMaking)));
}

void TestAvahiServerBrowser::unansweredFreeIsSentAgain()
{
    for (const ShareProtocol proto : AvahiServerBrowser::browsedProtocols()) {
        m_avahi.announced << FakeAvahi::Item{proto.bonjourType(), 2, 0, "Box"};
        m_avahi.addresses.insert("Box|" + proto.bonjourType(), {"box.local.", 4000});
    }
    auto browser = std::make_unique<AvahiServerBrowser>(m_clock);
    browser->start();
    QTRY_COMPARE_WITH_TIMEOUT(resolvedCount(*browser), 4, Patience::ms);

    // The bus gives up waiting for one free's reply: it is sent again, also after the
    // browser that made the object is gone.
    m_avahi.lostFrees = 1;
    browser->stop();
    browser.reset();
    QTRY_COMPARE_WITH_TIMEOUT(m_avahi.freed.size(), 3, Patience::ms);
    QTRY_VERIFY2_WITH_TIMEOUT(m_clock->calls.size() > 1, "no new try was planned for the free left unanswered", Patience::ms);
    m_clock->fireAll();
    QTRY_COMPARE_WITH_TIMEOUT(sorted(m_avahi.freed), sorted(pathsOf(m_avahi.browsers)), Patience::ms);
}

void TestAvahiServerBrowser::pastTheObjectQuotaEveryServerResolves()
{
    // The daemon has room for the four browsers and two resolves besides: the rest are
    // refused for too many objects, which says nothing about the servers.
    const int count = 20;
    const QList<DiscoveredServer> resolved = announceBoxes(count);
    m_avahi.objectLimit = 6;
    m_avahi.holdResolves = true;
    AvahiServerBrowser browser(m_clock);
    browser.start();

    QVERIFY2(settle([&] { return browser.servers() == resolved; }, true),
             qPrintable(QStringLiteral("%1 of %2 resolved").arg(resolvedCount(browser)).arg(count)));
    // None was put off as a server that failed to resolve: each try again came soon.
    for (const ManualClock::Call &call : std::as_const(m_clock->calls))
        QVERIFY2(call.seconds <= 1.0 || call.seconds == 6.0, qPrintable(QString::number(call.seconds)));
    browser.stop();
}

void TestAvahiServerBrowser::restartedDaemonStartsTheListOver()
{
    m_avahi.announced = {{"_smb._tcp", 2, 0, "Old Box"}, {"_smb._tcp", 2, 0, "Staying Box"}};
    m_avahi.addresses = {{"Old Box|_smb._tcp", {"old.local.", 445}}, {"Staying Box|_smb._tcp", {"staying.local.", 445}}};
    AvahiServerBrowser browser(m_clock);
    browser.start();
    QTRY_COMPARE_WITH_TIMEOUT(resolvedCount(browser), 2, Patience::ms);

    // The daemon is killed: what it found goes with it.
    m_avahi.stopDaemon();
    QTRY_VERIFY_WITH_TIMEOUT(browser.servers().isEmpty(), Patience::ms);

    // Its successor knows other servers, and hands out the same paths again.
    m_avahi.announced = {{"_smb._tcp", 2, 0, "Staying Box"}, {"_afpovertcp._tcp", 2, 0, "New Box"}};
    m_avahi.addresses = {{"Staying Box|_smb._tcp", {"moved.local.", 4450}}, {"New Box|_afpovertcp._tcp", {"new.local.", 548}}};
    m_avahi.startDaemon();
    const QList<DiscoveredServer> listed{{"New Box", ShareProtocol::afp, QString("new.local"), 548},
                                         {"Staying Box", ShareProtocol::smb, QString("moved.local"), 4450}};
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), listed, Patience::ms);
    QCOMPARE(m_avahi.browsers.size(), 4);
    QVERIFY2(m_avahi.freed.isEmpty(), qPrintable(m_avahi.freed.join(", ")));

    // Servers announced afterwards appear.
    m_avahi.addresses.insert("Later Box|_smb._tcp", {"later.local.", 445});
    m_avahi.send(m_avahi.browserOf("_smb._tcp"), "ItemNew", {"_smb._tcp", 2, 0, "Later Box"});
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers().size(), 3, Patience::ms);
    browser.stop();
    QTRY_COMPARE_WITH_TIMEOUT(sorted(m_avahi.freed), sorted(pathsOf(m_avahi.browsers)), Patience::ms);
}

void TestAvahiServerBrowser::pickAsksWhereTheServerIsNow()
{
    const QString key = QStringLiteral("Hopping Box|_smb._tcp");
    m_avahi.announced = {{"_smb._tcp", 2, 0, "Hopping Box"}};
    m_avahi.addresses = {{key, {"first.local.", 445}}};
    AvahiServerBrowser browser(m_clock);
    browser.start();
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(),
                 (QList<DiscoveredServer>{{"Hopping Box", ShareProtocol::smb, QString("first.local"), 445}}), Patience::ms);
    const DiscoveredServer listed = browser.servers().first();
    QObject picker;
    QList<std::optional<DiscoveredServer>> answers;
    const auto ask = [&] {
        browser.locate(listed, &picker, [&answers](const std::optional<DiscoveredServer> &server) { answers << server; });
    };

    // Its record replaced in place, with no goodbye and nothing announced: only a fresh
    // question finds where it went, and the row follows.
    m_avahi.addresses[key] = {"hop.local.", 4451};
    ask();
    const DiscoveredServer moved{"Hopping Box", ShareProtocol::smb, QString("hop.local"), 4451};
    QTRY_COMPARE_WITH_TIMEOUT(answers, QList<std::optional<DiscoveredServer>>{moved}, Patience::ms);
    QCOMPARE(browser.servers(), QList{moved});

    // A daemon that does not answer: the question ends at its deadline, once.
    answers.clear();
    m_avahi.holdResolves = true;
    ask();
    const int deadline = int(m_clock->calls.size()) - 1;
    QTRY_COMPARE_WITH_TIMEOUT(m_avahi.held.size(), 1, Patience::ms);
    m_clock->fire(deadline);
    QCOMPARE(answers, QList<std::optional<DiscoveredServer>>{std::nullopt});
    m_avahi.answerHeld();
    QTest::qWait(50);
    QCOMPARE(answers.size(), 1);

    // Gone from where it was: avahi gives up, and so does the question.
    answers.clear();
    m_avahi.holdResolves = false;
    m_avahi.addresses.clear();
    ask();
    QTRY_COMPARE_WITH_TIMEOUT(answers, QList<std::optional<DiscoveredServer>>{std::nullopt}, Patience::ms);
    QCOMPARE(browser.servers(), QList{moved});
    browser.stop();
}

QTEST_GUILESS_MAIN(TestAvahiServerBrowser)
#include "tst_AvahiServerBrowser.moc"
