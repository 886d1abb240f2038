#include "AvahiServerBrowser.h"
#include "DiscoveredServerText.h"
#include "ManualClock.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString browserInterface = "org.freedesktop.Avahi.ServiceBrowser";
const QString resolverInterface = "org.freedesktop.Avahi.ServiceResolver";

} // namespace

class FakeServiceBrowser : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Avahi.ServiceBrowser")

public:
    FakeServiceBrowser(QStringList *freed, const QString &path, QObject *parent)
        : QObject(parent)
        , m_freed(freed)
        , m_path(path)
    {
    }

public Q_SLOTS:
    void Free() { *m_freed << m_path; }

private:
    QStringList *m_freed;
    QString m_path;
};

class FakeServiceResolver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Avahi.ServiceResolver")

public:
    FakeServiceResolver(std::function<void()> freed, QObject *parent)
        : QObject(parent)
        , m_freed(std::move(freed))
    {
    }

public Q_SLOTS:
    void Free() { m_freed(); }

private:
    std::function<void()> m_freed;
};

// avahi-daemon's server object as the browser uses it. Results can be announced before
// the reply that names their browser, as the real daemon may do.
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

    // An open resolver: the request that made it, and where it sends its answers.
    struct Resolver
    {
        QString path;
        QDBusMessage request;
    };

    QList<Browser> browsers;
    QStringList freed;
    // name + "|" + type of every resolve asked for, by either method
    QStringList resolveRequests;
    QList<Resolver> resolvers;
    QStringList freedResolvers;
    // How many resolvers a client may hold open, as the daemon caps its objects.
    int resolverLimit = 1000;
    int resolversMade = 0;
    // name + "|" + type → host and port, and the TXT record's entries
    QHash<QString, std::pair<QString, int>> addresses;
    QHash<QString, QList<QByteArray>> txt;
    // Announced by every new browser of their type, before its reply.
    QList<Item> announced;
    // While set, resolve requests wait for answerHeld().
    bool holdResolves = false;
    // Each with the path of the resolver it made, if any.
    QList<std::pair<QDBusMessage, QString>> held;

    void answerHeld()
    {
        for (const auto &[request, resolver] : std::exchange(held, {}))
            answer(request, resolver);
    }
    // Answers one held request, with what is known about its service now.
    void answerHeld(int index)
    {
        const auto [request, resolver] = held.takeAt(index);
        answer(request, resolver);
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

    QString connectionName;

public Q_SLOTS:
    QDBusObjectPath ServiceBrowserNew(int, int, const QString &type, const QString &domain, uint)
    {
        const Browser browser{QString("/Client1/ServiceBrowser%1").arg(browsers.size() + 1), type, domain,
                              message().service()};
        browsers << browser;
        connection().registerObject(browser.path, new FakeServiceBrowser(&freed, browser.path, this),
                                    QDBusConnection::ExportAllSlots);
        setDelayedReply(true);
        for (const Item &item : std::as_const(announced)) {
            if (item.type == type)
                send(browser, "ItemNew", item);
        }
        send(browser, "CacheExhausted", {});
        connection().send(message().createReply(QVariant::fromValue(QDBusObjectPath(browser.path))));
        return {};
    }

    QDBusObjectPath ServiceResolverNew(int, int, const QString &name, const QString &type, const QString &, int, uint)
    {
        resolveRequests << name + "|" + type;
        if (resolvers.size() - freedResolvers.size() >= resolverLimit) {
            sendErrorReply("org.freedesktop.Avahi.TooManyObjectsError", "Too many objects");
            return {};
        }
        // Never reused, as avahi does: a late Free from an earlier test must not let go of a
        // resolver of this one.
        const Resolver resolver{QString("/Client1/ServiceResolver%1").arg(++resolversMade), message()};
        resolvers << resolver;
        const auto freed = [this, path = resolver.path] {
            // Only this test's: an earlier test's browser may still be letting go of its own.
            if (std::any_of(resolvers.cbegin(), resolvers.cend(), [&path](const Resolver &r) { return r.path == path; }))
                freedResolvers << path;
        };
        connection().registerObject(resolver.path, new FakeServiceResolver(freed, this), QDBusConnection::ExportAllSlots);
        setDelayedReply(true);
        connection().send(message().createReply(QVariant::fromValue(QDBusObjectPath(resolver.path))));
        if (holdResolves)
            held << std::pair{resolver.request, resolver.path};
        else
            answer(resolver.request, resolver.path);
        return {};
    }

    // The open resolver of a service reports where it lives now, as avahi does when the
    // service is published again elsewhere.
    void moved(const QString &key)
    {
        for (const Resolver &resolver : std::as_const(resolvers)) {
            const QVariantList in = resolver.request.arguments();
            if (in.at(2).toString() + "|" + in.at(3).toString() == key && !freedResolvers.contains(resolver.path))
                answer(resolver.request, resolver.path);
        }
    }

    void ResolveService(int, int, const QString &name, const QString &type, const QString &, int, uint)
    {
        resolveRequests << name + "|" + type;
        setDelayedReply(true);
        if (holdResolves)
            held << std::pair{message(), QString()};
        else
            answer(message());
    }

private:
    void answer(const QDBusMessage &request, const QString &resolver = {})
    {
        const QVariantList in = request.arguments();
        const QString name = in.at(2).toString();
        const QString type = in.at(3).toString();
        QDBusConnection bus(connectionName);
        const auto address = addresses.constFind(name + "|" + type);
        const QVariantList found{in.at(0), in.at(1), name, type, in.at(4), address == addresses.cend() ? QString() : address->first,
                                 0, QString("127.0.0.1"),
                                 QVariant::fromValue<ushort>(ushort(address == addresses.cend() ? 0 : address->second)),
                                 QVariant::fromValue(txt.value(name + "|" + type)), 0u};
        if (!resolver.isEmpty()) {
            QDBusMessage signal = QDBusMessage::createTargetedSignal(request.service(), resolver, resolverInterface,
                                                                    address == addresses.cend() ? "Failure" : "Found");
            if (address == addresses.cend())
                signal << QString("Timeout reached");
            else
                signal.setArguments(found);
            bus.send(signal);
            return;
        }
        if (address == addresses.cend()) {
            bus.send(request.createErrorReply("org.freedesktop.Avahi.TimeoutError", "Timeout reached"));
            return;
        }
        bus.send(request.createReply(found));
    }
};

class TestAvahiServerBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void startTwiceMakesOneSetOfBrowsers();
    void listFollowsTheAnnouncements();
    void restartKeepsWhatWasResolved();
    void restartResolvesWhatAStopCutShort();
    void isBrowsingEndsWithEachStartsOwnTimer();
    void republishedServerIsResolvedAgain();
    void failedResolveIsTriedAgain_data();
    void failedResolveIsTriedAgain();
    void webdavPathComesFromItsTxtRecord();
    void movedServiceIsFollowed();
    void lookAlikeNamesKeepTheirOwnRows();
    void pastTheObjectLimitServicesAreResolvedOnce();

private:
    PrivateBus m_bus;
    FakeAvahi m_avahi;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
};

void TestAvahiServerBrowser::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.error()));
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().toUtf8());
    qDBusRegisterMetaType<QList<QByteArray>>();
    m_avahi.connectionName = "avahi";
    QDBusConnection avahi = QDBusConnection::connectToBus(m_bus.address(), m_avahi.connectionName);
    QVERIFY(avahi.registerObject("/", &m_avahi, QDBusConnection::ExportAllSlots));
    QVERIFY(avahi.registerService("org.freedesktop.Avahi"));
}

void TestAvahiServerBrowser::init()
{
    m_avahi.browsers.clear();
    m_avahi.freed.clear();
    m_avahi.resolveRequests.clear();
    m_avahi.resolvers.clear();
    m_avahi.freedResolvers.clear();
    m_avahi.resolverLimit = 1000;
    m_avahi.announced.clear();
    m_avahi.addresses.clear();
    m_avahi.txt.clear();
    m_avahi.holdResolves = false;
    m_avahi.held.clear();
    m_clock->calls.clear();
}

