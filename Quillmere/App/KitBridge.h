#pragma once

#include <QColor>
#include <QList>

class QWidget;

// What the application asks of the maker's kit: its start with the brand colours, a
// user's update check and the update settings section. Until the kit is linked in, the
// start and the check do nothing and there is no section.
namespace KitBridge {

void start(const QList<QColor> &brand);
void checkForUpdates();
// The kit's update settings section, or nullptr.
QWidget *updateSettingsView(QWidget *parent);

} // namespace KitBridge
