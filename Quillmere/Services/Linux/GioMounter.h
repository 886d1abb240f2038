#pragma once

#include "Mounter.h"

#include <QAbstractSocket>

#include <chrono>

// Mounts through GIO on GVfs: the volume appears under the session's GVfs FUSE folder.
// Kernel mounts (a path GIO does not manage) are ejected with umount. Call it from a
// thread whose GLib main context runs (the main thread): GIO answers there.
class GioMounter : public Mounter
{
public:
    // Every mount and eject gives up after `deadline` (GVfs itself would wait up to half
    // an hour on a server that accepts the connection and never answers).
    explicit GioMounter(std::chrono::milliseconds deadline = std::chrono::seconds(60));

    Cancel mount(const ShareSpec &spec, const std::optional<QString> &password, QObject *context,
                 MountDone done) override;
    void unmountPlain(const QString &mountPoint, QObject *context, UnmountDone done) override;
    void unmountForced(const QString &mountPoint, QObject *context, ForcedDone done) override;
    // Reads the process table on a thread of its own.
    void checkInUse(const QString &mountPoint, QObject *context, InUseDone done) override;

    // How a mount answers the server's request for a login. The first request gets the
    // password; a second means the server refused it. Without a password only a line
    // that names no user may log in anonymously, where the server offers it.
    enum class LoginReply { password, anonymous, refuse };
    static LoginReply loginReply(bool havePassword, bool namesUser, bool anonymousOffered, int request);

    // Whether host:port takes a TCP connection: answers once, on context's thread, with
    // none when it does (or when the failure says nothing of the server), else the code
    // of the connection failure. Gives up after `deadline` as a server that took too long.
    using PortChecked = std::function<void(std::optional<int> failure)>;
    static void checkPort(const QString &host, int port, std::chrono::milliseconds deadline, QObject *context,
                          PortChecked done);
    static std::optional<int> connectFailure(QAbstractSocket::SocketError error);

private:
    void unmountWith(const QString &mountPoint, bool force, QObject *context, UnmountDone done);

    std::chrono::milliseconds m_deadline;
};
