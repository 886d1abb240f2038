/*
 * Integration tests that mount real SMB, WebDAV and, when configured, NFS shares through
 * GioMounter and check what GioMountTableSource reports. The environment supplies server URLs,
 * server-side folders and the account; initTestCase skips everything without them and starts
 * watching the table, counting changes in m_changes. mountNow, unmountNow and unmountForcedNow
 * turn the mounter's callbacks into blocking waits of up to waitMs, and return empty if no answer
 * comes. The tests cover a mount, write, remount and eject cycle, failures mapped to codes and
 * messages, a deadline against a silent server, an eject with a file held open, a kernel tmpfs
 * mount, and ejecting a folder that isn't mounted.
 */
#include "GioErrors.h"
#include "Patience.h"
#include "GioMountTableSource.h"
#include "GioMounter.h"
#include "ManualClock.h"
#include "MountMatcher.h"
#include "Probe.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

// Runs inside scripts/test-session under scripts/test-servers (see CMakeLists.txt), which
// hand over the servers' URLs, folders and the test account in QUILLMERE_TEST_* variables.

namespace {

// This is the longest any helper waits for a callback, two minutes, before it returns nullopt.
constexpr int waitMs = 120000;

QString testEnv(const char *name)
{
    return qEnvironmentVariable(name);
}

// The test URLs use dav and davs, which are mapped here; every other scheme goes to
// ShareProtocol::fromScheme.
std::optional<ShareProtocol> protocolOf(const QString &scheme)
{
    if (scheme == u"dav")
        return ShareProtocol::webdav;
    if (scheme == u"davs")
        return ShareProtocol::webdavs;
    return ShareProtocol::fromScheme(scheme);
}

// The share at a test server's URL ("smb://127.0.0.1:4455/media", "dav://...").
ShareSpec shareAt(const QString &address, const QString &user)
{
    // url.port() is -1 when the URL names no port, and that becomes an empty optional rather than
    // a port of -1. An unknown scheme falls back to smb.
    const QUrl url(address);
    const std::optional<int> port = url.port() < 0 ? std::nullopt : std::optional<int>(url.port());
    return ShareSpec::make(QUuid::createUuid(), QString(), protocolOf(url.scheme()).value_or(ShareProtocol::smb),
                           url.host(), port, url.path(), user, false, false);
}

// The whole path is replaced, so a caller that wants to extend it passes the old path plus the new
// part, as the WebDAV no-such-folder row does.
QString withPath(const QString &address, const QString &path)
{
    QUrl url(address);
    url.setPath(path);
    return url.toString();
}

QString withPort(const QString &address, quint16 port)
{
    QUrl url(address);
    url.setPort(port);
    return url.toString();
}

// A port on 127.0.0.1 where nothing listens.
quint16 freePort()
{
    // The system picks a free port for the probe. The probe stops listening when it goes out of
    // scope, so the returned port has no listener.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

class TestGioMounter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void mountsAndEjects_data();
    void mountsAndEjects();
    void failedMounts_data();
    void failedMounts();
    void deadline_data();
    void deadline();
    void forcedEjectWhileFileIsOpen();
    void kernelMountIsSeenAndEjected();
    void ejectingWhatIsNotMounted();

private:
    // Waits in a local event loop until the mounter calls back or waitMs passes; nullopt means no
    // answer arrived.
    std::optional<MountOutcome> mountNow(GioMounter &mounter, const ShareSpec &spec,
                                         const std::optional<QString> &password);
    // The outer optional is empty on timeout. The inner one is empty on success and otherwise
    // holds the error text.
    std::optional<std::optional<QString>> unmountNow(const QString &mountPoint);
    // Returns whether the forced eject unmounted, or empty on timeout.
    std::optional<bool> unmountForcedNow(const QString &mountPoint);
    std::optional<MountedVolume> volumeAt(const QString &mountPoint);
    void report(const char *what, const QElapsedTimer &clock);

    GioMounter m_mounter;
    GioMountTableSource m_table;
    // Counts change notifications from m_table. Tests read it before and after an action to see
    // that the table reported the change.
    int m_changes = 0;
    QString m_user;
    QString m_password;
};

void TestGioMounter::initTestCase()
{
    // Without the GVfs directory and the SMB URL, every test in the class is skipped.
    if (testEnv("QUILLMERE_TEST_GVFS_DIR").isEmpty() || testEnv("QUILLMERE_TEST_SMB_URL").isEmpty())
        QSKIP("needs scripts/test-servers run ... -- scripts/test-session -- (see tests/Services/CMakeLists.txt)");
    m_user = testEnv("QUILLMERE_TEST_USER");
    m_password = testEnv("QUILLMERE_TEST_PASSWORD");
    // Watching starts once here, so every test function sees changes from then on.
    m_table.watch(this, [this] { ++m_changes; });
}

std::optional<MountOutcome> TestGioMounter::mountNow(GioMounter &mounter, const ShareSpec &spec,
                                                     const std::optional<QString> &password)
{
    // The result sits behind a shared_ptr captured by the callback, so a callback arriving after a
    // timed-out wait still writes to live storage.
    auto outcome = std::make_shared<std::optional<MountOutcome>>();
    mounter.mount(spec, password, this, [outcome](const MountOutcome &result) { *outcome = result; });
    if (!QTest::qWaitFor([outcome] { return outcome->has_value(); }, waitMs))
        return std::nullopt;
    return *outcome;
}

std::optional<std::optional<QString>> TestGioMounter::unmountNow(const QString &mountPoint)
{
    auto error = std::make_shared<std::optional<std::optional<QString>>>();
    m_mounter.unmountPlain(mountPoint, this, [error](const std::optional<QString> &result) { *error = result; });
    if (!QTest::qWaitFor([error] { return error->has_value(); }, waitMs))
        return std::nullopt;
    return *error;
}

std::optional<bool> TestGioMounter::unmountForcedNow(const QString &mountPoint)
{
    auto unmounted = std::make_shared<std::optional<bool>>();
    m_mounter.unmountForced(mountPoint, this, [unmounted](bool result) { *unmounted = result; });
    if (!QTest::qWaitFor([unmounted] { return unmounted->has_value(); }, waitMs))
        return std::nullopt;
    return *unmounted;
}

std::optional<MountedVolume> TestGioMounter::volumeAt(const QString &mountPoint)
{
    // Searches the table's network volumes for an exact mount point match.
    for (const MountedVolume &volume : m_table.networkVolumes()) {
        if (volume.mountPoint == mountPoint)
            return volume;
    }
    return std::nullopt;
}

void TestGioMounter::report(const char *what, const QElapsedTimer &clock)
{
    // Logs the row's tag, or the function name for tests without rows, with the elapsed time, e.g.
    // "smb mount: 850 ms".
    qInfo("%s %s: %lld ms", QTest::currentDataTag() ? QTest::currentDataTag() : QTest::currentTestFunction(), what,
          clock.elapsed());
}

void TestGioMounter::mountsAndEjects_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("serverDir");
    QTest::addColumn<QString>("fsType");

