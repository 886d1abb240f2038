#pragma once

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

    Kind kind = Kind::failed;
    std::optional<QString> mountPoint; // mounted: the first mount point reported, if any
    int code = 0;                      // failed
    bool retryable = false;            // failed
    QString message;                   // failed: the sentence the user sees

    static MountOutcome mounted(const std::optional<QString> &mountPoint);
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

    virtual ~Mounter() = default;

    // Mounts spec.url() with spec.user (when the protocol takes a user and it is not
    // empty) and the password as given (none: no password; empty: an empty one). A share
    // that is already mounted counts as mounted. Answers once, on context's thread; a
    // mount never waits forever on a dead server.
    virtual void mount(const ShareSpec &spec, const std::optional<QString> &password, QObject *context,
                       MountDone done) = 0;

    // An ordinary eject of the volume at mountPoint, without any dialog.
    virtual void unmountPlain(const QString &mountPoint, QObject *context, UnmountDone done) = 0;
    // Ejects even while files are open.
    virtual void unmountForced(const QString &mountPoint, QObject *context, ForcedDone done) = 0;

    // The plain eject first; only when it fails and `force` is set, the forced one. When
    // the forced eject fails too, the plain eject's error stands.
    void unmount(const QString &mountPoint, bool force, QObject *context, UnmountDone done);

    // Our own status: the server's TLS certificate could not be verified and was declined.
    static constexpr int untrustedCertificate = -7001;

    static bool isRetryable(int code);
    static QString describe(int code);
};
