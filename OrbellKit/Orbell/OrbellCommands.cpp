/*
 * Builds the update-check menu action, owned by `parent`; triggering it calls
 * Orbell::checkForUpdates().
 */
#include "OrbellCommands.h"

#include "Orbell.h"

#include <QAction>

namespace OrbellCommands {

QAction *checkForUpdatesAction(QObject *parent)
{
    auto *action = new QAction(QStringLiteral("Check for Updates…"), parent);
    action->setObjectName(QStringLiteral("checkForUpdates"));
    action->setMenuRole(QAction::ApplicationSpecificRole);
    QObject::connect(action, &QAction::triggered, action, [] { Orbell::checkForUpdates(); });
    return action;
}

} // namespace OrbellCommands
