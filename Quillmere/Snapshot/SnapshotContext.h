#pragma once

#include <Theme.h>

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class ManagerWindow;
class ShareStore;

// What a snapshot run keeps for its whole length; handed to every step and surface.
struct SnapshotContext
{
    ShareStore &store;
    QString folder;
    QString label = QStringLiteral("light"); // the appearance's name in file names
    Appearance appearance = Appearance::light;
    QPointer<ManagerWindow> manager;
    QPointer<QWidget> popover;  // the popup window while its shots are taken
    QPointer<QWidget> settings; // the Settings window of the current tab shot
    QRect savedFrame;           // the manager window's frame during the minimum-size shots
};
