/*
 * Tests LinkMachine, which tracks one line's phase together with flags for mount, server
 * reachability, retry count, due time, drop notice, eject and share loss. handle(event, now)
 * updates these fields and returns the actions the caller must carry out: mount, notifyDropped or
 * notifyRecovered. Table rows start a machine in a preset state, apply one event at t0, and
 * compare both the action names and the whole machine. The scenario tests chain events to check
 * the backoff sequence and that one outage gives exactly one dropped and one recovered notice.
 * Backoff::delay, arm, setKeepConnected and the phase-to-line-style mapping are also covered.
 */
#include "LinkMachine.h"

#include <QTest>

using Phase = LinkMachine::Phase;
using Event = LinkMachine::Event;
using Action = LinkMachine::Action;

// QTest data columns and QFETCH need these types registered as metatypes.
Q_DECLARE_METATYPE(LinkMachine)
Q_DECLARE_METATYPE(LinkMachine::Event)
Q_DECLARE_METATYPE(LinkMachine::Phase)
Q_DECLARE_METATYPE(LineContinuity)

namespace {

// Every transition row calls handle at t0, so expected due times are written as offsets from it
// with at().
const QDateTime t0(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);

// Converts seconds to whole milliseconds after t0. For example, at(2.5) is t0 + 2500 ms and
// at(-10) is a time 10 s before t0, which is already due.
QDateTime at(double seconds)
{
    return t0.addMSecs(qint64(seconds * 1000));
}

// A machine in a given state, kept connected with base 5 s and cap 300 s unless told.
struct State
{
    Phase phase = Phase::idle;
    bool mounted = false;
    std::optional<bool> server;
    int attempt = 0;
    std::optional<QDateTime> next;
    bool dropped = false;
    bool detached = false;
    bool lost = false;
    // Passed to the constructor rather than assigned, so a machine that is not kept is built the
    // same way LinkMachine itself builds one.
    bool kept = true;
};

// Builds the machine and then overwrites its fields directly, letting a row start in any state
// without replaying events. All machines here share one backoff: a 5 s base with a 300 s cap.
LinkMachine machine(const State &s)
{
    LinkMachine m(s.kept, Backoff{5.0, 300.0});
    m.phase = s.phase;
    m.isMounted = s.mounted;
    m.serverReachable = s.server;
    m.attempt = s.attempt;
    m.nextAttempt = s.next;
    m.dropped = s.dropped;
    m.userDetached = s.detached;
    m.shareLost = s.lost;
    return m;
}

// Used only for failure output. "?" covers a value that matches no case.
const char *phaseName(Phase phase)
{
    switch (phase) {
    case Phase::idle: return "idle";
    case Phase::mounting: return "mounting";
    case Phase::connected: return "connected";
    case Phase::stale: return "stale";
    case Phase::serverDown: return "serverDown";
    case Phase::waiting: return "waiting";
    case Phase::failed: return "failed";
    }
    return "?";
}

// Turns actions into strings so a failed QCOMPARE prints readable names instead of enum numbers.
QStringList names(const QList<Action> &actions)
{
    QStringList result;
    for (Action action : actions) {
        switch (action) {
        case Action::mount: result << QStringLiteral("mount"); break;
        case Action::notifyDropped: result << QStringLiteral("notifyDropped"); break;
        case Action::notifyRecovered: result << QStringLiteral("notifyRecovered"); break;
        }
    }
    return result;
}

// Totals one action over every batch that a chain of handle calls returned.
int count(const QList<QList<Action>> &batches, Action action)
{
    int n = 0;
    for (const auto &batch : batches)
        n += int(batch.count(action));
    return n;
}

} // namespace

// QTest calls this to print a LinkMachine when QCOMPARE fails. The due time is shown as seconds
// from t0, and "unknown" means the server's reachability has not been reported. qstrdup is used
// because QTest frees the returned string with delete[]. The backoff is not printed.
char *toString(const LinkMachine &m)
{
    const auto server = m.serverReachable ? (*m.serverReachable ? "up" : "down") : "unknown";
    const QString next = m.nextAttempt ? QString::number(t0.msecsTo(*m.nextAttempt) / 1000.0) : QStringLiteral("none");
    return qstrdup(QStringLiteral("{%1 mounted=%2 server=%3 attempt=%4 next=%5 dropped=%6 detached=%7 lost=%8 kept=%9}")
                       .arg(QLatin1String(phaseName(m.phase)))
                       .arg(m.isMounted)
                       .arg(QLatin1String(server))
                       .arg(m.attempt)
                       .arg(next)
                       .arg(m.dropped)
                       .arg(m.userDetached)
                       .arg(m.shareLost)
                       .arg(m.keepConnected)
                       .toUtf8()
                       .constData());
}

class tst_LinkMachine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void transitions_data();
    void transitions();
    void backoffDelay_data();
    void backoffDelay();
    void retriesBackOffAndUserMountStartsOver();
    void armedLineMountsAtItsDueTick();
    void oneOutageGivesOneNoticePair();
    void aServerBackBeforeItsMountIsOneOutage();
    void noRecoveryWithoutDrop();
    void volumeAppearingWhileServerDownConnectsWhenItAnswers();
    void volumeMountedElsewhereAfterEjectLeavesWithoutNotice();
    void setKeepConnected_data();
    void setKeepConnected();
    void continuity_data();
    void continuity();
    void continuityRawValues();
};

