#pragma once

#include "Clock.h"
#include "ShareSpec.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The result of one mount attempt. Codes use one vocabulary whatever the platform
// reports underneath: positive values are classic error numbers (13 access denied,
// 60 timed out, 61 refused, 64 host not found, 65 host unreachable, 80 authentication
// refused, 89 cancelled), negative ones are the service's own status values.
struct MountOutcome
{
    enum class Kind { mounted, failed };
    // mounted: how the share was logged in to.
    enum class Login {
        password, // the platform asked for the password and the one given logged in
        platform, // the platform logged in without asking: with a password it keeps itself
                  // (the desktop keyring's), or with none
        existing, // the share was mounted already: nothing logged in
    };

    Kind kind = Kind::failed;
    std::optional<QString> mountPoint; // mounted: the first mount point reported, if any
    Login login = Login::platform;     // mounted
    int code = 0;                      // failed
    bool retryable = false;            // failed
    QString message;                   // failed: the sentence the user sees

    static MountOutcome mounted(const std::optional<QString> &mountPoint, Login login = Login::platform);
    // retryable and message follow from the code.
    static MountOutcome failed(int code);

    bool isMounted() const { return kind == Kind::mounted; }
    bool operator==(const MountOutcome &) const = default;
};

// The only door to mounting and ejecting. Never prompts, never logs, never shows any
// desktop dialog: the store chooses the password and reports the result.
class Mounter
{
public:
    using MountDone = std::function<void(const MountOutcome &outcome)>;
    // The failure's sentence, or none when the volume was ejected.
    using UnmountDone = std::function<void(const std::optional<QString> &error)>;
    using ForcedDone = std::function<void(bool unmounted)>;
    using InUseDone = std::function<void(bool inUse)>;
    // Gives up a mount in flight: a password question still to come is declined, and the
    // platform is left to finish what it already began. `done` is still called once, with
    // whatever came of it, so that the caller can undo a mount that completed anyway.
    using Cancel = std::function<void()>;

    // How hard an eject tries.
    enum class Eject {
        plain,  // the ordinary eject only
        strong, // the ordinary eject; forced when it fails or has not finished in strongPlainDeadline
        forced, // forced at once: the volume is known not to answer
        // None while a program holds a file open on the volume; otherwise the ordinary eject,
        // forced when it has not finished in strongPlainDeadline. The desktop's file service
        // ejects a volume with files open as readily as one without, cutting them off.
        unlessInUse,
    };
    static constexpr double strongPlainDeadline = 10.0;

    virtual ~Mounter() = default;

    // Mounts spec.url() with spec.user (when the protocol takes a user and it is not
    // empty) and the password as given (none: no password; empty: an empty one). A share
    // that is already mounted counts as mounted. Answers once, on context's thread; a
    // mount never waits forever on a dead server.
    virtual Cancel mount(const ShareSpec &spec, const std::optional<QString> &password, QObject *context,
                         MountDone done) = 0;

    // An ordinary eject of the volume at mountPoint, without any dialog.
    virtual void unmountPlain(const QString &mountPoint, QObject *context, UnmountDone done) = 0;
    // Ejects even while files are open.
    virtual void unmountForced(const QString &mountPoint, QObject *context, ForcedDone done) = 0;
    // Whether a program of this user holds a file or folder open on the volume at
    // mountPoint, without touching the volume. Answers once, on context's thread.
    virtual void checkInUse(const QString &mountPoint, QObject *context, InUseDone done) = 0;

    // A strong eject forces only after the plain one failed or hung; when the forced eject
    // fails too, the plain eject's error stands. Answers once, on context's thread.
    void unmount(const QString &mountPoint, Eject how, Clock &clock, QObject *context, UnmountDone done);

    // The error of a forced eject that did not go through.
    static QString forcedEjectRefused();
    // Why an eject that leaves open files alone did not go through.
    static QString volumeInUse();

    // Our own status: the server's TLS certificate could not be verified and was declined.
    static constexpr int untrustedCertificate = -7001;
    // Our own status: the mount did not finish in time while the server's service answered,
    // so the desktop's file service is what holds it up.
    static constexpr int serviceHeld = -7002;

    static bool isRetryable(int code);
    // Whether a failure says that the share itself is gone or closed to this user, which
    // a server that answers can say of a mount it serves; every other failure is one of
    // reaching the server, or of the request.
    static bool isShareRefusal(int code);
    // Whether a failure says that the server refused the user name or password.
    static bool isLoginRefusal(int code);
    static QString describe(int code);
};