    const QString user = testEnv("QUILLMERE_TEST_USER");
    QTest::addRow("smb") << testEnv("QUILLMERE_TEST_SMB_URL") << user << testEnv("QUILLMERE_TEST_SMB_DIR")
                         << "smbfs";
    // "WORKGROUP;user" mounts the same server with a domain-qualified user name.
    QTest::addRow("smb, domain;user") << testEnv("QUILLMERE_TEST_SMB_URL") << "WORKGROUP;" + user
                                      << testEnv("QUILLMERE_TEST_SMB_DIR") << "smbfs";
    QTest::addRow("webdav") << testEnv("QUILLMERE_TEST_DAV_URL") << user << testEnv("QUILLMERE_TEST_DAV_DIR")
                            << "webdav";
    // The NFS row exists only when an NFS server URL is set.
    if (!testEnv("QUILLMERE_TEST_NFS_URL").isEmpty()) {
        QTest::addRow("nfs") << testEnv("QUILLMERE_TEST_NFS_URL") << user << testEnv("QUILLMERE_TEST_NFS_DIR")
                             << "nfs";
    }
}

void TestGioMounter::mountsAndEjects()
{
    QFETCH(QString, address);
    QFETCH(QString, user);
    QFETCH(QString, serverDir);
    QFETCH(QString, fsType);
    const ShareSpec spec = shareAt(address, user);
    const int changesBefore = m_changes;

    QElapsedTimer clock;
    clock.start();
    const std::optional<MountOutcome> outcome = mountNow(m_mounter, spec, m_password);
    report("mount", clock);
    QVERIFY(outcome);
    QVERIFY2(outcome->isMounted(), qPrintable(outcome->message));
    QVERIFY(outcome->mountPoint);
    // The session's keyring holds nothing for the servers: GVfs asked for the password.
    QCOMPARE(outcome->login, fsType == u"nfs" ? MountOutcome::Login::platform : MountOutcome::Login::password);
    const QString mountPoint = *outcome->mountPoint;
    // If any check below fails, the guard force-ejects, so later tests don't find the share still
    // mounted. On success, the eject at the end runs instead.
    auto ejectAfterFailure = qScopeGuard([&] {
        if (QTest::currentTestFailed())
            unmountForcedNow(mountPoint);
    });
    // The mount point must lie inside the session's GVfs directory.
    QVERIFY2(mountPoint.startsWith(testEnv("QUILLMERE_TEST_GVFS_DIR") + u'/'), qPrintable(mountPoint));

    const QString name = QStringLiteral("written-through-%1.txt").arg(fsType);
    QFile written(mountPoint + u'/' + name);
    QVERIFY2(written.open(QIODevice::WriteOnly), qPrintable(written.errorString()));
    // 14 is the length of "over the line\n": 13 characters plus the newline.
    QCOMPARE(written.write("over the line\n"), qint64(14));
    written.close();
    // A WebDAV file is uploaded when GVfs's FUSE server releases it, just after close().
    QFile landed(serverDir + u'/' + name);
    // The file showing up in the server's own folder proves the write went through the share.
    QTRY_VERIFY_WITH_TIMEOUT(landed.exists(), Patience::ms);
    QVERIFY(landed.open(QIODevice::ReadOnly));
    QCOMPARE(landed.readAll(), QByteArray("over the line\n"));

    // Both the change count and the volume listing must show the new mount before its fields are
    // checked.
    QTRY_VERIFY_WITH_TIMEOUT(m_changes > changesBefore, Patience::ms);
    QTRY_VERIFY_WITH_TIMEOUT(volumeAt(mountPoint).has_value(), Patience::ms);
    const MountedVolume volume = *volumeAt(mountPoint);
    QCOMPARE(volume.fsType, fsType);
    // The table's entry must match the spec that mounted it; its from field is printed on failure.
    QVERIFY2(MountMatcher::matches(spec, volume), qPrintable(volume.from));

    clock.restart();
    // Mounting an already mounted share must return the same mount point with Login::existing.
    const std::optional<MountOutcome> again = mountNow(m_mounter, spec, m_password);
    report("mount again", clock);
    QVERIFY(again);
    QCOMPARE(*again, MountOutcome::mounted(mountPoint, MountOutcome::Login::existing));

    const int changesMounted = m_changes;
    clock.restart();
    // An eject that returns no error text succeeded. The volume must then leave the table and the
    // count must move again.
    const std::optional<std::optional<QString>> error = unmountNow(mountPoint);
    report("eject", clock);
    QVERIFY(error);
    QCOMPARE(*error, std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(!volumeAt(mountPoint), Patience::ms);
    QTRY_VERIFY_WITH_TIMEOUT(m_changes > changesMounted, Patience::ms);
}

void TestGioMounter::failedMounts_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("password"); // "-": none
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("retryable");
    QTest::addColumn<QString>("message");

    const QString smb = testEnv("QUILLMERE_TEST_SMB_URL");
    const QString dav = testEnv("QUILLMERE_TEST_DAV_URL");
    const QString password = testEnv("QUILLMERE_TEST_PASSWORD");
    const QString refusedLogin = QStringLiteral("The server didn’t accept the user name or password.");
    const QString noShare = QStringLiteral("That share wasn’t found on the server.");
    const QString refused = QStringLiteral("The server refused the connection.");

    // Codes are given as raw numbers, and each must come back exactly, along with retryable and
    // message.
    QTest::addRow("smb wrong password") << smb << "not-the-password" << 80 << false << refusedLogin;
    // With no password at all, the result is the same refused login as with a wrong one.
    QTest::addRow("smb no password") << smb << "-" << 80 << false << refusedLogin;
    QTest::addRow("webdav wrong password") << dav << "not-the-password" << 80 << false << refusedLogin;
    QTest::addRow("webdav no password") << dav << "-" << 80 << false << refusedLogin;
    QTest::addRow("webdavs self-signed") << testEnv("QUILLMERE_TEST_DAVS_URL") << password
                                         << GioErrors::Code::untrustedCertificate << false
                                         << "The server’s certificate isn’t trusted.";
    // withPath keeps the server but points at a share that doesn't exist.
    QTest::addRow("smb no such share") << withPath(smb, "/no-such-share") << password << 2 << false << noShare;
    QTest::addRow("webdav no such folder") << withPath(dav, QUrl(dav).path() + "/no-such-folder") << password << 2
                                           << false << noShare;
    if (!testEnv("QUILLMERE_TEST_NFS_URL").isEmpty()) {
        QTest::addRow("nfs no such export") << withPath(testEnv("QUILLMERE_TEST_NFS_URL"), "/no-such-export")
                                            << password << 2 << false << noShare;
    }
    // freePort gives a port with nothing listening. The connection is refused, and that failure is
    // retryable.
    QTest::addRow("smb nothing listening") << withPort(smb, freePort()) << password << 61 << true << refused;
    // GVfs asks for the password before it connects: the closed port is what fails.
    QTest::addRow("smb nothing listening, no password") << withPort(smb, freePort()) << "-" << 61 << true << refused;
    QTest::addRow("webdav nothing listening") << withPort(dav, freePort()) << password << 61 << true << refused;
}

