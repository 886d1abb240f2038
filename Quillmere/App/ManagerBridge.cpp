/*
 * Gives show a body that ignores its page, add-share flag and edit.
 */
#include "ManagerBridge.h"

namespace ManagerBridge {

void show(std::optional<ManagerPage>, bool, const std::optional<ShareSpec> &)
{
}

} // namespace ManagerBridge
