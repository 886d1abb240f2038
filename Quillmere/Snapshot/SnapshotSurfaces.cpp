#include "SnapshotSurfaces.h"

// Each surface adds its include here, on a line of its own.
#include <ShareEditor.h>

namespace SnapshotSurfaces {

QWidget *popover(SnapshotContext &context)
{
    Q_UNUSED(context);
    return nullptr; // the tray popup
}

QWidget *settingsTab(SnapshotContext &context, int index)
{
    Q_UNUSED(context);
    Q_UNUSED(index);
    return nullptr; // the Settings window
}

void typeIntoEditor(SnapshotContext &context, const QString &address)
{
    Q_UNUSED(context);
    if (ShareEditor::demoTyping)
        ShareEditor::demoTyping(address);
}

} // namespace SnapshotSurfaces
