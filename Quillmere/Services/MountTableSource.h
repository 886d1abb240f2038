#pragma once

#include "MountedVolume.h"

#include <QList>
#include <QObject>

#include <functional>

// The system's network mounts: the truth for what is mounted.
class MountTableSource
{
public:
    virtual ~MountTableSource() = default;

    // The network volumes, in table order. Never touches a mounted file system, so it
    // cannot hang on a dead server.
    virtual QList<MountedVolume> networkVolumes() = 0;

    // From now on calls `changed` on context's thread whenever a volume is mounted,
    // unmounted or renamed.
    virtual void watch(QObject *context, std::function<void()> changed) = 0;
};