// Each row gives a start machine, one event, the expected end machine and the expected action
// names.
void tst_LinkMachine::transitions_data()
{
    QTest::addColumn<LinkMachine>("start");
    QTest::addColumn<Event>("event");
    QTest::addColumn<LinkMachine>("end");
    QTest::addColumn<QStringList>("actions");

    const QStringList none;
    const QStringList mount{QStringLiteral("mount")};
    const QStringList dropped{QStringLiteral("notifyDropped")};
    const QStringList recovered{QStringLiteral("notifyRecovered")};

    // mountFailed
    QTest::addRow("failure outside mounting is ignored")
        << machine({.phase = Phase::waiting, .attempt = 3, .next = at(10)}) << Event::mountFailed(true)
        << machine({.phase = Phase::waiting, .attempt = 3, .next = at(10)}) << none;
    // With the server not known to be down, the next try is due after delay(2) = 5 × 2² = 20 s,
    // and attempt goes from 2 to 3.
    QTest::addRow("retryable failure of a kept line waits its backoff")
        << machine({.phase = Phase::mounting, .attempt = 2}) << Event::mountFailed(true)
        << machine({.phase = Phase::waiting, .attempt = 3, .next = at(20)}) << none;
    // A failure that cannot be retried still counts as attempt 1, but no due time is set.
    QTest::addRow("non-retryable failure fails")
        << machine({.phase = Phase::mounting}) << Event::mountFailed(false)
        << machine({.phase = Phase::failed, .attempt = 1}) << none;
    // After an eject, a retryable failure is not retried.
    QTest::addRow("retryable failure after eject fails")
        << machine({.phase = Phase::mounting, .detached = true}) << Event::mountFailed(true)
        << machine({.phase = Phase::failed, .attempt = 1, .detached = true}) << none;
    // The server went down while the attempt ran (or before it): no countdown is shown
    // that no tick would honour; the server's return retries.
    QTest::addRow("retryable failure while the server is down waits for it")
        << machine({.phase = Phase::mounting, .server = false, .attempt = 1}) << Event::mountFailed(true)
        << machine({.phase = Phase::serverDown, .server = false, .attempt = 2}) << none;
    QTest::addRow("non-retryable failure while the server is down fails")
        << machine({.phase = Phase::mounting, .server = false}) << Event::mountFailed(false)
        << machine({.phase = Phase::failed, .server = false, .attempt = 1}) << none;
    // A line that is not kept gives up on a retryable failure too.
    QTest::addRow("retryable failure of a line not kept fails")
        << machine({.phase = Phase::mounting, .kept = false}) << Event::mountFailed(true)
        << machine({.phase = Phase::failed, .attempt = 1, .kept = false}) << none;

    // server(reachable: false)
    QTest::addRow("server still down changes nothing")
        << machine({.phase = Phase::waiting, .server = false, .next = at(5)}) << Event::server(false)
        << machine({.phase = Phase::waiting, .server = false, .next = at(5)}) << none;
    // Losing the server while mounted counts as a drop. dropped is set and one notice is sent.
    QTest::addRow("mounted line drops with its server")
        << machine({.phase = Phase::connected, .mounted = true, .server = true}) << Event::server(false)
        << machine({.phase = Phase::serverDown, .mounted = true, .server = false, .dropped = true}) << dropped;
    // dropped is already set, so the move to serverDown is silent.
    QTest::addRow("stale line already reported gives no second notice")
        << machine({.phase = Phase::stale, .mounted = true, .server = true, .dropped = true}) << Event::server(false)
        << machine({.phase = Phase::serverDown, .mounted = true, .server = false, .dropped = true}) << none;
    // The due time at(5) is kept while the phase shows the server down.
    QTest::addRow("waiting line shows the server down and keeps its due time")
        << machine({.phase = Phase::waiting, .attempt = 1, .next = at(5)}) << Event::server(false)
        << machine({.phase = Phase::serverDown, .server = false, .attempt = 1, .next = at(5)}) << none;
    // A failed line that is kept shows the server down. attempt stays at 1.
    QTest::addRow("failed kept line shows the server down")
        << machine({.phase = Phase::failed, .server = true, .attempt = 1}) << Event::server(false)
        << machine({.phase = Phase::serverDown, .server = false, .attempt = 1}) << none;
    // Only serverReachable changes, because an idle line has nothing to retry.
    QTest::addRow("idle line only notes the server")
        << machine({}) << Event::server(false) << machine({.server = false}) << none;
    QTest::addRow("failed line after eject only notes the server")
        << machine({.phase = Phase::failed, .detached = true}) << Event::server(false)
        << machine({.phase = Phase::failed, .server = false, .detached = true}) << none;

    // server(reachable: true)
    // A mounted line is back only when its mount answers, not when its server does.
    QTest::addRow("stale line waits for its mount when its server returns")
        << machine({.phase = Phase::stale, .mounted = true, .server = false, .dropped = true}) << Event::server(true)
        << machine({.phase = Phase::stale, .mounted = true, .server = true, .dropped = true}) << none;
    QTest::addRow("mounted server-down line waits for its mount when its server returns")
        << machine({.phase = Phase::serverDown, .mounted = true, .server = false, .dropped = true})
        << Event::server(true)
        << machine({.phase = Phase::serverDown, .mounted = true, .server = true, .dropped = true}) << none;
    QTest::addRow("connected line only notes the server")
        << machine({.phase = Phase::connected, .mounted = true}) << Event::server(true)
        << machine({.phase = Phase::connected, .mounted = true, .server = true}) << none;
    // The return ends the wait at once: mount is issued, attempt drops from 4 to 0, and the due
    // time is cleared.
    QTest::addRow("unmounted server-down line mounts when the server returns")
        << machine({.phase = Phase::serverDown, .server = false, .attempt = 4, .next = at(5)}) << Event::server(true)
        << machine({.phase = Phase::mounting, .server = true}) << mount;
    // The known-down server came back, so the mount starts now instead of at at(40), and the count
    // resets.
    QTest::addRow("waiting line mounts after an outage")
        << machine({.phase = Phase::waiting, .server = false, .attempt = 2, .next = at(40)}) << Event::server(true)
        << machine({.phase = Phase::mounting, .server = true}) << mount;
    // An unknown reachability is not a known outage, so a true report is not a return. The due
    // time at(40) stays.
    QTest::addRow("waiting line with an unknown server keeps waiting")
        << machine({.phase = Phase::waiting, .attempt = 2, .next = at(40)}) << Event::server(true)
        << machine({.phase = Phase::waiting, .server = true, .attempt = 2, .next = at(40)}) << none;
    // The server did not change from false to true, so nothing restarts the failed line.
    QTest::addRow("failed line with its server already up stays failed")
        << machine({.phase = Phase::failed, .server = true, .attempt = 1}) << Event::server(true)
        << machine({.phase = Phase::failed, .server = true, .attempt = 1}) << none;
    // Without keepConnected, the server's return only updates the flag.
    QTest::addRow("server-down line not kept does not mount")
        << machine({.phase = Phase::serverDown, .server = false, .kept = false}) << Event::server(true)
        << machine({.phase = Phase::serverDown, .server = true, .kept = false}) << none;

    // userMount
    QTest::addRow("connect while mounted shows connected and keeps the drop")
        << machine({.phase = Phase::stale, .mounted = true, .dropped = true, .detached = true}) << Event::userMount()
        << machine({.phase = Phase::connected, .mounted = true, .dropped = true}) << none;
    // The count goes from 2 to 0, and no second mount is issued while one is already running.
    QTest::addRow("connect while mounting only resets the count")
        << machine({.phase = Phase::mounting, .attempt = 2}) << Event::userMount()
        << machine({.phase = Phase::mounting}) << none;
    // Clears detached and attempt, then starts a mount.
    QTest::addRow("connect after eject and failure mounts")
        << machine({.phase = Phase::failed, .attempt = 3, .detached = true}) << Event::userMount()
        << machine({.phase = Phase::mounting}) << mount;

    // userUnmount
    QTest::addRow("eject clears everything and detaches")
        << machine({.phase = Phase::stale, .mounted = true, .server = true, .dropped = true}) << Event::userUnmount()
        << machine({.server = true, .detached = true}) << none;

    // mountSucceeded and mountAppeared
    // A new mount may hang where the old one did: the outage ends when it answers.
    QTest::addRow("mount success after a drop waits for the mount to answer")
        << machine({.phase = Phase::mounting, .attempt = 2, .dropped = true}) << Event::mountSucceeded()
        << machine({.phase = Phase::stale, .mounted = true, .dropped = true}) << none;
    // A volume that appears clears the due time and the count, just as a mount that succeeds does.
    // Because of the earlier drop it stays stale until the mount answers.
    QTest::addRow("volume appearing after a drop waits for the mount to answer")
        << machine({.phase = Phase::waiting, .server = true, .attempt = 2, .next = at(5), .dropped = true})
        << Event::mountAppeared() << machine({.phase = Phase::stale, .mounted = true, .server = true, .dropped = true})
        << none;
    // With no drop on record, a successful mount connects even while the server is reported down.
    QTest::addRow("mount success connects even with the server down")
        << machine({.phase = Phase::mounting, .server = false}) << Event::mountSucceeded()
        << machine({.phase = Phase::connected, .mounted = true, .server = false}) << none;
    // The volume is mounted, and attempt and the due time are cleared, but the phase stays
    // waiting.
    QTest::addRow("volume appearing while the server is down keeps the phase")
        << machine({.phase = Phase::waiting, .server = false, .attempt = 2, .next = at(5), .dropped = true})
        << Event::mountAppeared()
        << machine({.phase = Phase::waiting, .mounted = true, .server = false, .dropped = true}) << none;
    // An idle line whose volume appears while its server is down shows serverDown.
    QTest::addRow("idle volume appearing while the server is down shows server down")
        << machine({.server = false}) << Event::mountAppeared()
        << machine({.phase = Phase::serverDown, .mounted = true, .server = false}) << none;
    // The volume is adopted as connected, but userDetached stays set.
    QTest::addRow("volume appearing after eject connects and stays detached")
        << machine({.detached = true}) << Event::mountAppeared()
        << machine({.phase = Phase::connected, .mounted = true, .detached = true}) << none;

    // mountDisappeared
    QTest::addRow("disappearing while unmounted is ignored")
        << machine({.phase = Phase::waiting, .next = at(5)}) << Event::mountDisappeared()
        << machine({.phase = Phase::waiting, .next = at(5)}) << none;
    // A line that is not kept, like an ejected one, resets to idle with no notice and no retry.
    QTest::addRow("line not kept goes idle without notice")
        << machine({.phase = Phase::connected, .mounted = true, .kept = false}) << Event::mountDisappeared()
        << machine({.kept = false}) << none;
    QTest::addRow("ejected line goes idle without notice")
        << machine({.phase = Phase::connected, .mounted = true, .detached = true}) << Event::mountDisappeared()
        << machine({.detached = true}) << none;
    // With the server known down, no due time is set: the server's return is what triggers the
    // next mount.
    QTest::addRow("kept line with its server down drops to server down")
        << machine({.phase = Phase::connected, .mounted = true, .server = false}) << Event::mountDisappeared()
        << machine({.phase = Phase::serverDown, .server = false, .dropped = true}) << dropped;
    // Schedules a retry at delay(0) = 5 s with attempt left at 0, and sends a drop notice.
    QTest::addRow("kept line drops and waits the base delay")
        << machine({.phase = Phase::connected, .mounted = true, .server = true}) << Event::mountDisappeared()
        << machine({.phase = Phase::waiting, .server = true, .next = at(5), .dropped = true}) << dropped;
    // dropped is already set, so the retry is scheduled but no second notice is sent.
    QTest::addRow("stale line already reported vanishes without a second notice")
        << machine({.phase = Phase::stale, .mounted = true, .dropped = true}) << Event::mountDisappeared()
        << machine({.phase = Phase::waiting, .next = at(5), .dropped = true}) << none;

    // mountStale
    QTest::addRow("stale report on an unmounted line is ignored")
        << machine({.phase = Phase::waiting}) << Event::mountStale() << machine({.phase = Phase::waiting}) << none;
    // A stale mount is reported as a drop whether or not the line is kept.
    QTest::addRow("connected line goes stale and drops")
        << machine({.phase = Phase::connected, .mounted = true}) << Event::mountStale()
        << machine({.phase = Phase::stale, .mounted = true, .dropped = true}) << dropped;
    QTest::addRow("line not kept drops when stale too")
        << machine({.phase = Phase::connected, .mounted = true, .kept = false}) << Event::mountStale()
        << machine({.phase = Phase::stale, .mounted = true, .dropped = true, .kept = false}) << dropped;
    QTest::addRow("server-down line already reported goes stale silently")
        << machine({.phase = Phase::serverDown, .mounted = true, .server = false, .dropped = true})
        << Event::mountStale()
        << machine({.phase = Phase::stale, .mounted = true, .server = false, .dropped = true}) << none;

    // mountResponsive
    QTest::addRow("responsive line that was not stale is ignored")
        << machine({.phase = Phase::connected, .mounted = true}) << Event::mountResponsive()
        << machine({.phase = Phase::connected, .mounted = true}) << none;
    // The mount answers, but its server is still reported down, so the line shows serverDown and
    // keeps dropped.
    QTest::addRow("responsive stale line with its server down shows server down")
        << machine({.phase = Phase::stale, .mounted = true, .server = false, .dropped = true})
        << Event::mountResponsive()
        << machine({.phase = Phase::serverDown, .mounted = true, .server = false, .dropped = true}) << none;
    // Recovery clears dropped and sends the only notifyRecovered.
    QTest::addRow("responsive stale line recovers")
        << machine({.phase = Phase::stale, .mounted = true, .dropped = true}) << Event::mountResponsive()
        << machine({.phase = Phase::connected, .mounted = true}) << recovered;
    QTest::addRow("responsive server-down line whose server is back recovers")
        << machine({.phase = Phase::serverDown, .mounted = true, .server = true, .dropped = true})
        << Event::mountResponsive() << machine({.phase = Phase::connected, .mounted = true, .server = true})
        << recovered;
    // With no drop on record, there is nothing to recover, so the line connects silently.
    QTest::addRow("responsive server-down line never reported connects silently")
        << machine({.phase = Phase::serverDown, .mounted = true, .server = true}) << Event::mountResponsive()
        << machine({.phase = Phase::connected, .mounted = true, .server = true}) << none;
    QTest::addRow("responsive line whose server is still down keeps waiting")
        << machine({.phase = Phase::serverDown, .mounted = true, .server = false, .dropped = true})
        << Event::mountResponsive()
        << machine({.phase = Phase::serverDown, .mounted = true, .server = false, .dropped = true}) << none;

    // mountBroken: the mount is dead while its server answers
    QTest::addRow("connected line whose login is refused drops and fails without retry")
        << machine({.phase = Phase::connected, .mounted = true, .server = true}) << Event::mountBroken(false)
        << machine({.phase = Phase::failed, .server = true, .attempt = 1, .dropped = true}) << dropped;
    QTest::addRow("server-down line refused once its server is back fails without retry")
        << machine({.phase = Phase::serverDown, .mounted = true, .server = true, .dropped = true})
        << Event::mountBroken(false)
        << machine({.phase = Phase::failed, .server = true, .attempt = 1, .dropped = true}) << none;
    // A lost share is retried. shareLost is set, the retry is due at delay(0) = 5 s, and attempt
    // becomes 1.
    QTest::addRow("connected line whose share is gone drops and retries at the base delay")
        << machine({.phase = Phase::connected, .mounted = true, .server = true}) << Event::mountBroken(true)
        << machine({.phase = Phase::waiting, .server = true, .attempt = 1, .next = at(5), .dropped = true,
                    .lost = true})
        << dropped;
    QTest::addRow("server-down line whose server is back loses its share and retries")
        << machine({.phase = Phase::serverDown, .mounted = true, .server = true, .dropped = true})
        << Event::mountBroken(true)
        << machine({.phase = Phase::waiting, .server = true, .attempt = 1, .next = at(5), .dropped = true,
                    .lost = true})
        << none;
    QTest::addRow("stale line loses its share and retries")
        << machine({.phase = Phase::stale, .mounted = true, .dropped = true}) << Event::mountBroken(true)
        << machine({.phase = Phase::waiting, .attempt = 1, .next = at(5), .dropped = true, .lost = true}) << none;
    // While the server is known down, the mount's error is ignored and the state stays as it was.
    QTest::addRow("a mount's error while its server is down is no answer")
        << machine({.phase = Phase::serverDown, .mounted = true, .server = false, .dropped = true})
        << Event::mountBroken(true)
        << machine({.phase = Phase::serverDown, .mounted = true, .server = false, .dropped = true}) << none;
    // isMounted is already false, so the error belongs to a mount that was already let go and is
    // ignored.
    QTest::addRow("error of a mount already let go is ignored")
        << machine({.phase = Phase::waiting, .server = true, .attempt = 1, .next = at(5), .dropped = true,
                    .lost = true})
        << Event::mountBroken(true)
        << machine({.phase = Phase::waiting, .server = true, .attempt = 1, .next = at(5), .dropped = true,
                    .lost = true})
        << none;
    // shareLost is set even though the line fails instead of retrying.
    QTest::addRow("line not kept fails without retry")
        << machine({.phase = Phase::connected, .mounted = true, .kept = false}) << Event::mountBroken(true)
        << machine({.phase = Phase::failed, .attempt = 1, .dropped = true, .lost = true, .kept = false}) << dropped;
    QTest::addRow("ejected line mounted elsewhere fails without retry")
        << machine({.phase = Phase::connected, .mounted = true, .detached = true}) << Event::mountBroken(true)
        << machine({.phase = Phase::failed, .attempt = 1, .dropped = true, .detached = true, .lost = true})
        << dropped;
    // A new mount clears shareLost and the count of 3. dropped keeps the line stale until the
    // mount answers.
    QTest::addRow("share back: the loss is forgotten, the outage lasts until the mount answers")
        << machine({.phase = Phase::mounting, .server = true, .attempt = 3, .dropped = true, .lost = true})
        << Event::mountSucceeded()
        << machine({.phase = Phase::stale, .mounted = true, .server = true, .dropped = true}) << none;
    QTest::addRow("eject forgets the loss")
        << machine({.phase = Phase::waiting, .attempt = 2, .next = at(20), .dropped = true, .lost = true})
        << Event::userUnmount() << machine({.detached = true}) << none;

    // wake and networkChanged
    QTest::addRow("wake while mounting only resets the count")
        << machine({.phase = Phase::mounting, .attempt = 3}) << Event::wake()
        << machine({.phase = Phase::mounting}) << none;
    // The retry after a wake comes at a fixed 2 s, not at a backoff delay.
    QTest::addRow("wake retries a failed kept line in 2 s")
        << machine({.phase = Phase::failed, .attempt = 3}) << Event::wake()
        << machine({.phase = Phase::waiting, .next = at(2)}) << none;
    // The due time at(80) is replaced by at(2), even though the server is known down.
    QTest::addRow("network change retries a server-down line in 2 s")
        << machine({.phase = Phase::serverDown, .server = false, .attempt = 1, .next = at(80)})
        << Event::networkChanged() << machine({.phase = Phase::waiting, .server = false, .next = at(2)}) << none;
    // The count is cleared, but an ejected line is not scheduled.
    QTest::addRow("network change leaves an ejected line alone")
        << machine({.phase = Phase::failed, .attempt = 2, .detached = true}) << Event::networkChanged()
        << machine({.phase = Phase::failed, .detached = true}) << none;

    // tick
    QTest::addRow("fresh machine ignores ticks") << machine({}) << Event::tick() << machine({}) << none;
    QTest::addRow("tick before the due time waits")
        << machine({.phase = Phase::waiting, .next = at(1)}) << Event::tick()
        << machine({.phase = Phase::waiting, .next = at(1)}) << none;
    // A due time equal to now counts as due. attempt stays at 2, so the next failure waits a
    // longer backoff.
    QTest::addRow("due tick mounts and keeps the count")
        << machine({.phase = Phase::waiting, .attempt = 2, .next = at(0)}) << Event::tick()
        << machine({.phase = Phase::mounting, .attempt = 2}) << mount;
    // A countdown that ends while the server is down turns into waiting for the server,
    // which its return ends with a mount; it never stays at zero.
    QTest::addRow("due tick waits for a server that is down")
        << machine({.phase = Phase::waiting, .server = false, .attempt = 2, .next = at(-10)}) << Event::tick()
        << machine({.phase = Phase::serverDown, .server = false, .attempt = 2}) << none;
    QTest::addRow("tick before the due time waits also while the server is down")
        << machine({.phase = Phase::waiting, .server = false, .next = at(1)}) << Event::tick()
        << machine({.phase = Phase::waiting, .server = false, .next = at(1)}) << none;
    // A line that is not kept ignores its due time. The stale next value stays and no mount is
    // issued.
    QTest::addRow("due tick of a line no longer kept does nothing")
        << machine({.phase = Phase::waiting, .next = at(-10), .kept = false}) << Event::tick()
        << machine({.phase = Phase::waiting, .next = at(-10), .kept = false}) << none;
}

