#include "LinkMachine.h"

#include <cmath>

namespace {

using Phase = LinkMachine::Phase;
using Action = LinkMachine::Action;
using Actions = QList<Action>;

constexpr double reconnectDelayAfterWake = 2.0;

bool retriesWanted(const LinkMachine &m)
{
    return m.keepConnected && !m.userDetached;
}

void schedule(LinkMachine &m, const QDateTime &now, double seconds)
{
    m.nextAttempt = now.addMSecs(std::llround(seconds * 1000.0));
}

// Drop and recovery notices come in pairs, one per outage.
Actions noteDropped(LinkMachine &m)
{
    if (m.dropped)
        return {};
    m.dropped = true;
    return {Action::notifyDropped};
}

Actions noteRecovered(LinkMachine &m)
{
    if (!m.dropped)
        return {};
    m.dropped = false;
    return {Action::notifyRecovered};
}

Actions onMountFailed(LinkMachine &m, bool retryable, const QDateTime &now)
{
    if (m.phase != Phase::mounting)
        return {};
    m.attempt += 1;
    if (retriesWanted(m) && retryable && m.serverIsDown()) {
        // No countdown could end in a retry: the server's return starts the next one.
        m.phase = Phase::serverDown;
        m.nextAttempt.reset();
    } else if (retriesWanted(m) && retryable) {
        m.phase = Phase::waiting;
        schedule(m, now, m.backoff.delay(m.attempt - 1));
    } else {
        m.phase = Phase::failed;
        m.nextAttempt.reset();
    }
    return {};
}

Actions onServerUnreachable(LinkMachine &m, std::optional<bool> previous)
{
    if (previous == false)
        return {};
    if (m.isMounted) {
        m.phase = Phase::serverDown;
        return noteDropped(m);
    }
    if (retriesWanted(m) && (m.phase == Phase::waiting || m.phase == Phase::failed))
        m.phase = Phase::serverDown;
    return {};
}

Actions onServerReachable(LinkMachine &m, std::optional<bool> previous)
{
    // A mounted line is back only once its mount answers a health check: a server that
    // takes connections again may leave its mounts hanging for a while longer, and a
    // recovery told now would be followed by a second drop.
    if (m.isMounted)
        return {};
    if (!retriesWanted(m))
        return {};
    const bool retryAfterOutage = (m.phase == Phase::waiting || m.phase == Phase::failed) && previous == false;
    if (m.phase != Phase::serverDown && !retryAfterOutage)
        return {};
    m.attempt = 0;
    m.phase = Phase::mounting;
    m.nextAttempt.reset();
    return {Action::mount};
}

Actions onServer(LinkMachine &m, bool reachable)
{
    const std::optional<bool> previous = m.serverReachable;
    m.serverReachable = reachable;
    return reachable ? onServerReachable(m, previous) : onServerUnreachable(m, previous);
}

Actions onUserMount(LinkMachine &m)
{
    m.userDetached = false;
    m.attempt = 0;
    m.nextAttempt.reset();
    if (m.isMounted) {
        m.phase = Phase::connected;
        return {};
    }
    if (m.phase == Phase::mounting)
        return {};
    m.phase = Phase::mounting;
    return {Action::mount};
}

Actions onUserUnmount(LinkMachine &m)
{
    m.userDetached = true;
    m.isMounted = false;
    m.dropped = false;
    m.shareLost = false;
    m.attempt = 0;
    m.nextAttempt.reset();
    m.phase = Phase::idle;
    return {};
}

Actions onMounted(LinkMachine &m, bool appeared)
{
    m.isMounted = true;
    m.shareLost = false;
    m.attempt = 0;
    m.nextAttempt.reset();
    if (appeared && m.serverIsDown()) {
        // A volume that shows up while its server is down would otherwise stay idle,
        // and the server's return would never make it connected.
        if (m.phase == Phase::idle)
            m.phase = Phase::serverDown;
        return {};
    }
    // A line that is out is back only once its new mount answers a health check: a share
    // whose requests hang still mounts, and a recovery told now would be followed by a
    // second drop within the same outage.
    if (m.dropped) {
        m.phase = Phase::stale;
        return {};
    }
    m.phase = Phase::connected;
    return {};
}

Actions onMountDisappeared(LinkMachine &m, const QDateTime &now)
{
    if (!m.isMounted)
        return {};
    m.isMounted = false;
    if (!retriesWanted(m)) {
        m.phase = Phase::idle;
        return {};
    }
    const Actions actions = noteDropped(m);
    if (m.serverIsDown()) {
        m.phase = Phase::serverDown;
    } else {
        m.attempt = 0;
        m.phase = Phase::waiting;
        schedule(m, now, m.backoff.delay(-1));
    }
    return actions;
}

Actions onMountStale(LinkMachine &m)
{
    if (!m.isMounted || m.phase == Phase::stale)
        return {};
    m.phase = Phase::stale;
    return noteDropped(m);
}

Actions onMountResponsive(LinkMachine &m)
{
    if (!m.isMounted || (m.phase != Phase::stale && m.phase != Phase::serverDown))
        return {};
    if (m.serverIsDown()) {
        m.phase = Phase::serverDown;
        return {};
    }
    m.phase = Phase::connected;
    return noteRecovered(m);
}

// A server that answers while one of its mounts is dead: the line goes on as after a
// failed mount. While the server does not answer, the mount's errors say nothing of the
// share and the line waits for the server. A refused login is not retried: the password
// would only be refused again.
Actions onMountBroken(LinkMachine &m, bool retryable, const QDateTime &now)
{
    if (!m.isMounted || m.serverIsDown())
        return {};
    m.isMounted = false;
    m.shareLost = retryable;
    m.attempt += 1;
    const Actions actions = noteDropped(m);
    if (retryable && retriesWanted(m)) {
        m.phase = Phase::waiting;
        schedule(m, now, m.backoff.delay(m.attempt - 1));
    } else {
        m.phase = Phase::failed;
        m.nextAttempt.reset();
    }
    return actions;
}

Actions onWakeOrNetworkChange(LinkMachine &m, const QDateTime &now)
{
    m.attempt = 0;
    if (m.isMounted || !retriesWanted(m))
        return {};
    if (m.phase == Phase::serverDown || m.phase == Phase::waiting || m.phase == Phase::failed) {
        m.phase = Phase::waiting;
        schedule(m, now, reconnectDelayAfterWake);
    }
    return {};
}

Actions onTick(LinkMachine &m, const QDateTime &now)
{
    if (m.phase != Phase::waiting || !retriesWanted(m) || !m.nextAttempt)
        return {};
    if (now < *m.nextAttempt)
        return {};
    // A due retry waits for the server to come back rather than failing against it, and
    // says so instead of counting down past zero.
    if (m.serverIsDown()) {
        m.phase = Phase::serverDown;
        m.nextAttempt.reset();
        return {};
    }
    m.phase = Phase::mounting;
    m.nextAttempt.reset();
    return {Action::mount};
}

} // namespace

