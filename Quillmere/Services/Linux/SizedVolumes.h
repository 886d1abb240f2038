#pragma once

#include "VolumeHealth.h"

#include <QSet>
#include <QString>

#include <mutex>
#include <optional>

// What a file service's answer about a volume's sizes says of the volume. A service that
// cannot reach the share still answers, without the sizes: for a volume whose service gave
// them before, that is no answer of the volume, but its request timing out. A service
// that never knows them (WebDAV often) answers for a volume that answers, size 0. Called
// from the checks' threads.
class SizedVolumes
{
public:
    // The sizes in bytes, or none when the answer came without them.
    struct Sizes
    {
        quint64 total = 0;
        quint64 available = 0;
    };

    VolumeHealth judge(const QString &path, const std::optional<Sizes> &sizes);

private:
    std::mutex m_lock;
    QSet<QString> m_sized;
};
