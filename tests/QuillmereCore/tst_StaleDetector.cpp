/*
 * Tests StaleDetector, which runs a volume statistics call for a path off the caller's thread and
 * answers through a context object's event loop. The answer is the call's result, or stale when
 * the call runs past its timeout. FakeVolume supplies the statistics and clock functions, so calls
 * under /hung can be held on a semaphore and elapsed time can be set by hand. Fixture wires both
 * into a detector and frees held calls on destruction. The tests cover real and missing paths,
 * byte totals from block counts, repeated checks of a busy path, late answers, independent paths,
 * the answering thread, and the lifetimes of context and detector.
 */
#include "StaleDetector.h"
#include "Patience.h"

#include <QDir>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <pthread.h>

#include <atomic>
#include <limits>
#include <memory>

namespace {

using HealthAnswers = QList<std::optional<VolumeHealth>>;

// 1000 blocks of 4096 bytes with 250 free: the same figures as the small-volume row of
// blockCounts.
const VolumeHealth fakeHealth = VolumeHealth::healthy(4096 * 1000, 4096 * 250);

// A volume whose statistics call can be held "in flight": paths under /hung block until
// the test releases them, while `hang` is set. Paths under /missing fail.
struct FakeVolume
{
    // A held call releases this when it starts to block, so the test can wait until the call is
    // really in flight.
    QSemaphore entered;
    // Held calls wait here, and each release lets one of them return.
    QSemaphore gate;
    std::atomic<bool> hang{true};
    std::atomic<int> calls{0};
    // Injected clock in milliseconds: overlappingCheck adds 4000 to it against a 4.0-second
    // timeout and expects stale.
    std::atomic<qint64> now{1'000'000};
    // The thread and stack size of the most recent call, read by
    // answersOnContextThreadFromSmallThread.
    std::atomic<Qt::HANDLE> callThread{nullptr};
    std::atomic<size_t> callStackSize{0};

    std::optional<VolumeHealth> stat(const QString &path)
    {
        ++calls;
        callThread = QThread::currentThreadId();
        pthread_attr_t attributes;
        // pthread_getattr_np is a glibc extension that reads the calling thread's attributes. If
        // it fails, the stack size keeps its last value.
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            size_t size = 0;
            pthread_attr_getstacksize(&attributes, &size);
            callStackSize = size;
            pthread_attr_destroy(&attributes);
        }
        // The call is counted before it may block, so held calls show up in calls.
        if (path.startsWith(QLatin1String("/hung")) && hang) {
            entered.release();
            gate.acquire();
        }
        if (path.startsWith(QLatin1String("/missing")))
            return std::nullopt;
        return fakeHealth;
    }
};

struct Fixture
{
    // Answers go to this object rather than the test, so none can arrive after the test's
    // own lists are gone.
    QObject context;
    // The lambdas below hold their own copies of this pointer, so a running call can still reach
    // the volume after the detector is destroyed.
    std::shared_ptr<FakeVolume> volume = std::make_shared<FakeVolume>();
    std::unique_ptr<StaleDetector> detector = std::make_unique<StaleDetector>(
        [volume = volume](const QString &path) { return volume->stat(path); },
        [volume = volume] { return volume->now.load(); });

    // Lets every held call return, so no thread outlives the test.
    ~Fixture()
    {
        volume->hang = false;
        // A hundred permits is more than any test here holds, so every blocked call can return
        // before the volume is released.
        volume->gate.release(100);
    }
};

// The callback appends to answers by reference, so the list must outlive every answer. The tests
// bind answers to a context that dies first. When threads is given, it also records the thread
// each answer ran on.
StaleDetector::Done recordHealthInto(HealthAnswers &answers, QList<Qt::HANDLE> *threads = nullptr)
{
    return [&answers, threads](std::optional<VolumeHealth> health) {
        answers << health;
        if (threads)
            *threads << QThread::currentThreadId();
    };
}

} // namespace

