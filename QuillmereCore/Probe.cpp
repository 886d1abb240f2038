#include "Probe.h"

#include "Once.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

int timeoutMilliseconds(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    return int(std::clamp(std::ceil(seconds * 1000.0), 0.0, double(INT_MAX)));
}

void answer(QObject *context, const Probe::Done &done, std::optional<double> latency)
{
    QMetaObject::invokeMethod(context, [done, latency] { done(latency); }, Qt::QueuedConnection);
}

// Lives as a child of the caller's context, so a context that goes away takes the
// connection attempt with it and nothing is answered.
class ProbeAttempt : public QObject
{
public:
    ProbeAttempt(QObject *context, Probe::Done done)
        : QObject(context)
        , m_done(std::move(done))
    {
        m_socket.setProxy(QNetworkProxy::NoProxy);
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { finish(std::nullopt); });
        connect(&m_socket, &QAbstractSocket::connected, this,
                [this] { finish(double(m_clock.nsecsElapsed()) / 1e6); });
        connect(&m_socket, &QAbstractSocket::errorOccurred, this, [this] { finish(std::nullopt); });
    }

    ~ProbeAttempt() override
    {
        m_socket.disconnect(this);
        m_socket.abort();
    }

    void start(const QString &host, quint16 port, int timeoutMs)
    {
        m_clock.start();
        m_timer.start(timeoutMs);
        m_socket.connectToHost(host, port);
    }

private:
    void finish(std::optional<double> latency)
    {
        m_once.run([&] {
            m_timer.stop();
            // The socket may be inside its own signal here: it is closed when the
            // attempt is deleted, outside that call.
            deleteLater();
            answer(parent(), m_done, latency);
        });
    }

    Probe::Done m_done;
    QTcpSocket m_socket;
    QTimer m_timer;
    QElapsedTimer m_clock;
    Once m_once;
};

} // namespace

namespace Probe {

void tcp(const QString &host, int port, double timeout, QObject *context, Done done)
{
    if (!context)
        return;
    if (context->thread() != QThread::currentThread()) {
        QMetaObject::invokeMethod(
            context, [=] { tcp(host, port, timeout, context, done); }, Qt::QueuedConnection);
        return;
    }
    const int clamped = std::max(std::min(port, 65535), 0);
    if (clamped == 0) {
        answer(context, done, std::nullopt);
        return;
    }
    auto *attempt = new ProbeAttempt(context, std::move(done));
    attempt->start(host, quint16(clamped), timeoutMilliseconds(timeout));
}

} // namespace Probe
