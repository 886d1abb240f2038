#include "LiveKit.h"
#include "Patience.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// A share whose server answers at once while its disk answers late, or not at all: the
// SMB test server's share "slow" is served through a layer (scripts/test-servers, slow)
// that makes every transfer of the share late (opening, reading, writing, syncing and
// closing a file, and the free space a health check asks for), or holds it until
// released. The store runs on the real services at the shortest probe interval, with
// lines on the server's other shares beside it.
//
// A slow share is in use, never dead: what is written to it arrives, and the store keeps
// its mount. A share that answers nothing may be let go, but it is back only once it
// answers again, and its hang holds up no other line of its account.
//
// The longer delays take minutes each and run only by hand, as root:
//   QUILLMERE_TEST_LONGER_DELAYS=1 QUILLMERE_TEST_SLOW_FOLDER=<build>/tests/integration/slow_folder \
//   QT_QPA_PLATFORM=offscreen tests/integration/live-run --servers slow,smb -- \
//   <build>/tests/integration/tst_LiveSlowShare "aSlowShareIsNeverCutOff:6 s late"

namespace {

const QString letGoSentence = QStringLiteral("Not responding while 127.0.0.1 answers: connecting again.");

// What a program writing to the share got, filled in by the thread it runs on.
struct Writing
{
    std::atomic<bool> done = false;
    std::atomic<bool> stop = false;
    std::atomic<qint64> bytes = 0;
    std::atomic<int> lines = 0;
    std::atomic<qint64> elapsedMs = 0;
    std::mutex lock;
    QString error; // under lock
    void fail(const QString &what)
    {
        std::lock_guard<std::mutex> held(lock);
        if (error.isEmpty())
            error = what;
    }
    QString failure()
    {
        std::lock_guard<std::mutex> held(lock);
        return error;
    }
};

// Times the work on its thread and says when it is over, however it ends.
class Timed
{
public:
    explicit Timed(Writing &writing)
        : m_writing(writing)
    {
    }
    ~Timed()
    {
        m_writing.elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_started).count();
        m_writing.done = true;
    }
    Timed(const Timed &) = delete;
    Timed &operator=(const Timed &) = delete;

private:
    Writing &m_writing;
    const std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
};

QString errnoText(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Opens a file in a GVfs folder, trying again while the folder answers EIO, as it does for a
// moment after a mount.
int openThrough(const QString &path, int flags, Writing &writing)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Live::shortMs);
    for (;;) {
        const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EIO || std::chrono::steady_clock::now() > until) {
            if (fd < 0)
                writing.fail(errnoText("open"));
            return fd;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// Copies `source` to `target` in blocks of 1 MiB, as dd bs=1M does, on a thread of its own:
// the store runs on this one, and a write to a slow share takes seconds.
std::shared_ptr<Writing> copyFile(const QString &source, const QString &target)
{
    auto writing = std::make_shared<Writing>();
    std::thread([writing, source, target] {
        const Timed timed(*writing);
        const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            writing->fail(errnoText("open source"));
            return;
        }
        const auto closeIn = qScopeGuard([&] { ::close(in); });
        const int out = openThrough(target, O_WRONLY | O_CREAT | O_TRUNC, *writing);
        if (out < 0)
            return;
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (;;) {
            const ssize_t got = ::read(in, block.data(), size_t(block.size()));
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const ssize_t put = ::write(out, block.constData() + at, size_t(got - at));
                if (put < 0) {
                    writing->fail(errnoText("write") + QStringLiteral(" after %1 bytes").arg(writing->bytes.load()));
                    ::close(out);
                    return;
                }
                at += put;
                writing->bytes += put;
            }
        }
        if (::close(out) != 0)
            writing->fail(errnoText("close"));
    }).detach();
    return writing;
}

