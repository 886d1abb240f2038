#pragma once

#include "Clock.h"

#include <QList>
#include <QPointer>

#include <utility>

// A clock whose delayed calls are only recorded: each runs when the test fires it, so a
// retry or a timeout happens exactly when the test has set up what it should meet.
class ManualClock : public Clock
{
public:
    struct Call
    {
        double seconds = 0;
        QPointer<QObject> context;
        std::function<void()> fire;
    };

    QDateTime now() const override { return QDateTime::fromSecsSinceEpoch(0, Qt::UTC); }
    std::shared_ptr<ClockTimer> after(double seconds, QObject *context, std::function<void()> fire) override
    {
        calls << Call{seconds, context, std::move(fire)};
        return nullptr;
    }
    void fire(int index)
    {
        if (calls.at(index).context)
            calls.at(index).fire();
    }
    // Fires every call recorded so far, once.
    void fireAll()
    {
        for (const Call &call : std::exchange(calls, {})) {
            if (call.context)
                call.fire();
        }
    }

    QList<Call> calls;
};