// Works on a copy so the fetched start machine is untouched. The actions are checked before the
// state.
void tst_LinkMachine::transitions()
{
    QFETCH(LinkMachine, start);
    QFETCH(Event, event);
    QFETCH(LinkMachine, end);
    QFETCH(QStringList, actions);

    LinkMachine m = start;
    QCOMPARE(names(m.handle(event, t0)), actions);
    QCOMPARE(m, end);
}

// The rows pin the delay down. Attempt 3 gives 5 × 2³ = 40 s. Attempt 6 would give 320 s and is
// cut to the 300 s cap. With a base of 1, attempt 1000 gives 2²⁰ = 1048576 s. A cap below the base
// wins. A negative attempt counts as attempt 0.
void tst_LinkMachine::backoffDelay_data()
{
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("cap");
    QTest::addColumn<int>("attempt");
    QTest::addColumn<double>("seconds");

    QTest::addRow("negative attempt gives the base") << 5.0 << 300.0 << -3 << 5.0;
    QTest::addRow("first attempt") << 5.0 << 300.0 << 0 << 5.0;
    QTest::addRow("doubles") << 5.0 << 300.0 << 3 << 40.0;
    QTest::addRow("capped") << 5.0 << 300.0 << 6 << 300.0;
    QTest::addRow("huge attempt stays capped") << 5.0 << 300.0 << 100 << 300.0;
    QTest::addRow("exponent stops at 20") << 1.0 << 1e9 << 1000 << 1048576.0;
    QTest::addRow("cap below the base") << 5.0 << 3.0 << 0 << 3.0;
}