class tst_StaleDetector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void realVolumeAnswersHealthy();
    void missingPathAnswersNoneWithoutWaiting();
    void blockCounts_data();
    void blockCounts();
    void overlappingCheck_data();
    void overlappingCheck();
    void blockedCallTimesOutAndFreesPathWhenItReturns();
    void callThatReturnsLateIsStillHeard_data();
    void callThatReturnsLateIsStillHeard();
    void differentPathsDoNotWaitForEachOther();
    void answersOnContextThreadFromSmallThread();
    void contextGoneFirstGetsNoAnswer();
    void detectorGoneFirstStillAnswers();
};

void tst_StaleDetector::realVolumeAnswersHealthy()
{
    StaleDetector detector;
    HealthAnswers answers;
    detector.check(QDir::tempPath(), 3600, this, recordHealthInto(answers));
    // Patience::ms bounds the wait for the queued answer.
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, Patience::ms);
    QVERIFY(answers.first());
    QVERIFY(answers.first()->isHealthy());
    QVERIFY(answers.first()->total > 0);
    QVERIFY(answers.first()->available >= 0);
    QVERIFY(answers.first()->available <= answers.first()->total);
}

void tst_StaleDetector::missingPathAnswersNoneWithoutWaiting()
{
    StaleDetector detector;
    const QString missing = QDir::tempPath() + QStringLiteral("/quillmere-no-such-volume/inside");
    // A path that does not exist makes the statistics call itself return nothing.
    QCOMPARE(StaleDetector::statvfsCall(missing), std::nullopt);

    // With an hour's timeout, only the failed call itself can have answered.
    HealthAnswers answers;
    detector.check(missing, 3600, this, recordHealthInto(answers));
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, Patience::ms);
    QCOMPARE(answers.first(), std::nullopt);
    // Once the failed call has returned, the path no longer counts as in flight.
    QTRY_VERIFY_WITH_TIMEOUT(!detector.isInFlight(missing), Patience::ms);
}

void tst_StaleDetector::blockCounts_data()
{
    QTest::addColumn<quint64>("blocks");
    QTest::addColumn<quint64>("available");
    QTest::addColumn<quint64>("blockSize");
    QTest::addColumn<qint64>("totalBytes");
    QTest::addColumn<qint64>("availableBytes");

    // 2^62 blocks × 4 bytes is 2^64, past the qint64 range, so the total saturates at its maximum
    // while 1 × 4 = 4 stays exact.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    QTest::addRow("small volume") << quint64(1000) << quint64(250) << quint64(4096) << qint64(4096000) << qint64(1024000);
    // 3,000,000,000 × 4096 = 12,288,000,000,000 bytes, far past 32 bits.
    QTest::addRow("beyond 32 bits") << quint64(3'000'000'000) << quint64(2'500'000'000) << quint64(4096)
                                    << qint64(12'288'000'000'000) << qint64(10'240'000'000'000);
    QTest::addRow("beyond 64 bits saturates") << (quint64(1) << 62) << quint64(1) << quint64(4)
                                              << largest << qint64(4);
    QTest::addRow("empty") << quint64(0) << quint64(0) << quint64(4096) << qint64(0) << qint64(0);
}

void tst_StaleDetector::blockCounts()
{
    QFETCH(quint64, blocks);
    QFETCH(quint64, available);
    QFETCH(quint64, blockSize);
    QFETCH(qint64, totalBytes);
    QFETCH(qint64, availableBytes);

    QCOMPARE(StaleDetector::fromBlockCounts(blocks, available, blockSize),
             VolumeHealth::healthy(totalBytes, availableBytes));
}

void tst_StaleDetector::overlappingCheck_data()
{
    QTest::addColumn<qint64>("runningMs");
    QTest::addColumn<bool>("stale");

    QTest::addRow("just started") << qint64(0) << false;
    // Against a 4.0-second timeout, 3999 ms of running is not stale and 4000 ms is, so the
    // comparison is inclusive.
    QTest::addRow("not yet past the timeout") << qint64(3999) << false;
    QTest::addRow("blocked for the timeout") << qint64(4000) << true;
    QTest::addRow("blocked long past it") << qint64(60000) << true;
}

