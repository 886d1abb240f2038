#include "ManagerSheets.h"

// Each sheet's surface adds its include here, on a line of its own.
#include <Onboarding.h>
#include <OnboardingView.h>
#include <ShareEditor.h>
#include <ShareStore.h>

namespace ManagerSheets {

QDialog *buildEditor(ShareStore &store, const std::optional<ShareSpec> &original, QWidget *window)
{
    return new ShareEditor(store, original, window);
}

QDialog *buildWelcome(ShareStore &store, int startPage, QWidget *window)
{
    return new OnboardingView(store, startPage, window);
}

bool welcomeDue(ShareStore &store)
{
    return Onboarding::shouldShow(store.settings());
}

} // namespace ManagerSheets
