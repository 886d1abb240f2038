#include "LiveKit.h"

#include <QFile>
#include <QTest>

// Lines of one account on the real Samba of live-run while its password changes: before a
// start, and while the server is down. Samba logs every login it refuses, and their count
// is the point: many servers lock an account after a handful of failed logins in a row.

namespace {

constexpr int lineCount = 10;
// A refusal costs a login or two for the line that meets it; one per line is the fault.
constexpr int fewLogins = 4;


QString smbFolder()
{
    return Live::env("QUILLMERE_TEST_SERVERS_DIR") + QStringLiteral("/smb");
}

// Logins Samba refused so far, from its authentication audit (smbd logs to its output).
int failedLogins()
{
    int count = 0;
    QFile log(smbFolder() + QStringLiteral("/smbd.log"));
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &entry : log.readAll().split('\n'))
        count += entry.contains("Auth:") && entry.contains("status [NT_STATUS_WRONG_PASSWORD]");
    return count;
}

// Shares l01…l10 on the test share's folder, each a mount of its own, and Samba's
// authentication audit on; read anew by the running server.
bool offerShares()
{
    QFile conf(smbFolder() + QStringLiteral("/smb.conf"));
    if (!conf.open(QIODevice::ReadWrite))
        return false;
    QByteArray text = conf.readAll();
    if (text.contains("[l01]"))
        return true;
    text.replace("    log level = 1\n", "    log level = 1 auth_audit:3\n");
    for (int i = 1; i <= lineCount; ++i) {
        text += QStringLiteral("\n[l%1]\n    path = %2\n    read only = no\n    valid users = %3\n")
                    .arg(i, 2, 10, QLatin1Char('0'))
                    .arg(Live::env("QUILLMERE_TEST_SMB_DIR"), Live::user())
                    .toUtf8();
    }
    conf.resize(0);
    return conf.write(text) == text.size() && conf.flush()
        && Live::serverCommand(QStringLiteral("reload"), QStringLiteral("smb"));
}

QList<ShareSpec> accountLines()
{
    const QString address = QStringLiteral("smb://127.0.0.1:%1/").arg(Live::env("QUILLMERE_TEST_SMB_PORT"));
    QList<ShareSpec> lines;
    for (int i = 1; i <= lineCount; ++i) {
        const QString share = QStringLiteral("l%1").arg(i, 2, 10, QLatin1Char('0'));
        lines.append(Live::line(address + share, share.toUpper(), true));
    }
    return lines;
}

} // namespace

class TestLiveLogins : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void aPasswordChangedBeforeAStart();
    void aPasswordChangedDuringAnOutage();

private:
    // Saves the lines with the server's password and connects them all.
    bool connectAll(LiveStore &live, const QList<ShareSpec> &lines);
    bool allSay(LiveStore &live, const QList<ShareSpec> &lines, const QString &why);
    // The user is asked for the password once, whatever the number of lines.
    int passwordNotices();

    LiveDesktop m_desktop;
    QString m_password; // the server's, now
};

void TestLiveLogins::initTestCase()
{
    if (!Live::haveServers())
        QSKIP("needs tests/integration/live-run with the SMB server");
    QVERIFY2(m_desktop.start(), qPrintable(m_desktop.error()));
    QVERIFY(offerShares());
    m_password = Live::password();
}

void TestLiveLogins::cleanup()
{
    Live::serverCommand(QStringLiteral("start"), QStringLiteral("smb"));
    Live::unmountEverything();
    m_desktop.notifications().received.clear();
}

bool TestLiveLogins::connectAll(LiveStore &live, const QList<ShareSpec> &lines)
{
    if (!live.saveWithPassword(lines.first(), m_password))
        return false;
    for (const ShareSpec &spec : lines.mid(1))
        live->upsert(spec, std::nullopt);
    live->mountAll();
    return QTest::qWaitFor(
        [&] {
            return std::all_of(lines.cbegin(), lines.cend(),
                               [&](const ShareSpec &spec) { return live.status(spec) == ShareStatus::Kind::connected; });
        },
        Live::mountMs);
}

bool TestLiveLogins::allSay(LiveStore &live, const QList<ShareSpec> &lines, const QString &why)
{
    return std::all_of(lines.cbegin(), lines.cend(), [&](const ShareSpec &spec) {
        return live->status(spec) == ShareStatus::failed(why);
    });
}