void tst_StaleDetector::overlappingCheck()
{
    QFETCH(qint64, runningMs);
    QFETCH(bool, stale);

    Fixture f;
    HealthAnswers first;
    f.detector->check(QStringLiteral("/hung/a"), 3600, &f.context, recordHealthInto(first));
    QVERIFY(f.volume->entered.tryAcquire(1, 5000));

    // Advancing the injected clock makes the held first call appear to have run this long.
    f.volume->now += runningMs;
    HealthAnswers second;
    // A second check of the same busy path starts no new call; calls stays 1. It answers once from
    // the event loop: stale when the running call has reached this check's timeout, otherwise
    // nothing.
    f.detector->check(QStringLiteral("/hung/a"), 4.0, &f.context, recordHealthInto(second));
    QVERIFY2(second.isEmpty(), "answered inside check(), not from the event loop");
    QTRY_COMPARE_WITH_TIMEOUT(second.size(), 1, Patience::ms);
    QCOMPARE(second.first(), stale ? std::optional(VolumeHealth::stale()) : std::nullopt);
    QCOMPARE(f.volume->calls.load(), 1);
    // The first check is still blocked and has no answer until the gate opens. Then it gets the
    // volume's health, and the second check is not answered again.
    QVERIFY(first.isEmpty());

    f.volume->gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(first.size(), 1, Patience::ms);
    QCOMPARE(first.first(), std::optional(fakeHealth));
    QTRY_VERIFY_WITH_TIMEOUT(!f.detector->isInFlight(QStringLiteral("/hung/a")), Patience::ms);
    QCOMPARE(second.size(), 1);
}

void tst_StaleDetector::blockedCallTimesOutAndFreesPathWhenItReturns()
{
    Fixture f;
    const QString path = QStringLiteral("/hung/b");
    HealthAnswers first;
    // The injected clock is never advanced here, yet the first answer still turns stale after 0.05
    // s.
    f.detector->check(path, 0.05, &f.context, recordHealthInto(first));
    QVERIFY(f.volume->entered.tryAcquire(1, 5000));
    QTRY_COMPARE_WITH_TIMEOUT(first.size(), 1, Patience::ms);
    QCOMPARE(first.first(), std::optional(VolumeHealth::stale()));
    // After the stale answer the path stays in flight until the blocked call actually returns.
    QVERIFY(f.detector->isInFlight(path));

    f.volume->hang = false;
    f.volume->gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(!f.detector->isInFlight(path), Patience::ms);

    HealthAnswers next;
    f.detector->check(path, 3600, &f.context, recordHealthInto(next));
    QTRY_COMPARE_WITH_TIMEOUT(next.size(), 1, Patience::ms);
    QCOMPARE(next.first(), std::optional(fakeHealth));
    // Once freed, the path starts a fresh call, making two in total. The first check is not
    // answered a second time.
    QCOMPARE(f.volume->calls.load(), 2);
    QCOMPARE(first.size(), 1);
}

// A slow volume is alive, and a woken one answers at once: what a call returns after its
// time ran out reaches the caller as a late answer, once, and only then.
void tst_StaleDetector::callThatReturnsLateIsStillHeard_data()
{
    QTest::addColumn<bool>("inTime");
    QTest::addRow("returns after its time") << false;
    QTest::addRow("returns in time") << true;
}

void tst_StaleDetector::callThatReturnsLateIsStillHeard()
{
    QFETCH(bool, inTime);
    Fixture f;
    const QString path = QStringLiteral("/hung/late");
    HealthAnswers answers;
    HealthAnswers late;
    HealthAnswers overlapping;
    // The last argument hears a late result. Within the timeout, the normal answer gets the health
    // and the late callback never runs. After a timeout, the answer is stale and the late callback
    // gets the health once.
    f.detector->check(path, inTime ? 3600 : 0.05, &f.context, recordHealthInto(answers), recordHealthInto(late));
    QVERIFY(f.volume->entered.tryAcquire(1, 5000));
    if (!inTime) {
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, Patience::ms);
        // A check of the blocked path starts nothing and has nothing late to hear.
        f.detector->check(path, 0.05, &f.context, recordHealthInto(overlapping), recordHealthInto(overlapping));
        QTRY_COMPARE_WITH_TIMEOUT(overlapping.size(), 1, Patience::ms);
    }
    f.volume->hang = false;
    f.volume->gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(!f.detector->isInFlight(path), Patience::ms);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, Patience::ms);
    if (!inTime)
        QTRY_COMPARE_WITH_TIMEOUT(late.size(), 1, Patience::ms);
    // Flushes any further queued answers, so the exact comparisons below would catch a duplicate.
    QCoreApplication::processEvents();
    QCOMPARE(answers, HealthAnswers{inTime ? std::optional(fakeHealth) : std::optional(VolumeHealth::stale())});
    QCOMPARE(late, inTime ? HealthAnswers{} : HealthAnswers{fakeHealth});
    if (!inTime)
        QCOMPARE(overlapping, HealthAnswers{std::nullopt});
    QCOMPARE(f.volume->calls.load(), 1);
}

