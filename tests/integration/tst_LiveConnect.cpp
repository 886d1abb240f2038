#include "LiveKit.h"
#include "Patience.h"

#include <QDir>
#include <QTest>

// Connecting, ejecting and failing to connect, through the store's own operations, on
// real servers (SMB, WebDAV, WebDAV over TLS, NFS) on 127.0.0.1. See live-run.

namespace {


const QString untrusted = QStringLiteral("The server’s certificate isn’t trusted.");
const QString refused = QStringLiteral("The server refused the connection.");

QStringList messages(const QList<ActivityEvent> &events)
{
    QStringList texts;
    for (const ActivityEvent &event : events)
        texts << event.message;
    return texts;
}

bool hasAttribute(const KeyringItem &item, const QString &name, const QString &value)
{
    return item.attributes.value(name) == value;
}

// The items one line's password lives in: server, account and protocol (none for NFS).
QList<KeyringItem> itemsFor(const ShareSpec &spec, const QString &protocol)
{
    QList<KeyringItem> items;
    for (const KeyringItem &item : keyringItems(spec.host)) {
        const bool sameProtocol = protocol.isEmpty() ? !item.attributes.contains(QStringLiteral("protocol"))
                                                     : hasAttribute(item, QStringLiteral("protocol"), protocol);
        if (hasAttribute(item, QStringLiteral("user"), spec.user) && sameProtocol)
            items << item;
    }
    return items;
}

} // namespace

class TestLiveConnect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void saveConnectWriteEject_data();
    void saveConnectWriteEject();

    void refusedLoginIsNotRetried_data();
    void refusedLoginIsNotRetried();
    void selfSignedCertificateIsRefused();
    void nothingListening_data();
    void nothingListening();

    void outsideMountIsAdoptedByItsLine();
    void unclaimedMountIsListedElsewhere();
    void aLineOnAnotherPortLeavesTheMountAlone();

private:
    // Saves the line with the password and waits until the keyring holds it.
    bool saveWithPassword(LiveStore &live, const ShareSpec &spec, const QString &password);

    LiveDesktop m_desktop;
};

void TestLiveConnect::initTestCase()
{
    if (!Live::haveServers())
        QSKIP("needs tests/integration/live-run with the test servers");
    QVERIFY2(m_desktop.start(), qPrintable(m_desktop.error()));
}

void TestLiveConnect::cleanup()
{
    Live::unmountEverything();
}

bool TestLiveConnect::saveWithPassword(LiveStore &live, const ShareSpec &spec, const QString &password)
{
    live->upsert(spec, password);
    const QString protocol = spec.proto == ShareProtocol::smb       ? QStringLiteral("smb")
                             : spec.proto == ShareProtocol::webdav  ? QStringLiteral("http")
                             : spec.proto == ShareProtocol::webdavs ? QStringLiteral("https")
                                                                    : QString();
    return QTest::qWaitFor(
        [&] {
            const QList<KeyringItem> items = itemsFor(spec, protocol);
            return items.size() == 1 && items.first().secret == password;
        },
        Live::shortMs);
}

void TestLiveConnect::saveConnectWriteEject_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("serverFolder");
    QTest::addColumn<QString>("protocol"); // the keyring's attribute; none for NFS
    QTest::addColumn<QString>("account");

    const QString user = Live::user();
    QTest::addRow("smb") << Live::env("QUILLMERE_TEST_SMB_URL") << Live::env("QUILLMERE_TEST_SMB_DIR") << "smb" << user;
    QTest::addRow("webdav") << Live::env("QUILLMERE_TEST_DAV_URL") << Live::env("QUILLMERE_TEST_DAV_DIR") << "http"
                            << user;
    // An NFS lookup matches any item of its server and account, whatever its protocol
    // (the lines above saved two): an account of its own keeps this row to its own item.
    QTest::addRow("nfs") << Live::env("QUILLMERE_TEST_NFS_URL") << Live::env("QUILLMERE_TEST_NFS_DIR") << ""
                         << "nfs-reader";
}

