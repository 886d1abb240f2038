#pragma once

#include "ManagerPage.h"

#include <ShareSpec.h>

#include <optional>

// The one way the tray, the popover and the Settings window open the manager window: on
// `page` (none: the page it last showed), with the editor for a new line or for `edit`.
namespace ManagerBridge {

void show(std::optional<ManagerPage> page, bool addShare, const std::optional<ShareSpec> &edit);

} // namespace ManagerBridge
