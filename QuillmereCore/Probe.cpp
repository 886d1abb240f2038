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
    // With a request, the attempt waits past the connect for the service's first reply:
    // any bytes, or the connection closed by the other end.
    ProbeAttempt(QObject *context, Probe::Done done, QByteArray request = {})
        : QObject(context)
        , m_done(std::move(done))
        , m_request(std::move(request))
    {
        m_socket.setProxy(QNetworkProxy::NoProxy);
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { finish(std::nullopt); });
        connect(&m_socket, &QAbstractSocket::connected, this, [this] {
            if (m_request.isEmpty())
                finish(elapsedMs());
            else
                m_socket.write(m_request);
        });
        connect(&m_socket, &QIODevice::readyRead, this, [this] { finish(elapsedMs()); });
        connect(&m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            const bool replied = !m_request.isEmpty() && error == QAbstractSocket::RemoteHostClosedError;
            finish(replied ? std::optional<double>(elapsedMs()) : std::nullopt);
        });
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
    double elapsedMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }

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
    QByteArray m_request;
    QTcpSocket m_socket;
    QTimer m_timer;
    QElapsedTimer m_clock;
    Once m_once;
};

void start(const QString &host, int port, const QByteArray &request, double timeout, QObject *context,
           Probe::Done done)
{
    if (!context)
        return;
    if (context->thread() != QThread::currentThread()) {
        QMetaObject::invokeMethod(
            context, [=] { start(host, port, request, timeout, context, done); }, Qt::QueuedConnection);
        return;
    }
    const int clamped = std::max(std::min(port, 65535), 0);
    if (clamped == 0) {
        answer(context, done, std::nullopt);
        return;
    }
    auto *attempt = new ProbeAttempt(context, std::move(done), request);
    attempt->start(host, quint16(clamped), timeoutMilliseconds(timeout));
}

QByteArray bigEndian32(quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, sizeof bytes);
}

// An SMB2 NEGOTIATE offering dialect 2.0.2, in its session frame.
QByteArray smbNegotiate()
{
    QByteArray header(64, '\0');
    header.replace(0, 4, "\xfeSMB");
    header[4] = 64; // structure size
    header[14] = 1; // credits asked
    QByteArray body(36, '\0');
    body[0] = 36; // structure size
    body[2] = 1;  // one dialect
    body[4] = 1;  // signing enabled
    const QByteArray dialect("\x02\x02", 2);
    const QByteArray message = header + body + dialect;
    return bigEndian32(quint32(message.size())) + message;
}

// An ONC RPC call of the NFS program's null procedure, in its record frame.
QByteArray rpcNull()
{
    const QByteArray call = bigEndian32(1) // xid
        + bigEndian32(0)                   // call
        + bigEndian32(2)                   // RPC version
        + bigEndian32(100003)              // NFS
        + bigEndian32(3)                   // version 3
        + bigEndian32(0)                   // the null procedure
        + bigEndian32(0) + bigEndian32(0)  // no credentials
        + bigEndian32(0) + bigEndian32(0); // no verifier
    return bigEndian32(0x80000000u | quint32(call.size())) + call;
}

// A DSI GetStatus request.
QByteArray dsiGetStatus()
{
    QByteArray request(16, '\0');
    request[1] = 3; // GetStatus
    request[3] = 1; // request id
    return request;
}

} // namespace

namespace Probe {

void tcp(const QString &host, int port, double timeout, QObject *context, Done done)
{
    start(host, port, {}, timeout, context, std::move(done));
}

void request(const QString &host, int port, const QByteArray &request, double timeout, QObject *context, Done done)
{
    start(host, port, request, timeout, context, std::move(done));
}

QByteArray hello(ShareProtocol proto)
{
    if (proto == ShareProtocol::smb)
        return smbNegotiate();
    if (proto == ShareProtocol::nfs)
        return rpcNull();
    if (proto == ShareProtocol::afp)
        return dsiGetStatus();
    // A TLS server answers a plain request too, with an alert or a plain error page.
    return QByteArrayLiteral("OPTIONS * HTTP/1.0\r\n\r\n");
}

} // namespace Probe