void TestAvahiServerBrowser::startTwiceMakesOneSetOfBrowsers()
{
    AvahiServerBrowser browser(m_clock);

    browser.start();
    browser.start();
    browser.stop();

    // The browser frees what it made; the frees come after every request to make one.
    QTRY_COMPARE(m_avahi.freed.size(), 4);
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
    QTRY_COMPARE(browser.servers(), resolved);
    QTRY_COMPARE(m_avahi.resolveRequests.size(), 3);
    QCOMPARE(m_avahi.resolveRequests.count("Office NAS|_smb._tcp"), 1);

    const FakeAvahi::Browser smb = m_avahi.browserOf("_smb._tcp");
    const qsizetype before = changes.size();
    m_avahi.send(smb, "ItemRemove", {"_smb._tcp", 2, 0, "Office NAS"});
    QTRY_VERIFY(changes.size() > before);
    QCOMPARE(browser.servers(), resolved);

    m_avahi.send(smb, "ItemRemove", {"_smb._tcp", 3, 1, "Office NAS"});
    QTRY_COMPARE(browser.servers(), (QList{resolved.at(0), resolved.at(2)}));
    browser.stop();
}

void TestAvahiServerBrowser::restartKeepsWhatWasResolved()
{
    m_avahi.announced = {{"_smb._tcp", 2, 0, "Office NAS"}};
    m_avahi.addresses = {{"Office NAS|_smb._tcp", {"nas.local.", 445}}};
    AvahiServerBrowser browser(m_clock);
    const QList<DiscoveredServer> resolved{{"Office NAS", ShareProtocol::smb, QString("nas.local"), 445}};
    browser.start();
    QTRY_COMPARE(browser.servers(), resolved);
    browser.stop();
    QCOMPARE(browser.servers(), resolved);

    // A newcomer reported first must not push out the server that is still there.
    m_avahi.addresses.clear();
    m_avahi.announced.prepend(FakeAvahi::Item{"_smb._tcp", 2, 0, "Attic"});
    browser.start();

    QTRY_COMPARE(browser.servers().size(), 2);
    QCOMPARE(browser.servers().at(1), resolved.first());
    // The kept server is followed again, and keeps its address while avahi has no answer.
    QTRY_COMPARE(m_avahi.resolveRequests,
                 (QStringList{"Office NAS|_smb._tcp", "Attic|_smb._tcp", "Office NAS|_smb._tcp"}));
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
    QTRY_COMPARE(m_avahi.resolveRequests, QStringList{"Studio|_smb._tcp"});
    browser.stop();
    m_avahi.answerHeld();
    m_avahi.holdResolves = false;
    const QList<DiscoveredServer> unresolved{{"Studio", ShareProtocol::smb, std::nullopt, std::nullopt}};
    QCOMPARE(browser.servers(), unresolved);

    // Shown again, the server is resolved after all, with its own port, and only once.
    browser.start();
    const QList<DiscoveredServer> resolved{{"Studio", ShareProtocol::smb, QString("studio.local"), 4450}};
    QTRY_COMPARE(browser.servers(), resolved);
    QCOMPARE(m_avahi.resolveRequests, (QStringList{"Studio|_smb._tcp", "Studio|_smb._tcp"}));
    const FakeAvahi::Browser smb = m_avahi.browserOf("_smb._tcp");
    QSignalSpy changes(&browser, &ServerBrowser::serversChanged);
    m_avahi.send(smb, "ItemNew", {"_smb._tcp", 3, 1, "Studio"});
    QTRY_VERIFY(!changes.isEmpty());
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
    QTRY_COMPARE(browser.servers(), (QList<DiscoveredServer>{{name, ShareProtocol::smb, QString("box.local"), 445}}));
    const FakeAvahi::Browser smb = m_avahi.browserOf("_smb._tcp");

    // Withdrawn and published again on another port: its row is resolved again.
    m_avahi.send(smb, "ItemRemove", {"_smb._tcp", 2, 0, name});
    QTRY_VERIFY(browser.servers().isEmpty());
    m_avahi.addresses[key] = {"box.local.", 4461};
    m_avahi.send(smb, "ItemNew", {"_smb._tcp", 2, 0, name});
    const QList<DiscoveredServer> moved{{name, ShareProtocol::smb, QString("box.local"), 4461}};
    QTRY_COMPARE(browser.servers(), moved);
    QCOMPARE(m_avahi.resolveRequests, (QStringList{key, key}));

    // Once more, with the answers held: the answer to the withdrawn service's resolve,
    // arriving last, does not overwrite where the republished one lives.
    m_avahi.holdResolves = true;
    m_avahi.send(smb, "ItemRemove", {"_smb._tcp", 2, 0, name});
    m_avahi.send(smb, "ItemNew", {"_smb._tcp", 2, 0, name});
    QTRY_COMPARE(m_avahi.held.size(), 1);
    m_avahi.send(smb, "ItemRemove", {"_smb._tcp", 2, 0, name});
    m_avahi.send(smb, "ItemNew", {"_smb._tcp", 2, 0, name});
    QTRY_COMPARE(m_avahi.held.size(), 2);
    m_avahi.addresses[key] = {"box.local.", 4462};
    m_avahi.answerHeld(1);
    const QList<DiscoveredServer> latest{{name, ShareProtocol::smb, QString("box.local"), 4462}};
    QTRY_COMPARE(browser.servers(), latest);
    m_avahi.addresses[key] = {"old-box.local.", 4461};
    QSignalSpy changes(&browser, &ServerBrowser::serversChanged);
    m_avahi.answerHeld(0);
    // Flushes the late answer through the bus: an announcement of the same service changes nothing.
    m_avahi.send(smb, "ItemNew", {"_smb._tcp", 3, 1, name});
    QTRY_VERIFY(!changes.isEmpty());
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
    QTRY_COMPARE(m_clock->calls.size(), 2);
    QVERIFY2(m_clock->calls.at(1).seconds > 0, qPrintable(QString::number(m_clock->calls.at(1).seconds)));
    m_clock->fire(1);
    QTRY_COMPARE(m_clock->calls.size(), 3);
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
    QTRY_COMPARE(browser.servers(), resolved);
    QCOMPARE(m_avahi.resolveRequests.size(), 3);

    // A planned try that the announcement overtook asks nothing more.
    m_clock->fire(2);
    QCoreApplication::processEvents();
    QCOMPARE(m_avahi.resolveRequests.size(), 3);
    browser.stop();
}

