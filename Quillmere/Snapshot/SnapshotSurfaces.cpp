#include "SnapshotSurfaces.h"

// Each surface adds its include here, on a line of its own.
#include "SettingsForm.h"

namespace SnapshotSurfaces {

QWidget *popover(SnapshotContext &context)
{
    Q_UNUSED(context);
    return nullptr; // the tray popup
}

QWidget *settingsTab(SnapshotContext &context, int index)
{
    // Until the Settings window exists: its General tab's form alone, at the window's size.
    if (index != 0)
        return nullptr;
    auto *window = new SettingsForm(&context.store);
    window->setWindowTitle(QStringLiteral("Settings"));
    window->setAutoFillBackground(true);
    window->setFixedSize(520, 560);
    window->show();
    return window;
}

void typeIntoEditor(SnapshotContext &context, const QString &address)
{
    Q_UNUSED(context);
    Q_UNUSED(address);
    // the share editor
}

} // namespace SnapshotSurfaces
