#pragma once

#include "MountedVolume.h"

#include <QTest>

// How a failed comparison shows a mounted volume: every field the tests compare.
inline char *toString(const MountedVolume &volume)
{
    return QTest::toString(QStringLiteral("%1 on “%2” from “%3”, proto %4, host “%5”, user “%6”, share “%7”")
                               .arg(volume.fsType, volume.mountPoint, volume.from,
                                    volume.proto ? volume.proto->rawValue() : QStringLiteral("none"),
                                    volume.host, volume.user, volume.share));
}
