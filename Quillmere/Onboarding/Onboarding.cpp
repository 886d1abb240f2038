/*
 * Decides whether the welcome guide is due, from two environment variables and the stored welcome
 * flag.
 */
#include "Onboarding.h"

#include "StoreSettings.h"

#include <QtGlobal>

bool Onboarding::shouldShow(const StoreSettings &settings)
{
    if (qEnvironmentVariableIsSet("QUILLMERE_SNAPSHOT_DIR") || qEnvironmentVariableIsSet("QUILLMERE_DEMO_DIR"))
        return false;
    return !settings.didShowWelcome();
}