void TestLiveConnect::saveConnectWriteEject()
{
    QFETCH(QString, address);
    QFETCH(QString, serverFolder);
    QFETCH(QString, protocol);
    QFETCH(QString, account);
    LiveStore live;
    live->start();
    const ShareSpec spec = Live::line(address, QStringLiteral("Media %1").arg(QTest::currentDataTag()), true, account);

    live->upsert(spec, Live::password());
    QTRY_COMPARE_WITH_TIMEOUT(itemsFor(spec, protocol).size(), 1, Live::shortMs);
    // Compared, never printed.
    QVERIFY2(itemsFor(spec, protocol).first().secret == Live::password(), "the keyring holds another password");
    // Saving the line again updates that item rather than adding one beside it (counted
    // again at the end, long after that save has finished).
    live->upsert(spec, Live::password());

    live->mount(spec);
    QVERIFY(live.connectedSharesHas(spec));
    QTRY_VERIFY_WITH_TIMEOUT(live.first(ActivityEvent::Kind::mounted, spec.name, QStringLiteral("Mounted at ")),
                             Live::mountMs);
    const QString mountPoint =
        live.first(ActivityEvent::Kind::mounted, spec.name, QStringLiteral("Mounted at "))->message.mid(11);
    QVERIFY2(mountPoint.startsWith(Live::gvfsFolder() + u'/'), qPrintable(mountPoint));
    QCOMPARE(messages(live.entries(ActivityEvent::Kind::failed, spec.name)), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(live.status(spec), ShareStatus::Kind::connected, Live::shortMs);
    QTRY_VERIFY_WITH_TIMEOUT(live.volume(spec), Live::shortMs);
    QCOMPARE(live.volume(spec)->mountPoint, mountPoint);
    QCOMPARE(live->status(spec).label(), QStringLiteral("Connected"));
    // The mount table's refresh while the mount was finishing wrote no second entry.
    QCOMPARE(live.entries(ActivityEvent::Kind::mounted, spec.name).size(), 1);

    const QString name = QStringLiteral("through-the-line-%1.txt").arg(QTest::currentDataTag());
    const QByteArray content = "written through " + spec.displayURL().toUtf8() + '\n';
    QCOMPARE(Live::writeFile(mountPoint + u'/' + name, content, Live::shortMs), QString());
    // WebDAV uploads when GVfs's FUSE server releases the file, just after close().
    QTRY_COMPARE_WITH_TIMEOUT(Live::readFile(serverFolder + u'/' + name), content, Live::shortMs);

    live->unmount(spec, false);
    QVERIFY(!live.connectedSharesHas(spec));
    QTRY_COMPARE_WITH_TIMEOUT(live.count(ActivityEvent::Kind::unmounted, spec.name, QStringLiteral("Ejected")), 1,
                              Live::mountMs);
    QTRY_VERIFY_WITH_TIMEOUT(!live.volume(spec), Live::shortMs);
    QCOMPARE(live.status(spec), ShareStatus::Kind::idle);
    QVERIFY(!QDir(mountPoint).exists());
    for (const MountedVolume &volume : live->otherVolumes())
        QVERIFY2(volume.mountPoint != mountPoint, qPrintable(volume.mountPoint));
    QCOMPARE(messages(live.entries(ActivityEvent::Kind::failed, spec.name)), QStringList());
    QCOMPARE(itemsFor(spec, protocol).size(), 1);
}

void TestLiveConnect::refusedLoginIsNotRetried_data()
{
    QTest::addColumn<QString>("address");
    QTest::addRow("smb") << Live::env("QUILLMERE_TEST_SMB_URL");
    QTest::addRow("webdav") << Live::env("QUILLMERE_TEST_DAV_URL");
}

void TestLiveConnect::refusedLoginIsNotRetried()
{
    QFETCH(QString, address);
    LiveStore live;
    live->start();
    const ShareSpec spec = Live::line(address, QStringLiteral("Refused %1").arg(QTest::currentDataTag()), true);
    QVERIFY(saveWithPassword(live, spec, QStringLiteral("not-the-password")));

    live->mount(spec);
    QTRY_COMPARE_WITH_TIMEOUT(live.count(ActivityEvent::Kind::failed, spec.name, Live::refusedLogin), 1, Live::mountMs);
    QCOMPARE(live->status(spec), ShareStatus::failed(Live::refusedLogin));
    QCOMPARE(live->status(spec).label(), QStringLiteral("Couldn’t connect"));

    // Two probe passes are at least one probe interval (5 s), the first retry's delay:
    // a retry would have started by then.
    const int passes = live.probePasses();
    QTRY_VERIFY_WITH_TIMEOUT(live.probePasses() >= passes + 2, Patience::ms);
    QCOMPARE(live.entries(ActivityEvent::Kind::failed, spec.name).size(), 1);
    QCOMPARE(live->status(spec), ShareStatus::failed(Live::refusedLogin));
    QCOMPARE(live->runtime().value(spec.id).machine.nextAttempt, std::nullopt);
    QVERIFY(!live.volume(spec));
}

void TestLiveConnect::selfSignedCertificateIsRefused()
{
    LiveStore live;
    live->start();
    const ShareSpec spec = Live::line(Live::env("QUILLMERE_TEST_DAVS_URL"), QStringLiteral("Secure media"), false);
    QCOMPARE(spec.proto, ShareProtocol::webdavs);
    QVERIFY(saveWithPassword(live, spec, Live::password()));

    live->mount(spec);
    QTRY_COMPARE_WITH_TIMEOUT(live.count(ActivityEvent::Kind::failed, spec.name, untrusted), 1, Live::mountMs);
    QCOMPARE(live->status(spec), ShareStatus::failed(untrusted));
    QVERIFY(!live.first(ActivityEvent::Kind::mounted, spec.name, QString()));
    QVERIFY(!live.volume(spec));
    for (const MountedVolume &volume : live->otherVolumes())
        QVERIFY2(volume.fsType != u"webdav", qPrintable(volume.mountPoint));
}

void TestLiveConnect::nothingListening_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("keepConnected");
    QTest::addColumn<bool>("saved"); // the line's password is in the keyring
    QTest::addColumn<ShareStatus::Kind>("status");

    QTest::addRow("smb") << Live::env("QUILLMERE_TEST_SMB_URL") << false << true << ShareStatus::Kind::failed;
    QTest::addRow("webdav") << Live::env("QUILLMERE_TEST_DAV_URL") << false << true << ShareStatus::Kind::failed;
    // A refusal may pass: a kept line waits for its retry.
    QTest::addRow("smb, kept") << Live::env("QUILLMERE_TEST_SMB_URL") << true << true << ShareStatus::Kind::waiting;
    // GVfs asks for a password before it connects; with none to give, the closed port is
    // still what the line reports, never a refused password.
    QTest::addRow("smb, no password") << Live::env("QUILLMERE_TEST_SMB_URL") << false << false
                                      << ShareStatus::Kind::failed;
}

