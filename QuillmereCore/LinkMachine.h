#pragma once

#include "Backoff.h"
#include "LineContinuity.h"

#include <QDateTime>
#include <QList>

#include <optional>

// One line's connection state. Pure: time comes in as an argument, effects go out as
// actions that the store performs.
struct LinkMachine
{
    enum class Phase { idle, mounting, connected, stale, serverDown, waiting, failed };

    struct Event
    {
        enum class Kind {
            mountFailed,  // flag: retryable
            server,       // flag: reachable
            userMount,
            userUnmount,
            mountSucceeded,
            mountAppeared,
            mountDisappeared,
            mountStale,
            mountResponsive,
            mountBroken,  // flag: retryable
            wake,
            networkChanged,
            tick,
        };
        Kind kind = Kind::tick;
        bool flag = false;

        static Event mountFailed(bool retryable) { return {Kind::mountFailed, retryable}; }
        static Event server(bool reachable) { return {Kind::server, reachable}; }
        static Event userMount() { return {Kind::userMount, false}; }
        static Event userUnmount() { return {Kind::userUnmount, false}; }
        static Event mountSucceeded() { return {Kind::mountSucceeded, false}; }
        static Event mountAppeared() { return {Kind::mountAppeared, false}; }
        static Event mountDisappeared() { return {Kind::mountDisappeared, false}; }
        static Event mountStale() { return {Kind::mountStale, false}; }
        static Event mountResponsive() { return {Kind::mountResponsive, false}; }
        // The mounted volume is dead while its server answers: its share is gone or closed to
        // this line's user, or it stopped answering at all. Retryable unless a new mount
        // would only present a password the server refused.
        static Event mountBroken(bool retryable) { return {Kind::mountBroken, retryable}; }
        static Event wake() { return {Kind::wake, false}; }
        static Event networkChanged() { return {Kind::networkChanged, false}; }
        static Event tick() { return {Kind::tick, false}; }

        bool operator==(const Event &) const = default;
    };

    enum class Action { mount, notifyDropped, notifyRecovered };

    Phase phase = Phase::idle;
    bool isMounted = false;
    std::optional<bool> serverReachable;
    int attempt = 0;
    std::optional<QDateTime> nextAttempt;
    bool dropped = false;
    bool userDetached = false;
    // The share failed the line while it was mounted. The store retries its remounts
    // whatever they fail with, as the share may come back, until one connects or the
    // user ejects the line.
    bool shareLost = false;
    bool keepConnected = false;
    Backoff backoff;

    LinkMachine() = default;
    LinkMachine(bool keepConnected, Backoff backoff);

    QList<Action> handle(const Event &event, const QDateTime &now);
    void setKeepConnected(bool on);
    void arm(const QDateTime &now);

    // The server counts as down only when it is known to be unreachable.
    bool serverIsDown() const { return serverReachable == false; }

    bool operator==(const LinkMachine &) const = default;
};

LineContinuity lineContinuity(LinkMachine::Phase phase);