int TestLiveLogins::passwordNotices()
{
    int count = 0;
    for (const FakeNotifications::Notification &notice : std::as_const(m_desktop.notifications().received))
        count += notice.summary.contains(QStringLiteral("password"));
    return count;
}

// The keyring holds the password from before a change. A start costs the account a login or
// two, not one or more per line; every line says why; one notice asks for the password; and
// the new password saved for one line brings them all back.
void TestLiveLogins::aPasswordChangedBeforeAStart()
{
    LiveStore live;
    live->start();
    const QList<ShareSpec> lines = accountLines();
    QVERIFY(connectAll(live, lines));

    m_password = QStringLiteral("changed-before-start");
    QVERIFY(Live::setSmbPassword(m_password));
    live.relaunch();
    Live::unmountEverything();
    m_desktop.notifications().received.clear();
    const int before = failedLogins();
    QElapsedTimer clock;
    clock.start();
    live->start();
    QTRY_VERIFY_WITH_TIMEOUT(allSay(live, lines, Live::refusedLogin), Live::mountMs);
    const qint64 untilWhy = clock.elapsed();
    // Nothing presents it again by itself.
    const int passes = live.probePasses();
    QTRY_VERIFY_WITH_TIMEOUT(live.probePasses() >= passes + 3, Live::downMs);
    const int failed = failedLogins() - before;
    showRecord(m_desktop, live);
    qInfo("%d lines, password changed before a start: %d failed logins; every line said why after %lld ms",
          lineCount, failed, untilWhy);
    QVERIFY2(failed >= 1 && failed <= fewLogins, qPrintable(QString::number(failed)));
    QVERIFY(allSay(live, lines, Live::refusedLogin));
    QTRY_COMPARE_WITH_TIMEOUT(passwordNotices(), 1, Live::shortMs);

    QVERIFY(live.saveWithPassword(lines.at(3), m_password));
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(lines.cbegin(), lines.cend(),
                                         [&](const ShareSpec &spec) {
                                             return live.status(spec) == ShareStatus::Kind::connected;
                                         }),
                             Live::mountMs);
    QCOMPARE(failedLogins() - before, failed);
    QCOMPARE(passwordNotices(), 1);
}

// The password changes while the server is down. Once it is back, its mounts of the
// account are let go with the reason, at the cost of a login or two, and nothing retries.
void TestLiveLogins::aPasswordChangedDuringAnOutage()
{
    LiveStore live;
    live->start();
    const QList<ShareSpec> lines = accountLines();
    QVERIFY(connectAll(live, lines));

    QVERIFY(Live::serverCommand(QStringLiteral("kill"), QStringLiteral("smb")));
    QTRY_VERIFY_WITH_TIMEOUT(!live.entries(ActivityEvent::Kind::serverDown, std::nullopt).isEmpty(), Live::downMs);
    m_password = QStringLiteral("changed-during-outage");
    QVERIFY(Live::setSmbPassword(m_password));
    const int before = failedLogins();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(Live::serverCommand(QStringLiteral("restart"), QStringLiteral("smb")));
    QTRY_VERIFY_WITH_TIMEOUT(allSay(live, lines, Live::refusedLogin), 2 * Live::downMs);
    const qint64 untilWhy = clock.elapsed();
    const int passes = live.probePasses();
    QTRY_VERIFY_WITH_TIMEOUT(live.probePasses() >= passes + 3, Live::downMs);
    const int failed = failedLogins() - before;
    showRecord(m_desktop, live);
    qInfo("%d lines, password changed during an outage: %d failed logins; every line said why %lld ms after the "
          "restart",
          lineCount, failed, untilWhy);
    QVERIFY2(failed >= 1 && failed <= fewLogins, qPrintable(QString::number(failed)));
    QVERIFY(allSay(live, lines, Live::refusedLogin));
    QTRY_COMPARE_WITH_TIMEOUT(passwordNotices(), 1, Live::shortMs);
    QVERIFY(Live::gvfsMounts().isEmpty());
}

QTEST_MAIN(TestLiveLogins)
#include "tst_LiveLogins.moc"