void tst_LinkMachine::backoffDelay()
{
    QFETCH(double, base);
    QFETCH(double, cap);
    QFETCH(int, attempt);
    QFETCH(double, seconds);

    QCOMPARE(Backoff({base, cap}).delay(attempt), seconds);
}

// arm makes the line due at t0. After three retryable failures the waits are 5, 10 and 20 s and
// the count is 3. A user mount then restarts the sequence at 5 s. Finally a failure that cannot be
// retried leaves the line failed with nothing due.
void tst_LinkMachine::retriesBackOffAndUserMountStartsOver()
{
    LinkMachine m(true, Backoff{5.0, 300.0});
    m.arm(t0);
    QDateTime now = t0;

    // Each retry is started by the tick that finds it due; the failure schedules the next.
    const auto failAndWait = [&](bool retryable) {
        // Returning -1 when the tick does not issue exactly one mount makes the QCOMPARE below
        // fail with a visible value.
        const QList<Action> started = m.handle(Event::tick(), now);
        if (started != QList<Action>{Action::mount})
            return -1.0;
        m.handle(Event::mountFailed(retryable), now);
        // A failure with no due time gives 0, and now stays where it is.
        const double waited = m.nextAttempt ? now.msecsTo(*m.nextAttempt) / 1000.0 : 0.0;
        if (m.nextAttempt)
            now = *m.nextAttempt;
        return waited;
    };

    QCOMPARE(failAndWait(true), 5.0);
    QCOMPARE(failAndWait(true), 10.0);
    QCOMPARE(failAndWait(true), 20.0);
    QCOMPARE(m.attempt, 3);

    QCOMPARE(names(m.handle(Event::userMount(), now)), QStringList{QStringLiteral("mount")});
    m.handle(Event::mountFailed(true), now);
    // userMount reset the count, so this failure waits delay(0) = 5 s again.
    QCOMPARE(now.msecsTo(*m.nextAttempt), 5000);
    now = *m.nextAttempt;

    // The tick at the due time mounts, and the failure that cannot be retried ends in failed with
    // no next attempt.
    QCOMPARE(failAndWait(false), 0.0);
    QCOMPARE(m.phase, Phase::failed);
    QVERIFY(!m.nextAttempt);
    // A failed line with nothing due ignores a tick even an hour later.
    QVERIFY(m.handle(Event::tick(), now.addSecs(3600)).isEmpty());
}

