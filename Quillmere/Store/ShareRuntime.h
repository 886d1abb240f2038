#pragma once

#include "LinkMachine.h"
#include "MountedVolume.h"
#include "VolumeHealth.h"

#include <QString>

#include <optional>

// The live state of one saved share.
struct ShareRuntime
{
    LinkMachine machine;
    std::optional<MountedVolume> volume; // set only from the mount table
    std::optional<VolumeHealth> health;  // the last healthy answer
    std::optional<QString> lastError;
    bool busy = false; // a mount or an eject is running

    bool operator==(const ShareRuntime &) const = default;
};
