/*
 * Forwards each request to the kit: Orbell starts with the brand colours and runs checks, and the
 * section is a new UpdateSettingsView.
 */
#include "KitBridge.h"

#include "Orbell.h"
#include "UpdateSettingsView.h"

namespace KitBridge {

void start(const QList<QColor> &brand)
{
    Orbell::start(brand);
}

void checkForUpdates()
{
    Orbell::checkForUpdates();
}

QWidget *updateSettingsView(QWidget *parent)
{
    return new UpdateSettingsView(parent);
}

} // namespace KitBridge
