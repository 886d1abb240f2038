/*
 * Judges a volume from its size answer, keeping under a lock the paths that ever gave sizes.
 */
#include "SizedVolumes.h"

#include "GioErrors.h"
#include "StaleDetector.h"

VolumeHealth SizedVolumes::judge(const QString &path, const std::optional<Sizes> &sizes)
{
    std::lock_guard guard(m_lock);
    if (sizes) {
        m_sized.insert(path);
        return StaleDetector::fromBlockCounts(sizes->total, sizes->available, 1);
    }
    // Missing sizes from a path that gave them before count as a timeout, not as an empty volume.
    if (m_sized.contains(path))
        return VolumeHealth::failed(GioErrors::Code::timedOut);
    return VolumeHealth::healthy(0, 0);
}