// arm puts a kept line into waiting, due at the given time. A tick one second early does nothing,
// and the tick at t0 mounts.
void tst_LinkMachine::armedLineMountsAtItsDueTick()
{
    LinkMachine m(true, Backoff{5.0, 300.0});
    m.arm(t0);
    QCOMPARE(m.phase, Phase::waiting);
    QVERIFY(m.handle(Event::tick(), at(-1)).isEmpty());
    QCOMPARE(names(m.handle(Event::tick(), t0)), QStringList{QStringLiteral("mount")});
    QCOMPARE(m.phase, Phase::mounting);

    // Arming a line that is not kept leaves it exactly as constructed.
    LinkMachine notKept(false, Backoff{});
    notKept.arm(t0);
    QCOMPARE(notKept, LinkMachine(false, Backoff{}));

    // Arming also clears an earlier eject, so the line waits to reconnect.
    LinkMachine ejected = machine({.detached = true});
    ejected.arm(t0);
    QVERIFY(!ejected.userDetached);
    QCOMPARE(ejected.phase, Phase::waiting);
}

void tst_LinkMachine::oneOutageGivesOneNoticePair()
{
    // Ten events of one outage, including repeated stale, server-down, responsive and server-up
    // reports, must give exactly one dropped and one recovered notice and end connected with
    // dropped cleared.
    LinkMachine m = machine({.phase = Phase::connected, .mounted = true, .server = true});
    const QList<Event> outage{Event::mountStale(),      Event::mountStale(),     Event::server(false),
                              Event::server(false),     Event::mountStale(),     Event::mountResponsive(),
                              Event::mountResponsive(), Event::server(true),     Event::server(true),
                              Event::mountResponsive()};
    QList<QList<Action>> batches;
    for (const Event &event : outage)
        batches << m.handle(event, t0);

    QCOMPARE(count(batches, Action::notifyDropped), 1);
    QCOMPARE(count(batches, Action::notifyRecovered), 1);
    QCOMPARE(m.phase, Phase::connected);
    QVERIFY(!m.dropped);
}

