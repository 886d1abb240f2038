#pragma once

class QAction;
class QObject;

// The kit's menu command, for the application to place in its menus (right below
// "About" where it has one).
namespace OrbellCommands {

// "Check for Updates…", without a shortcut; runs `Orbell::checkForUpdates()`.
QAction *checkForUpdatesAction(QObject *parent);

} // namespace OrbellCommands
