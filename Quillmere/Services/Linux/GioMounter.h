#pragma once

#include "Mounter.h"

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

private:
    void unmountWith(const QString &mountPoint, bool force, QObject *context, UnmountDone done);

    std::chrono::milliseconds m_deadline;
};
