#pragma once

#include "SizedVolumes.h"
#include "StaleCheck.h"
#include "StaleDetector.h"

#include <memory>

// Asks the volume's own GVfs backend for its sizes, on a thread of its own, raced against
// the timeout. A statvfs on the mount's folder would go through the one FUSE daemon that
// serves every GVfs mount, and a server that hangs there holds up the checks of every
// other server's volumes behind it; each backend answers for its own server only.
class GioStaleCheck : public StaleCheck
{
public:
    GioStaleCheck();

    void check(const QString &path, double timeout, QObject *context, Done done, Done late) override;

    // Blocks until the volume's backend answers: failed, with the error's mount code, when it
    // answers with an error, or with a timeout when it answers without the sizes it gave
    // before.
    static std::optional<VolumeHealth> filesystemInfo(const QString &path, SizedVolumes &sized);

private:
    std::shared_ptr<SizedVolumes> m_sized = std::make_shared<SizedVolumes>();
    StaleDetector m_detector;
};
