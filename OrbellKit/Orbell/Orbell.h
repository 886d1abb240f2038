#pragma once

#include <QColor>
#include <QList>

class QAction;
class QObject;
class Updater;

// The kit's front door. The application starts it once with its brand colours, asks it to
// check for updates, and places its menu command and settings section. The kit calls
// nothing of the application.
namespace Orbell {

// One-shot: keeps the colours (one colour counts twice, none keeps the accent colour),
// makes SIGTERM, SIGINT and SIGHUP quit cleanly, and starts the updater's schedule.
void start(const QList<QColor> &brand);
QList<QColor> brand();
// The process-wide updater, made on first use; it shows its window through WindowHost.
Updater &updater();
// A check the user asked for; returns at once.
void checkForUpdates();

} // namespace Orbell