// The server takes connections again before its mount answers: the checks that still time
// out belong to the same outage, and the line is back once its mount answers.
void tst_LinkMachine::aServerBackBeforeItsMountIsOneOutage()
{
    LinkMachine m = machine({.phase = Phase::connected, .mounted = true, .server = true});
    // Each step names the phase expected after its event. The server's return leaves the line in
    // serverDown or stale, and only mountResponsive brings it back to connected.
    const QList<QPair<Event, Phase>> steps{
        {Event::server(false), Phase::serverDown}, {Event::server(true), Phase::serverDown},
        {Event::mountStale(), Phase::stale},       {Event::mountStale(), Phase::stale},
        {Event::server(true), Phase::stale},       {Event::mountResponsive(), Phase::connected},
    };
    QList<QList<Action>> batches;
    for (const auto &[event, phase] : steps) {
        batches << m.handle(event, t0);
        QCOMPARE(m.phase, phase);
    }
    // The drop notice comes from the first event, the server loss, and the recovery notice from
    // the last, the mount answering.
    QCOMPARE(batches.first(), QList<Action>{Action::notifyDropped});
    QCOMPARE(batches.last(), QList<Action>{Action::notifyRecovered});
    QCOMPARE(count(batches, Action::notifyDropped), 1);
    QCOMPARE(count(batches, Action::notifyRecovered), 1);
}

