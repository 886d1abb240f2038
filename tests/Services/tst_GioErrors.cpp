/*
 * Table-driven Qt tests of how GLib errors become mount failure codes, and of the failure outcome
 * built from a code. mountCode_data gives each row a domain name, a numeric code, the message
 * text, the URI scheme and the expected code. mountCode rebuilds a GError from those values
 * through a quark, so GioErrors::mountCode sees the domain a GIO call would carry. failure checks
 * that MountOutcome::failed fills in the code, whether a retry is offered and the user-facing
 * text, and that it never reports a mount.
 */
#include "GioErrors.h"

#include <QTest>

#include <cerrno>
#include <cstring>

namespace Code = GioErrors::Code;

// Each slot pair follows QtTest's data-driven scheme: the _data function fills the rows, and the
// plain function runs once per row.
class TestGioErrors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mountCode_data();
    void mountCode();
    void failure_data();
    void failure();
};

void TestGioErrors::mountCode_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("expected");

    // This is the GIO domain's registered name. mountCode turns it back into a quark with
    // g_quark_from_string, which gives the same quark as G_IO_ERROR because the string came from
    // it.
    const QString io = QString::fromLatin1(g_quark_to_string(G_IO_ERROR));
    // These SMB rows all carry G_IO_ERROR_FAILED, so the cause is only in this text. The mapping
    // must read the words after the colon to tell, say, a refused connection from a missing share.
    const QString smbFailed = QStringLiteral("Failed to mount Windows share: %1");

    // What GVfs 1.50 reports, as seen against real servers.
    QTest::addRow("smb refused") << io << int(G_IO_ERROR_FAILED) << smbFailed.arg("Connection refused")
                                 << "smb" << Code::refused;
    QTest::addRow("smb silent server") << io << int(G_IO_ERROR_FAILED) << smbFailed.arg("Connection timed out")
                                       << "smb" << Code::timedOut;
    QTest::addRow("smb no such share") << io << int(G_IO_ERROR_FAILED)
                                       << smbFailed.arg("No such file or directory") << "smb" << Code::notFound;
    // An unresolvable SMB host shows up as "Invalid argument", so under smb that text maps to
    // hostNotFound. The same text under dav maps to invalidArgument, so the scheme decides.
    QTest::addRow("smb unknown host") << io << int(G_IO_ERROR_FAILED) << smbFailed.arg("Invalid argument")
                                      << "smb" << Code::hostNotFound;
    QTest::addRow("smb no route") << io << int(G_IO_ERROR_FAILED) << smbFailed.arg("No route to host") << "smb"
                                  << Code::hostUnreachable;
    QTest::addRow("smb no network") << io << int(G_IO_ERROR_FAILED) << smbFailed.arg("Network is unreachable")
                                    << "smb" << Code::networkUnreachable;
    QTest::addRow("smb access denied") << io << int(G_IO_ERROR_FAILED) << smbFailed.arg("Permission denied")
                                       << "smb" << Code::accessDenied;
    // G_IO_ERROR_FAILED_HANDLED maps to cancelled here, the same as the user cancelling.
    QTest::addRow("smb dialog aborted") << io << int(G_IO_ERROR_FAILED_HANDLED) << "Password dialog cancelled"
                                        << "smb" << Code::cancelled;
    QTest::addRow("dav refused") << io << int(G_IO_ERROR_CONNECTION_REFUSED)
                                 << "Could not connect to 127.0.0.1: Connection refused" << "dav" << Code::refused;
    // For dav, a PERMISSION_DENIED code means the login was refused, not a file permission
    // problem.
    QTest::addRow("dav unauthorized") << io << int(G_IO_ERROR_PERMISSION_DENIED) << "HTTP Error: Unauthorized"
                                      << "dav" << Code::authRefused;
    QTest::addRow("dav not found") << io << int(G_IO_ERROR_NOT_FOUND) << "HTTP Error: Not Found" << "dav"
                                   << Code::notFound;
    QTest::addRow("dav invalid argument text") << io << int(G_IO_ERROR_FAILED) << "Invalid argument" << "dav"
                                               << Code::invalidArgument;
    // Domains other than GIO's are mapped by their own codes: resolver NOT_FOUND becomes
    // hostNotFound, and TLS BAD_CERTIFICATE becomes untrustedCertificate.
    QTest::addRow("dav unknown host") << QString::fromLatin1(g_quark_to_string(G_RESOLVER_ERROR))
                                      << int(G_RESOLVER_ERROR_NOT_FOUND)
                                      << "Error resolving “x.invalid”: Name or service not known" << "dav"
                                      << Code::hostNotFound;
    QTest::addRow("davs untrusted certificate") << QString::fromLatin1(g_quark_to_string(G_TLS_ERROR))
                                                << int(G_TLS_ERROR_BAD_CERTIFICATE) << "Unacceptable TLS certificate"
                                                << "davs" << Code::untrustedCertificate;
    // A TLS client meeting a plain server and a plain client meeting a TLS server both end as
    // ioError, with nothing more specific.
    QTest::addRow("davs to a plain server") << QString::fromLatin1(g_quark_to_string(G_TLS_ERROR))
                                            << int(G_TLS_ERROR_MISC)
                                            << "Error performing TLS handshake: An unexpected TLS packet was received."
                                            << "davs" << Code::ioError;
    QTest::addRow("dav to a TLS server") << io << int(G_IO_ERROR_PARTIAL_INPUT)
                                         << "Connection terminated unexpectedly" << "dav" << Code::ioError;
    // The domain is given only as a string with a raw code of 6, and the row expects ioError.
    QTest::addRow("http library error") << "soup-session-error-quark" << 6 << "Message is already in session queue"
                                        << "dav" << Code::ioError;
    QTest::addRow("nfs no such export") << io << int(G_IO_ERROR_NOT_FOUND) << "Mount point does not exist" << "nfs"
                                        << Code::notFound;

    // GIO's own codes win over whatever the text says.
    QTest::addRow("cancelled") << io << int(G_IO_ERROR_CANCELLED) << "Operation was cancelled" << "smb"
                               << Code::cancelled;
    // The empty messages show these codes are mapped from the code alone. The host unreachable
    // row's "Connection refused" text must lose to its code.
    QTest::addRow("timed out") << io << int(G_IO_ERROR_TIMED_OUT) << "" << "dav" << Code::timedOut;
    QTest::addRow("host not found") << io << int(G_IO_ERROR_HOST_NOT_FOUND) << "" << "dav" << Code::hostNotFound;
    QTest::addRow("host unreachable") << io << int(G_IO_ERROR_HOST_UNREACHABLE) << "Connection refused" << "dav"
                                      << Code::hostUnreachable;
    QTest::addRow("network unreachable") << io << int(G_IO_ERROR_NETWORK_UNREACHABLE) << "" << "dav"
                                         << Code::networkUnreachable;
    QTest::addRow("invalid argument") << io << int(G_IO_ERROR_INVALID_ARGUMENT) << "" << "smb"
                                      << Code::invalidArgument;
    QTest::addRow("permission denied") << io << int(G_IO_ERROR_PERMISSION_DENIED) << "" << "smb"
                                       << Code::authRefused;
    // A FAILED code with no text to read has nothing more specific, so it becomes ioError.
    QTest::addRow("bare failure") << io << int(G_IO_ERROR_FAILED) << "" << "smb" << Code::ioError;
}