// Holds `target` open and appends a numbered line to it every second (or as soon as the
// share takes the last one), until told to stop; on a thread of its own.
std::shared_ptr<Writing> appendLines(const QString &target)
{
    auto writing = std::make_shared<Writing>();
    std::thread([writing, target] {
        const Timed timed(*writing);
        const int out = openThrough(target, O_WRONLY | O_CREAT | O_APPEND, *writing);
        if (out < 0)
            return;
        auto next = std::chrono::steady_clock::now();
        while (!writing->stop) {
            const QByteArray line = QByteArray("line ") + QByteArray::number(writing->lines + 1) + '\n';
            if (::write(out, line.constData(), size_t(line.size())) != line.size()) {
                writing->fail(errnoText("write") + QStringLiteral(" of line %1").arg(writing->lines + 1));
                ::close(out);
                return;
            }
            ++writing->lines;
            next += std::chrono::seconds(1);
            std::this_thread::sleep_until(next);
            next = std::max(next, std::chrono::steady_clock::now());
        }
        if (::close(out) != 0)
            writing->fail(errnoText("close"));
    }).detach();
    return writing;
}

QString joinTimes(const QList<qint64> &times)
{
    QStringList text;
    for (const qint64 at : times)
        text << QString::number(at);
    return text.isEmpty() ? QStringLiteral("never") : text.join(u',');
}

QByteArray expectedLines(int count)
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += QByteArray("line ") + QByteArray::number(i) + '\n';
    return text;
}

QByteArray sha256(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}

// What happens to lines while a test runs, as it happens, in ms since the watch began:
// each line's statuses, each time a line's volume goes or comes, GVfs's mounts, the
// notices and the log.
class Watch : public QObject
{
public:
    Watch(LiveStore &live, FakeNotifications &notices, const QList<ShareSpec> &lines)
        : m_live(live), m_notices(notices), m_lines(lines)
    {
        m_clock.start();
        for (const ShareSpec &spec : lines) {
            m_kind[spec.id] = live.status(spec);
            m_hadVolume[spec.id] = bool(live.volume(spec));
        }
        connect(live.operator->(), &ShareStore::runtimeChanged, this, [this] { look(); });
        m_timer.setInterval(250);
        connect(&m_timer, &QTimer::timeout, this, [this] { lookAtPlatform(); });
        m_timer.start();
        lookAtPlatform();
    }

    qint64 now() const { return m_clock.elapsed(); }
    // Every change, one per row: "<ms> <line>: <what>".
    const QStringList &rows() const { return m_rows; }
    QList<ShareStatus::Kind> kindsOf(const ShareSpec &spec) const { return m_kinds.value(spec.id); }
    // When the line's volume went, and when it came, in ms.
    QList<qint64> volumeLost(const ShareSpec &spec) const { return m_volumeLost.value(spec.id); }
    QList<qint64> volumeFound(const ShareSpec &spec) const { return m_volumeFound.value(spec.id); }
    // When a GVfs mount whose root holds `part` was missing, in ms.
    QList<qint64> gvfsMissing(const QString &part) const { return m_gvfsMissing.value(part); }
    void watchGvfsMount(const QString &part) { m_gvfsParts << part; }
    // Notices by summary, with the time each came.
    QList<qint64> notices(const QString &summary) const { return m_noticeTimes.value(summary); }
    qint64 firstTime(const ShareSpec &spec, ShareStatus::Kind kind) const { return m_firstTime.value(spec.id).value(int(kind), -1); }

private:
    void look()
    {
        const qint64 at = now();
        for (const ShareSpec &spec : std::as_const(m_lines)) {
            const ShareStatus::Kind kind = m_live.status(spec);
            if (kind != m_kind.value(spec.id) || m_kinds.value(spec.id).isEmpty()) {
                m_kind[spec.id] = kind;
                m_kinds[spec.id].append(kind);
                if (!m_firstTime[spec.id].contains(int(kind)))
                    m_firstTime[spec.id][int(kind)] = at;
                m_rows << QStringLiteral("%1 %2: %3").arg(at).arg(spec.name, m_live->status(spec).text());
            }
            const bool hasVolume = bool(m_live.volume(spec));
            if (hasVolume != m_hadVolume.value(spec.id)) {
                m_hadVolume[spec.id] = hasVolume;
                (hasVolume ? m_volumeFound : m_volumeLost)[spec.id].append(at);
                m_rows << QStringLiteral("%1 %2: volume %3").arg(at).arg(spec.name, hasVolume ? "found" : "lost");
            }
        }
    }

