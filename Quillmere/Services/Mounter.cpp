#include "Mounter.h"

#include <QSet>

#include <cstring>

namespace {

// Classic error numbers agree across Unix systems only up to 34 (ERANGE); beyond that
// the local strerror would name a different error than the code means.
constexpr int LastSharedErrno = 34;

} // namespace

MountOutcome MountOutcome::mounted(const std::optional<QString> &mountPoint)
{
    MountOutcome outcome;
    outcome.kind = Kind::mounted;
    outcome.mountPoint = mountPoint;
    return outcome;
}

MountOutcome MountOutcome::failed(int code)
{
    MountOutcome outcome;
    outcome.kind = Kind::failed;
    outcome.code = code;
    outcome.retryable = Mounter::isRetryable(code);
    outcome.message = Mounter::describe(code);
    return outcome;
}

bool Mounter::isRetryable(int code)
{
    static const QSet<int> final{80, 13, 1, 2, 89, 22, -128, -5045, -6003, -6600, -6602, untrustedCertificate};
    return !final.contains(code);
}

QString Mounter::describe(int code)
{
    switch (code) {
    case 1:
    case 13:
    case 80:
        return QStringLiteral("The server didn’t accept the user name or password.");
    case 2:
    case -6003:
        return QStringLiteral("That share wasn’t found on the server.");
    case 51:
    case 64:
    case 65:
        return QStringLiteral("The server can’t be reached on this network.");
    case 60:
        return QStringLiteral("The server took too long to answer.");
    case 61:
        return QStringLiteral("The server refused the connection.");
    case 89:
    case -128:
        return QStringLiteral("The connection was cancelled.");
    case untrustedCertificate:
        return QStringLiteral("The server’s certificate isn’t trusted.");
    default:
        break;
    }
    if (code > 0 && code <= LastSharedErrno)
        return QStringLiteral("%1 (%2).").arg(QString::fromLocal8Bit(std::strerror(code))).arg(code);
    return QStringLiteral("Mount failed (error %1).").arg(code);
}

void Mounter::unmount(const QString &mountPoint, bool force, QObject *context, UnmountDone done)
{
    unmountPlain(mountPoint, context, [this, mountPoint, force, context, done](const std::optional<QString> &error) {
        if (!error || !force) {
            done(error);
            return;
        }
        unmountForced(mountPoint, context, [error, done](bool unmounted) {
            done(unmounted ? std::nullopt : error);
        });
    });
}