void TestAvahiServerBrowser::webdavPathComesFromItsTxtRecord()
{
    m_avahi.announced = {{"_webdav._tcp", 2, 0, "Files"}, {"_webdav._tcp", 2, 0, "Root"}, {"_smb._tcp", 2, 0, "Files"}};
    m_avahi.addresses = {{"Files|_webdav._tcp", {"files.local.", 8080}},
                         {"Root|_webdav._tcp", {"root.local.", 80}},
                         {"Files|_smb._tcp", {"files.local.", 445}}};
    m_avahi.txt = {{"Files|_webdav._tcp", {"u=ann", "path=/dav/team/"}},
                   {"Root|_webdav._tcp", {"path=/"}},
                   {"Files|_smb._tcp", {"path=/nothing-to-do-with-smb"}}};
    AvahiServerBrowser browser(m_clock);

    browser.start();

    const QList<DiscoveredServer> resolved{
        {"Files", ShareProtocol::smb, QString("files.local"), 445},
        {"Files", ShareProtocol::webdav, QString("files.local"), 8080, QString("dav/team")},
        {"Root", ShareProtocol::webdav, QString("root.local"), 80}};
    QTRY_COMPARE(browser.servers(), resolved);
    browser.stop();
}

void TestAvahiServerBrowser::movedServiceIsFollowed()
{
    const QString key = QStringLiteral("Hopping Box|_smb._tcp");
    m_avahi.announced = {{"_smb._tcp", 2, 0, "Hopping Box"}};
    m_avahi.addresses = {{key, {"first.local.", 445}}};
    AvahiServerBrowser browser(m_clock);
    browser.start();
    QTRY_COMPARE(browser.servers(),
                 (QList<DiscoveredServer>{{"Hopping Box", ShareProtocol::smb, QString("first.local"), 445}}));

    // Published again at once elsewhere: no goodbye, no new announcement, only the resolver
    // hears of it, again and again.
    for (int move = 1; move <= 3; ++move) {
        const QString host = QStringLiteral("hop-%1.local").arg(move);
        m_avahi.addresses[key] = {host + ".", 4450 + move};
        m_avahi.moved(key);
        QTRY_COMPARE(browser.servers(),
                     (QList<DiscoveredServer>{{"Hopping Box", ShareProtocol::smb, host, 4450 + move}}));
    }
    QCOMPARE(m_avahi.resolveRequests, QStringList{key});

    // Gone from the network, the service's resolver is let go, and so are the rest on stop.
    m_avahi.announced.append({"_smb._tcp", 2, 0, "Staying Box"});
    m_avahi.addresses.insert("Staying Box|_smb._tcp", {"staying.local.", 445});
    browser.stop();
    QTRY_COMPARE(m_avahi.freedResolvers, QStringList{m_avahi.resolvers.first().path});
    browser.start();
    QTRY_COMPARE(m_avahi.resolvers.size(), 3);
    m_avahi.send(m_avahi.browserOf("_smb._tcp"), "ItemRemove", {"_smb._tcp", 2, 0, "Hopping Box"});
    QTRY_COMPARE(browser.servers().size(), 1);
    QTRY_COMPARE(m_avahi.freedResolvers.size(), 2);
    browser.stop();
    QTRY_COMPARE(m_avahi.freedResolvers.size(), 3);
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
    QTRY_COMPARE(browser.servers(), (QList<DiscoveredServer>{{real, ShareProtocol::smb, QString("real.local"), 445}}));

    m_avahi.send(m_avahi.browserOf("_smb._tcp"), "ItemNew", {"_smb._tcp", 2, 0, lookAlike});

    const QList<DiscoveredServer> both{{real, ShareProtocol::smb, QString("real.local"), 445},
                                       {lookAlike, ShareProtocol::smb, QString("evil.local"), 445}};
    QTRY_COMPARE(browser.servers(), both);
    m_avahi.send(m_avahi.browserOf("_smb._tcp"), "ItemRemove", {"_smb._tcp", 2, 0, real});
    QTRY_COMPARE(browser.servers(), QList{both.at(1)});
    browser.stop();
}

void TestAvahiServerBrowser::pastTheObjectLimitServicesAreResolvedOnce()
{
    m_avahi.resolverLimit = 1;
    m_avahi.announced = {{"_smb._tcp", 2, 0, "First"}, {"_smb._tcp", 2, 0, "Second"}};
    m_avahi.addresses = {{"First|_smb._tcp", {"first.local.", 445}}, {"Second|_smb._tcp", {"second.local.", 445}}};
    AvahiServerBrowser browser(m_clock);

    browser.start();

    const QList<DiscoveredServer> resolved{{"First", ShareProtocol::smb, QString("first.local"), 445},
                                           {"Second", ShareProtocol::smb, QString("second.local"), 445}};
    QTRY_COMPARE(browser.servers(), resolved);
    QCOMPARE(m_avahi.resolvers.size(), 1);
    browser.stop();
}

QTEST_GUILESS_MAIN(TestAvahiServerBrowser)
#include "tst_AvahiServerBrowser.moc"