void TestGioMounter::failedMounts()
{
    QFETCH(QString, address);
    QFETCH(QString, password);
    QFETCH(int, code);
    QFETCH(bool, retryable);
    QFETCH(QString, message);
    const ShareSpec spec = shareAt(address, m_user);

    QElapsedTimer clock;
    clock.start();
    // "-" in the data stands for no password at all, as opposed to an empty one.
    const std::optional<MountOutcome> outcome =
        mountNow(m_mounter, spec, password == u"-" ? std::nullopt : std::optional<QString>(password));
    report("failed", clock);
    QVERIFY(outcome);
    QVERIFY(!outcome->isMounted());
    QCOMPARE(outcome->code, code);
    QCOMPARE(outcome->retryable, retryable);
    QCOMPARE(outcome->message, message);
    // A failed mount must leave no volume in the table that matches its spec.
    for (const MountedVolume &volume : m_table.networkVolumes())
        QVERIFY2(!MountMatcher::matches(spec, volume), qPrintable(volume.mountPoint));
}

void TestGioMounter::deadline_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("serviceAnswers"); // a fresh connection, once the mount hangs
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString tooLong = QStringLiteral("The server took too long to answer.");
    const QString held = QStringLiteral(
        "The server answers, but this computer’s file service is still held by an earlier connection to it.");
    // If the server stays silent to a fresh connection, the failure is that it took too long. If
    // it answers that connection, the result is Mounter::serviceHeld with the longer message.
    QTest::newRow("smb") << "smb" << false << 60 << tooLong;
    QTest::newRow("webdav") << "http" << false << 60 << tooLong;
    QTest::newRow("smb, the server answers others") << "smb" << true << Mounter::serviceHeld << held;
    QTest::newRow("webdav, the server answers others") << "http" << true << Mounter::serviceHeld << held;
}

