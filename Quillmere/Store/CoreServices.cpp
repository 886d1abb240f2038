/*
 * Supplies the clock and the server probe. The clock gives wall time in UTC and a monotonic
 * millisecond count from std::chrono::steady_clock. Its delayed calls are one-shot Qt timers
 * behind a cancellable handle. The probe passes a plain TCP connect, or a protocol hello request,
 * on to Probe.
 */
#include "CoreServices.h"

#include "Probe.h"

#include <QPointer>
#include <QTimer>

#include <chrono>

namespace {

class QtClockTimer : public ClockTimer
{
public:
    explicit QtClockTimer(QTimer *timer)
        : m_timer(timer)
    {
    }

    void cancel() override
    {
        // The QPointer is null once the timer has deleted itself after firing, or died with its
        // context object; cancel then does nothing.
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
        }
    }

private:
    QPointer<QTimer> m_timer;
};

} // namespace

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

qint64 SystemClock::steadyMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::shared_ptr<ClockTimer> SystemClock::after(double seconds, QObject *context, std::function<void()> fire)
{
    auto *timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // The timer deletes itself when it fires and is parented to `context`. The call runs in
    // `context`'s thread and never fires after `context` is destroyed.
    QObject::connect(timer, &QTimer::timeout, context, [timer, fire = std::move(fire)] {
        timer->deleteLater();
        fire();
    });
    // Seconds are rounded to milliseconds and negatives become 0; 2.4 s, for example, starts a
    // 2400 ms timer.
    timer->start(std::max(0, qRound(seconds * 1000.0)));
    return std::make_shared<QtClockTimer>(timer);
}

void TcpServerProbe::tcp(const QString &host, int port, double timeout, QObject *context, Done done)
{
    Probe::tcp(host, port, timeout, context, std::move(done));
}

void TcpServerProbe::service(const QString &host, int port, ShareProtocol proto, double timeout, QObject *context,
                             Done done)
{
    Probe::request(host, port, Probe::hello(proto), timeout, context, std::move(done));
}
