#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

class QSslServer;
class QSslSocket;

// A certificate authority made for one test run, and a server certificate for 127.0.0.1
// signed by it. Nothing outside the test trusts it.
struct TestCertificates
{
    QString folder;
    QString caFile;
    QSslCertificate ca;
    QSslCertificate certificate;
    QSslKey key;

    // Runs `openssl` into `folder`; an empty `caFile` on failure.
    static TestCertificates make(const QString &folder);
    // Makes the CA trusted by this process's default TLS configuration.
    void trustInThisProcess() const;
};

// A small HTTPS/1.1 server on 127.0.0.1 with fixed answers per path.
class TestHttpsServer : public QObject
{
    Q_OBJECT

public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        // Announced Content-Length when it differs from the body (the connection is then
        // closed early).
        qint64 announcedLength = -1;
        // Filler bytes sent after the body as the client takes them, never held whole;
        // -1 never ends (no Content-Length is announced then).
        qint64 streamed = 0;
        // When set, the filler comes one byte per this many milliseconds.
        int dripMs = 0;
        // A "Location" header, for redirects.
        QByteArray location;
    };

    struct Request
    {
        QByteArray path;
        QByteArray userAgent;
        QDateTime at;
    };

    explicit TestHttpsServer(const TestCertificates &certificates, QObject *parent = nullptr);
    bool listen();
    quint16 port() const;
    QString url(const QString &path) const;

    void route(const QByteArray &path, const Response &response) { m_routes.insert(path, response); }
    const QList<Request> &requests() const { return m_requests; }
    int count(const QByteArray &path) const;

Q_SIGNALS:
    void requested(const QByteArray &path);

private:
    void serve(QSslSocket *socket);
    void stream(QSslSocket *socket, qint64 filler, int dripMs);

    QSslServer *m_server;
    QHash<QByteArray, Response> m_routes;
    QList<Request> m_requests;
};