void TestLiveConnect::nothingListening()
{
    QFETCH(QString, address);
    QFETCH(bool, keepConnected);
    QFETCH(bool, saved);
    QFETCH(ShareStatus::Kind, status);
    LiveStore live;
    live->start();
    // The rows before saved a password for the test account on this server: an account
    // of its own keeps this one without.
    const ShareSpec spec =
        Live::line(Live::atClosedPort(address), QStringLiteral("Closed %1").arg(QTest::currentDataTag()),
                   keepConnected, saved ? Live::user() : QStringLiteral("nobody-saved"));
    if (saved)
        QVERIFY(saveWithPassword(live, spec, Live::password()));
    else
        live->upsert(spec, std::nullopt);

    live->mount(spec);
    QTRY_VERIFY_WITH_TIMEOUT(!live.entries(ActivityEvent::Kind::failed, spec.name).isEmpty(), Live::mountMs);
    QCOMPARE(messages(live.entries(ActivityEvent::Kind::failed, spec.name)), QStringList{refused});
    QCOMPARE(live.status(spec), status);
    QCOMPARE(live->runtime().value(spec.id).lastError, std::optional<QString>(refused));
    if (status == ShareStatus::Kind::waiting) {
        const std::optional<QDateTime> next = live->runtime().value(spec.id).machine.nextAttempt;
        QVERIFY(next);
        const qint64 inMs = QDateTime::currentDateTimeUtc().msecsTo(*next);
        QVERIFY2(inMs > 0 && inMs <= 5000, qPrintable(QString::number(inMs)));
    }
}

