#include "ManagerPages.h"

#include "LinesPage.h"

// Each page's surface adds its include here, on a line of its own.

namespace ManagerPages {

QString title(ManagerPage page)
{
    switch (page) {
    case ManagerPage::shares:
        return QStringLiteral("Lines");
    case ManagerPage::profiles:
        return QStringLiteral("Routes");
    case ManagerPage::activity:
        return QStringLiteral("Signal Log");
    case ManagerPage::settings:
        return QStringLiteral("Settings");
    }
    return {};
}

QString symbol(ManagerPage page)
{
    switch (page) {
    case ManagerPage::shares:
        return QStringLiteral("line.3.horizontal");
    case ManagerPage::profiles:
        return QStringLiteral("point.topleft.down.to.point.bottomright.curvepath");
    case ManagerPage::activity:
        return QStringLiteral("list.bullet.below.rectangle");
    case ManagerPage::settings:
        return QStringLiteral("gearshape");
    }
    return {};
}

QString anchor(ManagerPage page)
{
    return QStringLiteral("page-") + rawValue(page);
}

// One entry per page; a page that is not built yet returns null.
QWidget *build(ManagerPage page, ShareStore &store, QWidget *parent)
{
    switch (page) {
    case ManagerPage::shares:
        return new LinesPage(store, parent);

    case ManagerPage::profiles:
        return nullptr; // the Routes page

    case ManagerPage::activity:
        return nullptr; // the Signal Log page

    case ManagerPage::settings:
        return nullptr; // the Settings page
    }
    return nullptr;
}

} // namespace ManagerPages