void tst_LinkMachine::noRecoveryWithoutDrop()
{
    // An eject between drop and recovery: the outage is closed by the user, not by the line.
    LinkMachine m = machine({.phase = Phase::connected, .mounted = true});
    // The stale report sends the drop notice and sets dropped. The eject that follows clears
    // dropped.
    QCOMPARE(names(m.handle(Event::mountStale(), t0)), QStringList{QStringLiteral("notifyDropped")});
    m.handle(Event::userUnmount(), t0);
    m.handle(Event::userMount(), t0);
    // With dropped cleared, the new mount connects without a recovery notice.
    QVERIFY(m.handle(Event::mountSucceeded(), t0).isEmpty());
    QCOMPARE(m.phase, Phase::connected);
}

void tst_LinkMachine::volumeAppearingWhileServerDownConnectsWhenItAnswers()
{
    // The line is not kept, so no retry is ever scheduled. The volume is mounted by something
    // outside the machine.
    LinkMachine m(false, Backoff{});
    QVERIFY(m.handle(Event::server(false), t0).isEmpty());
    // The volume appears while its server is known down, so the line shows serverDown, which is
    // drawn as broken.
    QVERIFY(m.handle(Event::mountAppeared(), t0).isEmpty());
    QCOMPARE(m.phase, Phase::serverDown);
    QCOMPARE(lineContinuity(m.phase), LineContinuity::broken);

    // The server's return alone does not connect the mounted line.
    QVERIFY(m.handle(Event::server(true), t0).isEmpty());
    QCOMPARE(m.phase, Phase::serverDown);
    // The mount answers: the line connects, and silently, since no drop was ever recorded.
    QVERIFY(m.handle(Event::mountResponsive(), t0).isEmpty());
    QCOMPARE(m.phase, Phase::connected);
    QVERIFY(m.isMounted);
}