LinkMachine::LinkMachine(bool keepConnected, Backoff backoff)
    : keepConnected(keepConnected)
    , backoff(backoff)
{
}

QList<LinkMachine::Action> LinkMachine::handle(const Event &event, const QDateTime &now)
{
    switch (event.kind) {
    case Event::Kind::mountFailed: return onMountFailed(*this, event.flag, now);
    case Event::Kind::server: return onServer(*this, event.flag);
    case Event::Kind::userMount: return onUserMount(*this);
    case Event::Kind::userUnmount: return onUserUnmount(*this);
    case Event::Kind::mountSucceeded: return onMounted(*this, false);
    case Event::Kind::mountAppeared: return onMounted(*this, true);
    case Event::Kind::mountDisappeared: return onMountDisappeared(*this, now);
    case Event::Kind::mountStale: return onMountStale(*this);
    case Event::Kind::mountResponsive: return onMountResponsive(*this);
    case Event::Kind::mountBroken: return onMountBroken(*this, event.flag, now);
    case Event::Kind::wake:
    case Event::Kind::networkChanged: return onWakeOrNetworkChange(*this, now);
    case Event::Kind::tick: return onTick(*this, now);
    }
    return {};
}

void LinkMachine::setKeepConnected(bool on)
{
    keepConnected = on;
    if (on || isMounted)
        return;
    if (phase == Phase::serverDown || phase == Phase::waiting) {
        phase = Phase::idle;
        nextAttempt.reset();
        attempt = 0;
        dropped = false;
        shareLost = false;
    }
}

void LinkMachine::arm(const QDateTime &now)
{
    if (isMounted || !keepConnected)
        return;
    userDetached = false;
    phase = Phase::waiting;
    nextAttempt = now;
}

LineContinuity lineContinuity(LinkMachine::Phase phase)
{
    switch (phase) {
    case Phase::idle: return LineContinuity::dotted;
    case Phase::mounting:
    case Phase::waiting: return LineContinuity::dashed;
    case Phase::connected: return LineContinuity::solid;
    case Phase::stale:
    case Phase::serverDown:
    case Phase::failed: return LineContinuity::broken;
    }
    return LineContinuity::dotted;
}
