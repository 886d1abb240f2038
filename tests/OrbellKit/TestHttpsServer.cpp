#include "TestHttpsServer.h"
#include "Patience.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

namespace {

// Succeeds only when openssl finishes within Patience::ms, exits normally and returns code 0; a
// process that cannot start or does not finish in time counts as a failure.
bool openssl(const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(Patience::ms) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // An unreadable file yields an empty array, which then builds a null certificate or key
    // instead of failing here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TestCertificates TestCertificates::make(const QString &folder)
{
    TestCertificates made;
    made.folder = folder;
    QDir().mkpath(folder);
    QFile extensions(folder + QStringLiteral("/server.ext"));
    // Failures return early with folder set but caFile still empty, and callers use the empty
    // caFile to detect the failure.
    if (!extensions.open(QIODevice::WriteOnly))
        return made;
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
    extensions.close();
    // The three steps must run in this order: a self-signed CA valid for two days, then a server
    // key with its signing request, then the CA signing that request with the extensions. Each
    // step needs the files written by the one before, so && stops at the first failure.
    const bool ok =
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                 "-days", "2", "-subj", "/CN=Orbell Test CA"}, folder)
        && openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                    "-subj", "/CN=127.0.0.1"}, folder)
        && openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                    "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"}, folder);
    if (!ok)
        return made;
    made.ca = QSslCertificate(readAll(folder + QStringLiteral("/ca.pem")));
    made.certificate = QSslCertificate(readAll(folder + QStringLiteral("/server.pem")));
    made.key = QSslKey(readAll(folder + QStringLiteral("/server.key")), QSsl::Rsa);
    // caFile is set last, so it is non-empty only when every openssl step succeeded.
    made.caFile = folder + QStringLiteral("/ca.pem");
    return made;
}

void TestCertificates::trustInThisProcess() const
{
    // Adds the CA to the current default configuration instead of replacing it, so CAs that were
    // already trusted stay trusted.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(ca);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

TestHttpsServer::TestHttpsServer(const TestCertificates &certificates, QObject *parent)
    : QObject(parent)
    , m_server(new QSslServer(this))
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificates.certificate);
    configuration.setPrivateKey(certificates.key);
    // The server asks clients for no certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server->setSslConfiguration(configuration);
    // One signal may announce several connections, so the loop drains the queue; the cast yields
    // null once the queue is empty, which ends the loop.
    connect(m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (auto *socket = qobject_cast<QSslSocket *>(m_server->nextPendingConnection()))
            serve(socket);
    });
}

bool TestHttpsServer::listen()
{
    // Port 0 lets the system choose a free port; port() and url() report that port afterwards.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpsServer::port() const
{
    return m_server->serverPort();
}

QString TestHttpsServer::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
}

int TestHttpsServer::count(const QByteArray &path) const
{
    return int(std::count_if(m_requests.begin(), m_requests.end(),
                             [&](const Request &request) { return request.path == path; }));
}

void TestHttpsServer::serve(QSslSocket *socket)
{
    // The buffer is shared with the lambda so bytes from several readyRead signals accumulate
    // until the blank line that ends the head arrives.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        // The buffer is cleared so that a later head on the same socket starts fresh; any bytes
        // after the head, such as a request body, are dropped.
        buffer->clear();
        // A request line like "GET /p HTTP/1.1" splits on spaces, so the path is the second word;
        // a line with fewer words gives an empty path.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        Request request{first.value(1), {}, QDateTime::currentDateTime()};
        // Header names are matched case-insensitively, and mid(11) skips the 11 characters of
        // "user-agent:". A later User-Agent line overwrites an earlier one.
        for (const QByteArray &line : lines) {
            if (line.toLower().startsWith("user-agent:"))
                request.userAgent = line.mid(11).trimmed();
        }
        m_requests.append(request);
        // An unrouted path gets status 404 with body "not found", announcedLength -1 and the
        // default streamed 0, so no Content-Length is sent and the connection closes after the
        // body.
        const Response response = m_routes.value(request.path, Response{404, "not found", -1});
        // An explicit announcedLength wins. Otherwise a finite stream announces body plus filler,
        // so a 10-byte body with streamed 100 announces 110, and streamed 0 announces just the
        // body. streamed -1 announces no length at all.
        const qint64 length = response.announcedLength >= 0 ? response.announcedLength
            : response.streamed >= 0                      ? response.body.size() + response.streamed
                                                          : -1;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Answer\r\n";
        if (length >= 0)
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        if (!response.location.isEmpty())
            head += "Location: " + response.location + "\r\n";
        socket->write(head + "Connection: close\r\n\r\n" + response.body);
        // The signal is emitted after the request was appended and the answer written, so
        // listeners already see it in requests().
        Q_EMIT requested(request.path);
        if (response.streamed == 0) {
            // With no filler, the socket closes once the queued answer has been written out, and
            // the disconnected connection then deletes it.
            socket->disconnectFromHost();
            return;
        }
        stream(socket, response.streamed, response.dripMs);
    });
}

void TestHttpsServer::stream(QSslSocket *socket, qint64 filler, int dripMs)
{
    // The counter is shared by the callbacks; with -1 it never reaches 0, so the stream never ends
    // on its own.
    auto remaining = std::make_shared<qint64>(filler);
    if (dripMs > 0) {
        // The timer is parented to the socket so it is destroyed along with it; each tick writes
        // one space, and the tick that finds the count at zero closes the connection.
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket, remaining] {
            if (*remaining == 0) {
                socket->disconnectFromHost();
                return;
            }
            socket->write(" ", 1);
            if (*remaining > 0)
                --*remaining;
        });
        timer->start(dripMs);
        return;
    }
    // Keeps a quarter mebibyte queued, so a fast reader gets it quickly and nothing large
    // piles up here.
    const auto pump = [socket, remaining] {
        static const QByteArray piece(64 * 1024, ' ');
        // Refills the socket in 64 KiB pieces while less than 256 KiB is queued. With 100000 bytes
        // remaining, it writes 65536 and then 34464, and stops at zero.
        while (*remaining != 0 && socket->bytesToWrite() < 256 * 1024) {
            const qint64 size = *remaining < 0 ? piece.size() : std::min<qint64>(piece.size(), *remaining);
            socket->write(piece.constData(), size);
            if (*remaining > 0)
                *remaining -= size;
        }
        // The connection closes only after the last filler byte has left the write queue.
        if (*remaining == 0 && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    };
    // Each batch of encrypted bytes sent shrinks the queue, and this connection then tops it up
    // again; the direct call below primes the first batch.
    connect(socket, &QSslSocket::encryptedBytesWritten, socket, pump);
    pump();
}
