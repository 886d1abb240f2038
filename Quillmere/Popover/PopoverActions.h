#pragma once

#include "ManagerPage.h"

#include <ShareSpec.h>

#include <functional>
#include <optional>

// What the popover's controls ask of the rest of the application besides the store.
struct PopoverActions
{
    // The manager window: on a page (none: the page it last showed), with the editor for a
    // new line or for a saved one.
    std::function<void(std::optional<ManagerPage> page, bool addShare, const std::optional<ShareSpec> &edit)>
        showManager;
    std::function<void()> checkForUpdates;
    std::function<void()> quit;
};
