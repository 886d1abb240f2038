#pragma once

#include "MountTableSource.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

class QSocketNotifier;
typedef struct _GMount GMount;
typedef struct _GVolumeMonitor GVolumeMonitor;

// The session's network volumes: GVfs's mounts (listed by GIO with their FUSE paths; a
// share that GioMounter mounted below a mount's root is listed at its own folder)
// followed by the kernel's network mounts.
class GioMountTableSource : public QObject, public MountTableSource
{
    Q_OBJECT

public:
    explicit GioMountTableSource(QObject *parent = nullptr);
    ~GioMountTableSource() override;

    QList<MountedVolume> networkVolumes() override;
    void watch(QObject *context, std::function<void()> changed) override;

    // The volume of a GIO mount with root URI `rootUri` and local path `localPath`; none
    // for a scheme that is not a network share, or a mount without a local path.
    static std::optional<MountedVolume> volumeFor(const QString &rootUri, const QString &localPath);

private:
    static void mountEvent(GVolumeMonitor *monitor, GMount *mount, void *self);
    static void mountRemoved(GVolumeMonitor *monitor, GMount *mount, void *self);
    void startWatching();
    void notify();

    struct Watcher
    {
        QPointer<QObject> context;
        std::function<void()> changed;
    };

    GVolumeMonitor *m_monitor = nullptr;
    QFile m_mountInfo;
    QSocketNotifier *m_mountInfoNotifier = nullptr;
    QTimer m_debounce;
    QList<Watcher> m_watchers;
};