void tst_StaleDetector::differentPathsDoNotWaitForEachOther()
{
    Fixture f;
    HealthAnswers hung;
    HealthAnswers other;
    HealthAnswers missing;
    f.detector->check(QStringLiteral("/hung/c"), 3600, &f.context, recordHealthInto(hung));
    QVERIFY(f.volume->entered.tryAcquire(1, 5000));
    // While /hung/c blocks, checks of other paths still run and answer; each path has its own
    // call.
    f.detector->check(QStringLiteral("/ok/d"), 3600, &f.context, recordHealthInto(other));
    f.detector->check(QStringLiteral("/missing/e"), 3600, &f.context, recordHealthInto(missing));

    QTRY_COMPARE_WITH_TIMEOUT(other.size(), 1, Patience::ms);
    QCOMPARE(other.first(), std::optional(fakeHealth));
    QTRY_COMPARE_WITH_TIMEOUT(missing.size(), 1, Patience::ms);
    QCOMPARE(missing.first(), std::nullopt);
    QVERIFY(hung.isEmpty());
    QVERIFY(f.detector->isInFlight(QStringLiteral("/hung/c")));
}

void tst_StaleDetector::answersOnContextThreadFromSmallThread()
{
    Fixture f;
    f.volume->hang = false;
    HealthAnswers answers;
    QList<Qt::HANDLE> threads;
    f.detector->check(QStringLiteral("/ok/f"), 3600, &f.context, recordHealthInto(answers, &threads));
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, Patience::ms);

    // The answer runs on the context's thread, here the test thread. The call ran on another
    // thread whose stack is at most 64 KiB.
    QCOMPARE(threads.first(), QThread::currentThreadId());
    QVERIFY(f.volume->callThread.load() != QThread::currentThreadId());
    QVERIFY(f.volume->callStackSize.load() > 0);
    QVERIFY(f.volume->callStackSize.load() <= 65536);
}

void tst_StaleDetector::contextGoneFirstGetsNoAnswer()
{
    Fixture f;
    const QString path = QStringLiteral("/hung/g");
    HealthAnswers orphaned;
    auto *context = new QObject;
    // The context is deleted while its call is still blocked. No answer is delivered, yet the path
    // is freed once the call returns.
    f.detector->check(path, 0.01, context, recordHealthInto(orphaned));
    QVERIFY(f.volume->entered.tryAcquire(1, 5000));
    delete context;

    f.volume->hang = false;
    f.volume->gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(!f.detector->isInFlight(path), Patience::ms);

    HealthAnswers next;
    f.detector->check(path, 3600, &f.context, recordHealthInto(next));
    QTRY_COMPARE_WITH_TIMEOUT(next.size(), 1, Patience::ms);
    QVERIFY(orphaned.isEmpty());
}

void tst_StaleDetector::detectorGoneFirstStillAnswers()
{
    Fixture f;
    HealthAnswers answers;
    f.detector->check(QStringLiteral("/hung/h"), 3600, &f.context, recordHealthInto(answers));
    QVERIFY(f.volume->entered.tryAcquire(1, 5000));
    // Destroying the detector mid-call does not stop the answer: it still reaches the context once
    // the call returns.
    f.detector.reset();

    f.volume->gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, Patience::ms);
    QCOMPARE(answers.first(), std::optional(fakeHealth));
}

QTEST_GUILESS_MAIN(tst_StaleDetector)
#include "tst_StaleDetector.moc"
