/*
 * Hands the demo launch straight to DemoMode::run, adding nothing.
 */
#include "DemoBridge.h"

#include "DemoMode.h"

namespace DemoBridge {

void run()
{
    DemoMode::run();
}

} // namespace DemoBridge