void TestGioErrors::mountCode()
{
    QFETCH(QString, domain);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, scheme);
    QFETCH(int, expected);

    // The domain goes through a quark so the GError looks like one GIO raised. g_error_new_literal
    // copies the message, so the temporary UTF-8 buffers may end with the statement.
    GError *error = g_error_new_literal(g_quark_from_string(domain.toUtf8().constData()), code,
                                        message.toUtf8().constData());
    QCOMPARE(GioErrors::mountCode(error, scheme), expected);
    g_error_free(error);
}

void TestGioErrors::failure_data()
{
    // The code column is a plain int, so rows can use GioErrors::Code values directly.
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("retryable");
    QTest::addColumn<QString>("message");

    // retryable is false for certificate, login, missing-share and cancel failures, and true for
    // timeouts, refusals, unknown hosts and unclassified errors.
    QTest::addRow("untrusted certificate") << Code::untrustedCertificate << false
                                           << "The server’s certificate isn’t trusted.";
    QTest::addRow("wrong password") << Code::authRefused << false
                                    << "The server didn’t accept the user name or password.";
    QTest::addRow("deadline") << Code::timedOut << true << "The server took too long to answer.";
    QTest::addRow("refused") << Code::refused << true << "The server refused the connection.";
    QTest::addRow("unknown host") << Code::hostNotFound << true << "The server can’t be reached on this network.";
    QTest::addRow("no such share") << Code::notFound << false << "That share wasn’t found on the server.";
    QTest::addRow("cancelled") << Code::cancelled << false << "The connection was cancelled.";
    // The expected text is the platform's strerror for EIO in the local encoding, followed by
    // "(5).", so the row matches whatever locale the test runs under.
    QTest::addRow("unclassified") << Code::ioError << true
                                  << QStringLiteral("%1 (5).").arg(QString::fromLocal8Bit(strerror(EIO)));
}

void TestGioErrors::failure()
{
    QFETCH(int, code);
    QFETCH(bool, retryable);
    QFETCH(QString, message);

    // failed() gets only the code and must derive the message and the retryable flag from it.
    const MountOutcome outcome = MountOutcome::failed(code);
    QVERIFY(!outcome.isMounted());
    QCOMPARE(outcome.code, code);
    QCOMPARE(outcome.retryable, retryable);
    QCOMPARE(outcome.message, message);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestGioErrors)
#include "tst_GioErrors.moc"
