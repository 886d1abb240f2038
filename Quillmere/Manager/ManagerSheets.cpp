#include "ManagerSheets.h"

// Each sheet's surface adds its include here, on a line of its own.

namespace ManagerSheets {

QDialog *buildEditor(ShareStore &store, const std::optional<ShareSpec> &original, QWidget *window)
{
    Q_UNUSED(store);
    Q_UNUSED(original);
    Q_UNUSED(window);
    return nullptr; // the share editor
}

QDialog *buildWelcome(ShareStore &store, int startPage, QWidget *window)
{
    Q_UNUSED(store);
    Q_UNUSED(startPage);
    Q_UNUSED(window);
    return nullptr; // the welcome guide
}

} // namespace ManagerSheets