    void lookAtPlatform()
    {
        const qint64 at = now();
        const QStringList mounts = Live::gvfsMounts();
        for (const QString &part : std::as_const(m_gvfsParts)) {
            if (mounts.filter(part).isEmpty()) {
                if (m_gvfsMissing.value(part).isEmpty() || m_gvfsMissing.value(part).last() < at - 1000)
                    m_rows << QStringLiteral("%1 GVfs mount of %2 missing").arg(at).arg(part);
                m_gvfsMissing[part].append(at);
            }
        }
        const QList<FakeNotifications::Notification> &received = m_notices.received;
        for (qsizetype i = m_noticesSeen; i < received.size(); ++i) {
            m_noticeTimes[received.at(i).summary].append(at);
            m_rows << QStringLiteral("%1 notice: %2 | %3").arg(at).arg(received.at(i).summary, received.at(i).body);
        }
        m_noticesSeen = received.size();
        look();
    }

    LiveStore &m_live;
    FakeNotifications &m_notices;
    QList<ShareSpec> m_lines;
    QElapsedTimer m_clock;
    QTimer m_timer;
    QStringList m_rows;
    QHash<QUuid, ShareStatus::Kind> m_kind;
    QHash<QUuid, QList<ShareStatus::Kind>> m_kinds;
    QHash<QUuid, QHash<int, qint64>> m_firstTime;
    QHash<QUuid, bool> m_hadVolume;
    QHash<QUuid, QList<qint64>> m_volumeLost;
    QHash<QUuid, QList<qint64>> m_volumeFound;
    QStringList m_gvfsParts;
    QHash<QString, QList<qint64>> m_gvfsMissing;
    QHash<QString, QList<qint64>> m_noticeTimes;
    qsizetype m_noticesSeen = 0;
};

// The part of a GVfs mount's root URI that names the share: "/slow".
QString sharePart(const ShareSpec &spec)
{
    return u'/' + spec.path.section(u'/', 1, 1, QString::SectionSkipEmpty);
}

} // namespace

class TestLiveSlowShare : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void aSlowShareIsNeverCutOff_data();
    void aSlowShareIsNeverCutOff();
    void aHeldShareIsBackOnlyOnceItAnswers();
    void aHeldShareHoldsUpNoOtherLineAtStart();

private:
    bool setLayer(const QString &command, const QStringList &arguments = {});
    // A kept line with its password saved, connected through the store and checked once.
    bool connectLine(LiveStore &live, const ShareSpec &spec);
    // Each of them connected in turn; says which did not connect.
    bool connectLines(LiveStore &live, const QList<ShareSpec> &lines);
    static ShareSpec slowLine();
    void showRows(const Watch &watch);

    LiveDesktop m_desktop;
};

void TestLiveSlowShare::initTestCase()
{
    if (!Live::haveServers() || Live::env("QUILLMERE_TEST_SLOW_URL").isEmpty()
        || !QFile::exists(Live::env("QUILLMERE_TEST_SERVERS_DIR") + QStringLiteral("/slow.pid")))
        QSKIP("needs tests/integration/live-run --servers slow,smb");
    QVERIFY2(m_desktop.start(), qPrintable(m_desktop.error()));
}

void TestLiveSlowShare::cleanup()
{
    setLayer(QStringLiteral("release"));
    Live::unmountEverything();
    m_desktop.notifications().received.clear();
}

bool TestLiveSlowShare::setLayer(const QString &command, const QStringList &arguments)
{
    return Live::serverCommand(command, QStringLiteral("slow"), arguments);
}

ShareSpec TestLiveSlowShare::slowLine()
{
    return Live::line(Live::env("QUILLMERE_TEST_SLOW_URL"), QStringLiteral("Slow"), true);
}

bool TestLiveSlowShare::connectLines(LiveStore &live, const QList<ShareSpec> &lines)
{
    for (const ShareSpec &spec : lines) {
        if (!connectLine(live, spec)) {
            qWarning("%s did not connect", qPrintable(spec.name));
            return false;
        }
    }
    return true;
}