// A server that takes the mount's connection and never says a word on it. Only when it is
// silent to a fresh connection too is the server the one taking too long. The server tells
// the service check from the mount by what it sends, so how soon each comes cannot matter.
void TestGioMounter::deadline()
{
    QFETCH(QString, scheme);
    QFETCH(bool, serviceAnswers);
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    // This mounter gives up after 1.5 seconds, so the test ends soon against the silent server.
    GioMounter impatient(std::chrono::milliseconds(1500));
    const ShareSpec spec =
        *ShareSpec::parse(QStringLiteral("%1://%2@127.0.0.1:%3/media").arg(scheme, m_user).arg(silent.serverPort()));
    // These are the bytes Probe::hello gives for this protocol. The server uses them to tell the
    // service check from the mount's connection.
    const QByteArray check = Probe::hello(spec.proto);
    QList<QTcpSocket *> held;
    // Every accepted socket is kept in held and never answered by default, so the mount's
    // connection hangs. The sockets are children of silent and go with it.
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection()) {
            held.append(socket);
            if (serviceAnswers)
                connect(socket, &QIODevice::readyRead, socket, [socket, check] {
                    // peek leaves the data unread, so each readyRead compares from the start of
                    // what arrived. Only a connection that begins with the check bytes gets the
                    // one-byte reply.
                    if (socket->peek(check.size()) == check)
                        socket->write("?");
                });
        }
    });

    QElapsedTimer clock;
    clock.start();
    const std::optional<MountOutcome> outcome = mountNow(impatient, spec, m_password);
    report("gave up", clock);
    QVERIFY(outcome);
    // At least one connection must have reached the server, so the failure came from silence, not
    // from a failed connect.
    QVERIFY(!held.isEmpty());
    // QTEST compares against the current row's column of the same name.
    QTEST(outcome->code, "code");
    QVERIFY(outcome->retryable);
    QTEST(outcome->message, "message");
}