void tst_LinkMachine::volumeMountedElsewhereAfterEjectLeavesWithoutNotice()
{
    // After an eject, a volume mounted elsewhere is shown as connected but stays detached. Its
    // disappearance gives no notice, and no retry follows even an hour later.
    LinkMachine m = machine({.phase = Phase::connected, .mounted = true});
    m.handle(Event::userUnmount(), t0);
    QVERIFY(m.handle(Event::mountAppeared(), t0).isEmpty());
    QCOMPARE(m.phase, Phase::connected);
    QVERIFY(m.userDetached);

    QVERIFY(m.handle(Event::mountDisappeared(), t0).isEmpty());
    QCOMPARE(m.phase, Phase::idle);
    QVERIFY(m.handle(Event::tick(), at(3600)).isEmpty());
}

// Switching keepConnected off resets an unmounted waiting or serverDown line to idle and clears
// its count, due time and dropped flag, while serverReachable stays. A failed line keeps its phase
// and count. A mounted line keeps its phase and dropped flag. Switching on changes only the flag.
void tst_LinkMachine::setKeepConnected_data()
{
    QTest::addColumn<LinkMachine>("start");
    QTest::addColumn<bool>("on");
    QTest::addColumn<LinkMachine>("end");

    QTest::addRow("waiting line stops waiting")
        << machine({.phase = Phase::waiting, .attempt = 2, .next = at(20), .dropped = true}) << false
        << machine({.kept = false});
    QTest::addRow("server-down line goes idle")
        << machine({.phase = Phase::serverDown, .server = false, .dropped = true}) << false
        << machine({.server = false, .kept = false});
    QTest::addRow("failed line stays failed")
        << machine({.phase = Phase::failed, .attempt = 1}) << false
        << machine({.phase = Phase::failed, .attempt = 1, .kept = false});
    QTest::addRow("mounted server-down line keeps its phase")
        << machine({.phase = Phase::serverDown, .mounted = true, .server = false, .dropped = true}) << false
        << machine({.phase = Phase::serverDown, .mounted = true, .server = false, .dropped = true, .kept = false});
    QTest::addRow("switching on changes only the flag")
        << machine({.phase = Phase::waiting, .next = at(5), .kept = false}) << true
        << machine({.phase = Phase::waiting, .next = at(5)});
}

void tst_LinkMachine::setKeepConnected()
{
    QFETCH(LinkMachine, start);
    QFETCH(bool, on);
    QFETCH(LinkMachine, end);

    LinkMachine m = start;
    m.setKeepConnected(on);
    QCOMPARE(m, end);
}

// Phases map to line styles. Connected is solid, mounting and waiting are dashed, stale,
// serverDown and failed are broken, and idle is dotted.
void tst_LinkMachine::continuity_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<LineContinuity>("continuity");

    QTest::addRow("idle") << Phase::idle << LineContinuity::dotted;
    QTest::addRow("mounting") << Phase::mounting << LineContinuity::dashed;
    QTest::addRow("connected") << Phase::connected << LineContinuity::solid;
    QTest::addRow("stale") << Phase::stale << LineContinuity::broken;
    QTest::addRow("serverDown") << Phase::serverDown << LineContinuity::broken;
    QTest::addRow("waiting") << Phase::waiting << LineContinuity::dashed;
    QTest::addRow("failed") << Phase::failed << LineContinuity::broken;
}

void tst_LinkMachine::continuity()
{
    QFETCH(Phase, phase);
    QFETCH(LineContinuity, continuity);
    QCOMPARE(lineContinuity(phase), continuity);
}

// Each of the four styles survives a round trip through its raw value. Parsing is case-sensitive,
// and an empty string gives nullopt.
void tst_LinkMachine::continuityRawValues()
{
    for (auto continuity : {LineContinuity::solid, LineContinuity::dashed, LineContinuity::broken,
                            LineContinuity::dotted})
        QCOMPARE(LineContinuities::fromRawValue(LineContinuities::rawValue(continuity)), continuity);
    QCOMPARE(LineContinuities::rawValue(LineContinuity::dotted), QStringLiteral("dotted"));
    QCOMPARE(LineContinuities::fromRawValue(QStringLiteral("Solid")), std::nullopt);
    QCOMPARE(LineContinuities::fromRawValue(QString()), std::nullopt);
}

QTEST_GUILESS_MAIN(tst_LinkMachine)
#include "tst_LinkMachine.moc"
