/*
 * Starts the kit once, hands the brand colours to BrandStore and owns one lazily made Updater.
 */
#include "Orbell.h"

#include "BrandStore.h"
#include "QuitOnSignals.h"
#include "UpdateView.h"
#include "Updater.h"
#include "WindowHost.h"

#include <QTimer>

namespace Orbell {

namespace {
bool started = false;
}

void start(const QList<QColor> &brand)
{
    if (started)
        return;
    started = true;
    // Two or more colours are kept as given, one is doubled, and an empty list leaves BrandStore's
    // fallback.
    if (brand.size() >= 2)
        BrandStore::setColors(brand);
    else if (brand.size() == 1)
        BrandStore::setColors({brand.first(), brand.first()});
    QuitOnSignals::install();
    updater().start();
}

QList<QColor> brand()
{
    return BrandStore::colors();
}

Updater &updater()
{
    // Built on the first call and never deleted here, so it lives until the process ends.
    static Updater *shared = [] {
        auto *made = new Updater(UpdaterEnvironment::standard());
        QObject::connect(made, &Updater::windowRequested, made, [made] { UpdateView::showWindow(*made); });
        return made;
    }();
    return *shared;
}

void checkForUpdates()
{
    // A zero-delay single shot runs the work on a later event loop pass, so the caller returns at
    // once.
    QTimer::singleShot(0, &updater(), [] {
        // A copy that does not update itself cannot check: its window says why.
        if (updater().updatesItself())
            updater().check(true);
        else
            UpdateView::showWindow(updater());
    });
}

} // namespace Orbell