void TestGioMounter::forcedEjectWhileFileIsOpen()
{
    // The file is written straight into the server's folder, and then opened through the mount
    // below.
    QFile onServer(testEnv("QUILLMERE_TEST_SMB_DIR") + QStringLiteral("/held-open.txt"));
    QVERIFY(onServer.open(QIODevice::WriteOnly));
    onServer.write("in use");
    onServer.close();
    const ShareSpec spec = shareAt(testEnv("QUILLMERE_TEST_SMB_URL"), m_user);
    const std::optional<MountOutcome> outcome = mountNow(m_mounter, spec, m_password);
    QVERIFY(outcome && outcome->isMounted() && outcome->mountPoint);
    const QString mountPoint = *outcome->mountPoint;

    std::unique_ptr<QFile> held;
    // Right after a remount of the same address GVfs's FUSE path answers EIO for a moment.
    QTRY_VERIFY_WITH_TIMEOUT((held = std::make_unique<QFile>(mountPoint + QStringLiteral("/held-open.txt")),
                              held->open(QIODevice::ReadOnly)),
                             10000);

    // The desktop's file service would eject it, open file and all: the eject that leaves
    // open files alone finds the file and keeps the volume.
    std::optional<bool> inUse;
    // checkInUse must report the open file before the eject is tried.
    m_mounter.checkInUse(mountPoint, this, [&inUse](bool answer) { inUse = answer; });
    QTRY_VERIFY_WITH_TIMEOUT(inUse.has_value(), Patience::ms);
    QVERIFY(*inUse);
    std::optional<std::optional<QString>> kept;
    ManualClock never;
    // Eject::unlessInUse must answer with Mounter::volumeInUse() and keep the volume. The held
    // file still reads its contents afterwards.
    m_mounter.unmount(mountPoint, Mounter::Eject::unlessInUse, never, this,
                      [&kept](const std::optional<QString> &error) { kept = error; });
    QTRY_VERIFY_WITH_TIMEOUT(kept.has_value(), Patience::ms);
    QCOMPARE(*kept, std::optional<QString>(Mounter::volumeInUse()));
    QVERIFY(volumeAt(mountPoint));
    QCOMPARE(held->readAll(), QByteArray("in use"));

    QElapsedTimer clock;
    clock.start();
    // The forced eject then succeeds despite the open file, and the volume leaves the table.
    const std::optional<bool> unmounted = unmountForcedNow(mountPoint);
    report("forced eject", clock);
    QCOMPARE(unmounted, std::optional<bool>(true));
    QTRY_VERIFY_WITH_TIMEOUT(!volumeAt(mountPoint), Patience::ms);
}

// The session runs in its own mount namespace, where root may mount a tmpfs: the kernel's
// mount table changes (watched through /proc/self/mountinfo) and umount ejects it.
void TestGioMounter::kernelMountIsSeenAndEjected()
{
    // QTemporaryDir removes the folder when it goes out of scope, after the tmpfs has been
    // unmounted.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const int changesBefore = m_changes;
    // A non-zero exit from mount skips the test rather than failing it.
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("quillmere-test"),
                           QStringLiteral("--"), folder.path()})
        != 0)
        QSKIP("cannot mount a tmpfs here");
    // The watched table must report a kernel mount too, not only GVfs ones.
    QTRY_VERIFY_WITH_TIMEOUT(m_changes > changesBefore, Patience::ms);

    const int changesMounted = m_changes;
    // unmountPlain on a kernel mount must succeed with no error text.
    const std::optional<std::optional<QString>> error = unmountNow(folder.path());
    QVERIFY(error);
    QCOMPARE(*error, std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(m_changes > changesMounted, Patience::ms);
}

// Neither a GVfs mount nor a kernel one: umount's own refusal comes back.
void TestGioMounter::ejectingWhatIsNotMounted()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    // The plain eject must fail with text naming the folder.
    const std::optional<std::optional<QString>> error = unmountNow(folder.path());
    QVERIFY(error);
    QVERIFY(error->has_value());
    QVERIFY2((*error)->contains(folder.path()), qPrintable(**error));

    // The forced eject answers false rather than timing out.
    QCOMPARE(unmountForcedNow(folder.path()), std::optional<bool>(false));
}

QTEST_GUILESS_MAIN(TestGioMounter)
#include "tst_GioMounter.moc"
