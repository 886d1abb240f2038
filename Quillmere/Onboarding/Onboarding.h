#pragma once

class StoreSettings;

namespace Onboarding {

// Whether the welcome guide is still due: never in the snapshot or demo modes (the mere
// presence of their variables), else until it has been seen once.
bool shouldShow(const StoreSettings &settings);

} // namespace Onboarding