bool TestLiveSlowShare::connectLine(LiveStore &live, const ShareSpec &spec)
{
    live->upsert(spec, Live::password());
    if (!QTest::qWaitFor([&] { return !keyringItems(spec.host).isEmpty(); }, Live::shortMs))
        return false;
    live->mount(spec);
    return QTest::qWaitFor(
        [&] {
            return live.status(spec) == ShareStatus::Kind::connected && live.volume(spec)
                && live->runtime().value(spec.id).health;
        },
        Live::mountMs);
}

void TestLiveSlowShare::showRows(const Watch &watch)
{
    for (const QString &row : watch.rows())
        qInfo("%s", qPrintable(row));
}

// Every transfer of the share late by the row's delay, while a copy in blocks of 1 MiB and
// a program appending a line every second write through the mount's folder: the mount
// stays, the line is never let go, and every byte arrives as written. The line may say
// that it answers slowly, or not at all.
void TestLiveSlowShare::aSlowShareIsNeverCutOff_data()
{
    QTest::addColumn<int>("delaySeconds");
    QTest::addRow("2 s late") << 2;
    QTest::addRow("6 s late") << 6;
    QTest::addRow("12 s late") << 12;
}

void TestLiveSlowShare::aSlowShareIsNeverCutOff()
{
    QFETCH(int, delaySeconds);
    if (delaySeconds > 2 && Live::env("QUILLMERE_TEST_LONGER_DELAYS").isEmpty())
        QSKIP("minutes long: set QUILLMERE_TEST_LONGER_DELAYS=1 to run it");
    LiveStore live;
    live->start();
    const ShareSpec slow = slowLine();
    const ShareSpec media = Live::line(Live::env("QUILLMERE_TEST_SMB_URL"), QStringLiteral("Media"), true);
    const ShareSpec archive = Live::line(Live::env("QUILLMERE_TEST_SMB_SECOND_URL"), QStringLiteral("Archive"), true);
    QVERIFY(connectLines(live, {slow, media, archive}));
    const QString folder = live.volume(slow)->mountPoint;
    QVERIFY2(folder.startsWith(Live::gvfsFolder()), qPrintable(folder));
    m_desktop.notifications().received.clear();

    // The copy's source: as many MiB as make the copy last about a minute at the delay
    // (each MiB reaches the share in several writes, a few of them at a time).
    QTemporaryDir local;
    const QString source = local.filePath(QStringLiteral("source.bin"));
    const int mebibytes = std::max(1, 24 / delaySeconds);
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QRandomGenerator random(20240601);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < mebibytes; ++i) {
            random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / int(sizeof(quint32)));
            QCOMPARE(file.write(block), block.size());
        }
    }
    const QByteArray sourceHash = sha256(source);

    Watch watch(live, m_desktop.notifications(), {slow, media, archive});
    watch.watchGvfsMount(sharePart(slow));
    QVERIFY(setLayer(QStringLiteral("delay"), {QString::number(delaySeconds * 1000)}));
    const std::shared_ptr<Writing> copy = copyFile(source, folder + QStringLiteral("/copy.bin"));
    const std::shared_ptr<Writing> appender = appendLines(folder + QStringLiteral("/appended.txt"));
    // Both run for at least a minute; the appending program goes on while the copy runs.
    const qint64 leastMs = 60000;
    const int boundMs = 5 * Patience::ms + delaySeconds * 60000;
    QVERIFY2(QTest::qWaitFor([&] { return copy->done && watch.now() >= leastMs; }, boundMs),
             qPrintable(QStringLiteral("the copy did not end: %1 bytes written").arg(copy->bytes.load())));
    appender->stop = true;
    QVERIFY2(QTest::qWaitFor([&] { return appender->done.load(); }, Patience::ms), "the appending program did not end");
    const qint64 writingMs = watch.now();
    QVERIFY(setLayer(QStringLiteral("release")));

    // What was written is on the server, read beside the layer.
    const QString served = Live::env("QUILLMERE_TEST_SLOW_DIR");
    const bool copied = QTest::qWaitFor([&] { return sha256(served + QStringLiteral("/copy.bin")) == sourceHash; },
                                        Live::shortMs);
    const QByteArray lines = expectedLines(appender->lines);
    const bool appended = QTest::qWaitFor(
        [&] { return Live::readFile(served + QStringLiteral("/appended.txt")) == lines; }, Live::shortMs);
    const int arrived = int(Live::readFile(served + QStringLiteral("/appended.txt")).count('\n'));

    showRecord(m_desktop, live);
    showRows(watch);
    const bool letGo = !watch.volumeLost(slow).isEmpty() || !watch.gvfsMissing(sharePart(slow)).isEmpty()
        || live.count(ActivityEvent::Kind::failed, slow.name, letGoSentence) > 0
        || live.entries(ActivityEvent::Kind::mounted, slow.name).size() > 1;
    qInfo("each transfer %d s late for %lld ms: let go: %s (volume lost at %s ms; GVfs mount missing %lld times); "
          "copy of %d MiB: %s, %lld bytes in %lld ms%s; appending program: %d lines written, %d arrived%s; "
          "the line showed %s",
          delaySeconds, writingMs, letGo ? "yes" : "no", qPrintable(joinTimes(watch.volumeLost(slow))),
          qsizetype(watch.gvfsMissing(sharePart(slow)).size()), mebibytes, copied ? "same SHA-256" : "DIFFERENT",
          copy->bytes.load(), copy->elapsedMs.load(),
          copy->failure().isEmpty() ? "" : qPrintable(QStringLiteral(" (") + copy->failure() + u')'),
          appender->lines.load(), arrived,
          appender->failure().isEmpty() ? "" : qPrintable(QStringLiteral(" (") + appender->failure() + u')'),
          qPrintable([&] {
              QStringList kinds;
              for (ShareStatus::Kind kind : watch.kindsOf(slow))
                  kinds << ShareStatus::of(kind).label();
              return kinds.join(u',');
          }()));

    QCOMPARE(live.count(ActivityEvent::Kind::failed, slow.name, letGoSentence), 0);
    QCOMPARE(watch.volumeLost(slow), QList<qint64>());
    QCOMPARE(watch.gvfsMissing(sharePart(slow)), QList<qint64>());
    QCOMPARE(live.entries(ActivityEvent::Kind::mounted, slow.name).size(), 1);
    QCOMPARE(copy->failure(), QString());
    QCOMPARE(appender->failure(), QString());
    QVERIFY(copied);
    QVERIFY(appender->lines > 0);
    QVERIFY(appended);
    // The lines on the other shares never noticed.
    for (const ShareSpec &spec : {media, archive}) {
        QCOMPARE(watch.kindsOf(spec), QList<ShareStatus::Kind>{ShareStatus::Kind::connected});
        QVERIFY(live.entries(ActivityEvent::Kind::dropped, spec.name).isEmpty());
    }
}

