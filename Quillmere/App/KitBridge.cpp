#include "KitBridge.h"

namespace KitBridge {

void start(const QList<QColor> &)
{
}

void checkForUpdates()
{
}

QWidget *updateSettingsView(QWidget *)
{
    return nullptr;
}

} // namespace KitBridge
