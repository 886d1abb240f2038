#include "DemoBridge.h"

namespace DemoBridge {

void run()
{
}

} // namespace DemoBridge
