/*
 * Maps mount status codes to outcomes, retry decisions and the sentences users see, and escalates
 * ejects from the ordinary one to the forced one. MountOutcome::failed derives its fields through
 * isRetryable and describe, so those code sets define both. unmount drives unmountPlain,
 * unmountForced and checkInUse, racing the plain eject against a clock deadline where the mode
 * asks for one.
 */
#include "Mounter.h"

#include <QSet>

#include <cstring>
#include <memory>
#include <utility>

namespace {

// Classic error numbers agree across Unix systems only up to 34 (ERANGE); beyond that
// the local strerror would name a different error than the code means.
constexpr int LastSharedErrno = 34;

} // namespace

MountOutcome MountOutcome::mounted(const std::optional<QString> &mountPoint, Login login)
{
    MountOutcome outcome;
    outcome.kind = Kind::mounted;
    outcome.mountPoint = mountPoint;
    outcome.login = login;
    return outcome;
}

MountOutcome MountOutcome::failed(int code)
{
    MountOutcome outcome;
    outcome.kind = Kind::failed;
    outcome.code = code;
    // For example, failed(13) is not retryable and reads as the refused user name or password,
    // while failed(61) is retryable.
    outcome.retryable = Mounter::isRetryable(code);
    outcome.message = Mounter::describe(code);
    return outcome;
}

bool Mounter::isRetryable(int code)
{
    // Codes listed here end retrying: login and share refusals, cancellation, the declined
    // certificate and some others. Any other code may be retried, serviceHeld included.
    static const QSet<int> final{80, 13, 1, 2, 89, 22, -128, -5045, -6003, -6600, -6602, untrustedCertificate};
    return !final.contains(code);
}

bool Mounter::isShareRefusal(int code)
{
    static const QSet<int> refusals{1, 2, 13, 80, -6003};
    return refusals.contains(code);
}

bool Mounter::isLoginRefusal(int code)
{
    return code == 1 || code == 13 || code == 80;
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
    case serviceHeld:
        return QStringLiteral("The server answers, but this computer’s file service is still held by an earlier "
                              "connection to it.");
    default:
        break;
    }
    // Only codes 1 to 34 use the local strerror text; for example, 5 reads as that text followed
    // by "(5).". Every other code gets the generic sentence.
    if (code > 0 && code <= LastSharedErrno)
        return QStringLiteral("%1 (%2).").arg(QString::fromLocal8Bit(std::strerror(code))).arg(code);
    return QStringLiteral("Mount failed (error %1).").arg(code);
}

QString Mounter::forcedEjectRefused()
{
    return QStringLiteral("The volume didn’t eject, even when forced.");
}

QString Mounter::volumeInUse()
{
    return QStringLiteral("Files on the volume are open in other programs.");
}

void Mounter::unmount(const QString &mountPoint, Eject how, Clock &clock, QObject *context, UnmountDone done)
{
    if (how == Eject::unlessInUse) {
        // A volume in use stays mounted; otherwise this repeats as a strong eject. clock is held
        // by reference, so it must outlive the check.
        checkInUse(mountPoint, context, [this, mountPoint, &clock, context, done](bool inUse) {
            if (inUse)
                done(volumeInUse());
            else
                unmount(mountPoint, Eject::strong, clock, context, done);
        });
        return;
    }
    if (how == Eject::forced) {
        unmountForced(mountPoint, context, [done](bool unmounted) {
            done(unmounted ? std::nullopt : std::optional<QString>(forcedEjectRefused()));
        });
        return;
    }
    // The first of the plain eject's answer and its deadline decides.
    auto decided = std::make_shared<bool>(false);
    std::shared_ptr<ClockTimer> deadline;
    const auto force = [this, mountPoint, context, done](const std::optional<QString> &plainError) {
        unmountForced(mountPoint, context, [plainError, done](bool unmounted) {
            done(unmounted ? std::nullopt : plainError);
        });
    };
    if (how == Eject::strong) {
        // Only strong ejects, including those reached from unlessInUse, get a deadline; a plain
        // eject waits for its answer.
        deadline = clock.after(strongPlainDeadline, context, [decided, force] {
            if (std::exchange(*decided, true))
                return;
            // A hung plain eject has no error of its own, so the timed-out sentence stands if
            // forcing also fails.
            force(MountOutcome::failed(60).message);
        });
    }
    unmountPlain(mountPoint, context, [how, decided, deadline, force, done](const std::optional<QString> &error) {
        if (std::exchange(*decided, true))
            return;
        if (deadline)
            deadline->cancel();
        // A successful plain eject always ends here; a failed one is forced only when strong, and
        // the plain error is reported if forcing fails.
        if (!error || how == Eject::plain)
            done(error);
        else
            force(error);
    });
}
