#pragma once

class ShareStore;
class StoreSettings;
class QWidget;

namespace Onboarding {

// Whether the welcome guide is still due: never in the snapshot or demo modes (the mere
// presence of their variables), else until it has been seen once.
bool shouldShow(const StoreSettings &settings);

// Each time `window` comes on screen while the guide is due, raises the store's welcome
// flag 0.4 s later.
void raiseWhenDue(ShareStore &store, QWidget *window);

} // namespace Onboarding