// Mounted by another program (`gio mount`, as the file manager would): the line whose
// share it is takes it as its own.
void TestLiveConnect::outsideMountIsAdoptedByItsLine()
{
    LiveStore live;
    live->start();
    const ShareSpec spec = Live::line(Live::env("QUILLMERE_TEST_SMB_URL"), QStringLiteral("Adopted media"), true);
    live->upsert(spec, std::nullopt);
    QCOMPARE(live.status(spec), ShareStatus::Kind::idle);

    // gio asks for the user, the domain (default) and the password, a line each.
    const QByteArray answers = Live::user().toUtf8() + "\n\n" + Live::password().toUtf8() + '\n';
    QCOMPARE(Live::run(QStringLiteral("gio"), {QStringLiteral("mount"), Live::env("QUILLMERE_TEST_SMB_URL")}, answers),
             std::optional<int>(0));

    QTRY_VERIFY_WITH_TIMEOUT(live.volume(spec), Live::shortMs);
    const QString mountPoint = live.volume(spec)->mountPoint;
    QVERIFY2(mountPoint.startsWith(Live::gvfsFolder() + u'/'), qPrintable(mountPoint));
    QCOMPARE(live.count(ActivityEvent::Kind::mounted, spec.name, QStringLiteral("Mounted at ") + mountPoint), 1);
    QTRY_COMPARE_WITH_TIMEOUT(live.status(spec), ShareStatus::Kind::connected, Live::shortMs);
    for (const MountedVolume &volume : live->otherVolumes())
        QVERIFY2(volume.mountPoint != mountPoint, qPrintable(volume.mountPoint));

    // Adopted for good: the store ejects it like one of its own.
    live->unmount(spec, false);
    QTRY_COMPARE_WITH_TIMEOUT(live.count(ActivityEvent::Kind::unmounted, spec.name, QStringLiteral("Ejected")), 1,
                              Live::mountMs);
    QTRY_VERIFY_WITH_TIMEOUT(!live.volume(spec), Live::shortMs);
    QCOMPARE(live.status(spec), ShareStatus::Kind::idle);
}

void TestLiveConnect::unclaimedMountIsListedElsewhere()
{
    LiveStore live;
    live->start();
    const ShareSpec smbLine = Live::line(Live::env("QUILLMERE_TEST_SMB_URL"), QStringLiteral("Only SMB"), false);
    live->upsert(smbLine, std::nullopt);
    QVERIFY(live->otherVolumes().isEmpty());

    const QByteArray answers = Live::user().toUtf8() + '\n' + Live::password().toUtf8() + '\n';
    QCOMPARE(Live::run(QStringLiteral("gio"), {QStringLiteral("mount"), Live::env("QUILLMERE_TEST_DAV_URL")}, answers),
             std::optional<int>(0));

    QTRY_COMPARE_WITH_TIMEOUT(live->otherVolumes().size(), 1, Live::shortMs);
    const MountedVolume other = live->otherVolumes().first();
    QCOMPARE(other.fsType, QStringLiteral("webdav"));
    QCOMPARE(other.host, QStringLiteral("127.0.0.1"));
    QVERIFY2(other.mountPoint.startsWith(Live::gvfsFolder() + u'/'), qPrintable(other.mountPoint));
    QVERIFY(!live.volume(smbLine));
    QCOMPARE(live.status(smbLine), ShareStatus::Kind::idle);
    QVERIFY(live.entries(ActivityEvent::Kind::mounted, smbLine.name).isEmpty());

    QCOMPARE(Live::run(QStringLiteral("gio"),
                       {QStringLiteral("mount"), QStringLiteral("--unmount"), Live::env("QUILLMERE_TEST_DAV_URL")}),
             std::optional<int>(0));
    QTRY_VERIFY_WITH_TIMEOUT(live->otherVolumes().isEmpty(), Live::shortMs);
}

// Two lines on one server and share that differ only by port: the mount through one
// port is that line's alone.
void TestLiveConnect::aLineOnAnotherPortLeavesTheMountAlone()
{
    LiveStore live;
    live->start();
    const QString address = Live::env("QUILLMERE_TEST_SMB_URL");
    const ShareSpec other = Live::line(Live::atClosedPort(address), QStringLiteral("Other port"), false);
    live->upsert(other, std::nullopt);
    const ShareSpec spec = Live::line(address, QStringLiteral("Its own port"), false);
    QVERIFY(saveWithPassword(live, spec, Live::password()));

    live->mount(spec);
    QTRY_COMPARE_WITH_TIMEOUT(live.status(spec), ShareStatus::Kind::connected, Live::mountMs);
    QTRY_VERIFY_WITH_TIMEOUT(live.volume(spec), Live::shortMs);
    QVERIFY(!live.volume(other));
    QCOMPARE(live.status(other), ShareStatus::Kind::idle);
    QVERIFY(live.entries(ActivityEvent::Kind::mounted, other.name).isEmpty());
}

QTEST_MAIN(TestLiveConnect)
#include "tst_LiveConnect.moc"
