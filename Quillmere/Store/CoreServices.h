#pragma once

#include "Clock.h"
#include "ServerProbe.h"

// The wall clock, the monotonic clock, and delayed calls on Qt timers (which run on the
// monotonic clock).
class SystemClock : public Clock
{
public:
    QDateTime now() const override;
    qint64 steadyMs() const override;
    std::shared_ptr<ClockTimer> after(double seconds, QObject *context, std::function<void()> fire) override;
};

class TcpServerProbe : public ServerProbe
{
public:
    void tcp(const QString &host, int port, double timeout, QObject *context, Done done) override;
    void service(const QString &host, int port, ShareProtocol proto, double timeout, QObject *context,
                 Done done) override;
};