// Every transfer of the share held, with no file open on it, for as long as the store takes
// to let the mount go and mount the share again; then released. The line is out from the
// first notice on and back only after the release, once its new mount answers: one drop
// and one back notice. The lines on the server's other shares never notice.
void TestLiveSlowShare::aHeldShareIsBackOnlyOnceItAnswers()
{
    LiveStore live;
    live->start();
    const ShareSpec slow = slowLine();
    const ShareSpec media = Live::line(Live::env("QUILLMERE_TEST_SMB_URL"), QStringLiteral("Media"), true);
    const ShareSpec archive = Live::line(Live::env("QUILLMERE_TEST_SMB_SECOND_URL"), QStringLiteral("Archive"), true);
    QVERIFY(connectLines(live, {slow, media, archive}));
    FakeNotifications &notifications = m_desktop.notifications();
    notifications.received.clear();
    const QString dropped = slow.name + QStringLiteral(" disconnected");
    const QString back = slow.name + QStringLiteral(" is back");

    Watch watch(live, notifications, {slow, media, archive});
    const QDateTime heldSince = QDateTime::currentDateTimeUtc();
    const int mountsBefore = live.mountsStarted();
    QVERIFY(setLayer(QStringLiteral("hold")));
    const bool droppedWhileHeld = QTest::qWaitFor([&] { return notifications.count(dropped) > 0; }, Live::downMs);

    // Held until the store has let the mount go and begun to mount the share again (a
    // store that keeps the mount is held about as long), and two probe passes beyond:
    // time enough for a line to be taken back too early.
    const bool mountedAgain = QTest::qWaitFor(
        [&] { return !watch.volumeLost(slow).isEmpty() && live.mountsStarted() > mountsBefore; }, Live::downMs);
    const int passes = live.probePasses();
    QTRY_VERIFY_WITH_TIMEOUT(live.probePasses() >= passes + 2, Live::downMs);
    const int backWhileHeld = notifications.count(back);
    const int onlineWhileHeld = live.count(ActivityEvent::Kind::recovered, slow.name, QStringLiteral("Back online"));
    const ShareStatus showsWhenReleased = live->status(slow);
    const int mountsWhileHeld = live.mountsStarted() - mountsBefore;
    const qint64 releaseAt = watch.now();
    QVERIFY(setLayer(QStringLiteral("release")));

    const bool backAfterRelease = QTest::qWaitFor(
        [&] { return live.status(slow) == ShareStatus::Kind::connected && notifications.count(back) > backWhileHeld; },
        2 * Live::downMs);
    const qint64 connectedAt = watch.now();
    const bool answers = backAfterRelease
        && QTest::qWaitFor([&] { return live.volume(slow) && live->runtime().value(slow.id).health; }, Live::downMs);
    // Back it stays: no second outage inside the first.
    const int later = live.probePasses();
    QTRY_VERIFY_WITH_TIMEOUT(live.probePasses() >= later + 2, Live::downMs);

    showRecord(m_desktop, live);
    showRows(watch);
    const std::optional<ActivityEvent> letGo = live.first(ActivityEvent::Kind::failed, slow.name, letGoSentence);
    qInfo("held at 0 ms: drop notices at %s ms; let go (logged) at %s ms, volume lost at %s ms; %d mounts begun while "
          "held (let go and mounted again: %s); released at %lld ms showing %s; connected, with its notice, at %lld ms; back notices at %s ms; notices: %d drop, %d back",
          qPrintable(joinTimes(watch.notices(dropped))),
          qPrintable(letGo ? QString::number(heldSince.msecsTo(letGo->date)) : QStringLiteral("never")),
          qPrintable(joinTimes(watch.volumeLost(slow))), mountsWhileHeld, mountedAgain ? "yes" : "no", releaseAt,
          qPrintable(showsWhenReleased.text()), connectedAt, qPrintable(joinTimes(watch.notices(back))),
          notifications.count(dropped), notifications.count(back));

    QVERIFY(droppedWhileHeld);
    QCOMPARE(backWhileHeld, 0);
    QCOMPARE(onlineWhileHeld, 0);
    QVERIFY2(showsWhenReleased.kind != ShareStatus::Kind::connected, qPrintable(showsWhenReleased.text()));
    QVERIFY2(backAfterRelease, qPrintable(live->status(slow).text()));
    QVERIFY(answers);
    QCOMPARE(live.status(slow), ShareStatus::Kind::connected);
    QCOMPARE(notifications.count(dropped), 1);
    QCOMPARE(notifications.count(back), 1);
    QCOMPARE(notifications.received.size(), 2);
    QCOMPARE(live.entries(ActivityEvent::Kind::dropped, slow.name).size(), 1);
    QCOMPARE(live.entries(ActivityEvent::Kind::recovered, slow.name).size(), 1);
    for (const ShareSpec &spec : {media, archive}) {
        QCOMPARE(watch.kindsOf(spec), QList<ShareStatus::Kind>{ShareStatus::Kind::connected});
        QVERIFY(live.entries(ActivityEvent::Kind::dropped, spec.name).isEmpty());
        QCOMPARE(watch.volumeLost(spec), QList<qint64>());
    }
}

