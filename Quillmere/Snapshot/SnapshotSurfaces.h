#pragma once

#include "SnapshotContext.h"

#include <QString>

class QWidget;

// How each surface renders itself for a snapshot. Every function returns the widget whose
// client area becomes the PNG (a top-level window, on screen), or null while the surface
// does not exist yet: that file is then skipped. Each surface fills in its own function in
// SnapshotSurfaces.cpp and adds its library to Snapshot/CMakeLists.txt.
namespace SnapshotSurfaces {

// A borderless window showing the tray popup at its fitting size, at (40, 80), not
// activated, in `context.appearance`. The run closes and deletes it after its shots.
QWidget *popover(SnapshotContext &context);

// The Settings window opened on tab `index` (0 "general", 1 "about"), shown and raised.
// The run closes and deletes it after the shot.
QWidget *settingsTab(SnapshotContext &context, int index);

// Types `address` into the open share editor as a user would (the editor's own demo
// typing); does nothing while no editor is open.
void typeIntoEditor(SnapshotContext &context, const QString &address);

} // namespace SnapshotSurfaces