// The program starts with the share held and eight other kept lines of the same account,
// folders of the server's two other shares. They all connect while the held line's mount
// still waits for its share: the account's turn to log in passes on without waiting for
// the held mount's deadline.
void TestLiveSlowShare::aHeldShareHoldsUpNoOtherLineAtStart()
{
    const ShareSpec slow = slowLine();
    // The second share's folder is the first one's sibling, named as test-servers names it.
    const QString mediaFolder = Live::env("QUILLMERE_TEST_SMB_DIR");
    const QString archiveAddress = Live::env("QUILLMERE_TEST_SMB_SECOND_URL");
    const QString archiveFolder = QFileInfo(mediaFolder).path() + u'/' + QUrl(archiveAddress).path().mid(1)
        + QStringLiteral("-smb");
    QList<ShareSpec> others;
    for (const auto &[address, folder] : {std::pair{Live::env("QUILLMERE_TEST_SMB_URL"), mediaFolder},
                                          std::pair{archiveAddress, archiveFolder}}) {
        for (int i = 1; i <= 4; ++i) {
            const QString name = QStringLiteral("line%1").arg(i);
            QVERIFY(QDir(folder).mkpath(name));
            QVERIFY(QFile::setPermissions(folder + u'/' + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                     | QFile::ReadGroup | QFile::ExeGroup
                                                                     | QFile::ReadOther | QFile::ExeOther));
            others << Live::line(address + u'/' + name, QUrl(address).path().mid(1) + u' ' + name, true);
        }
    }

    // A first launch connects them all, and the program quits with them connected.
    LiveStore live;
    live->start();
    const QList<ShareSpec> lines = QList<ShareSpec>{slow} + others;
    for (const ShareSpec &spec : lines)
        live->upsert(spec, Live::password());
    QTRY_VERIFY_WITH_TIMEOUT(!keyringItems(slow.host).isEmpty(), Live::shortMs);
    live->mountAll();
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(lines.cbegin(), lines.cend(),
                                         [&](const ShareSpec &spec) {
                                             return live.status(spec) == ShareStatus::Kind::connected
                                                 && live.connectedSharesHas(spec);
                                         }),
                             3 * Live::mountMs);
    live.relaunch();
    Live::unmountEverything();
    QTRY_VERIFY_WITH_TIMEOUT(Live::gvfsMounts().isEmpty(), Live::shortMs);

    QVERIFY(setLayer(QStringLiteral("hold")));
    Watch watch(live, m_desktop.notifications(), lines);
    live->start();
    const auto allOthers = [&] {
        return std::all_of(others.cbegin(), others.cend(),
                           [&](const ShareSpec &spec) { return live.status(spec) == ShareStatus::Kind::connected; });
    };
    // The held line's first attempt has ended: at its deadline, or with a failure.
    const auto heldAttemptEnded = [&] {
        return !live.entries(ActivityEvent::Kind::failed, slow.name).isEmpty()
            || live.status(slow) == ShareStatus::Kind::connected;
    };
    QVERIFY(QTest::qWaitFor([&] { return allOthers() || heldAttemptEnded(); }, 3 * Live::mountMs));
    const bool othersFirst = allOthers() && !heldAttemptEnded();
    const ShareStatus heldShows = live->status(slow);
    QTRY_VERIFY_WITH_TIMEOUT(allOthers(), 3 * Live::mountMs);
    const qint64 othersAt = watch.now();

    QVERIFY(setLayer(QStringLiteral("release")));
    const qint64 releaseAt = watch.now();
    QTRY_COMPARE_WITH_TIMEOUT(live.status(slow), ShareStatus::Kind::connected, 2 * Live::downMs);

    showRecord(m_desktop, live);
    showRows(watch);
    for (const ShareSpec &spec : lines)
        qInfo("%s: connected at %lld ms after the start", qPrintable(spec.name),
              watch.firstTime(spec, ShareStatus::Kind::connected));
    qInfo("all %lld other lines connected at %lld ms, the held line then showing %s; released at %lld ms",
          qsizetype(others.size()), othersAt, qPrintable(heldShows.text()), releaseAt);
    QVERIFY2(othersFirst, qPrintable(QStringLiteral("the held line's attempt ended before the other lines connected; "
                                                    "it showed ")
                                     + heldShows.text()));
    QVERIFY(heldShows.kind != ShareStatus::Kind::connected);
}

QTEST_MAIN(TestLiveSlowShare)
#include "tst_LiveSlowShare.moc"
