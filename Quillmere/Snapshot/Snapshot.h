#pragma once

#include "SnapshotStep.h"

#include <QList>
#include <QString>

#include <functional>

class ShareStore;

// Snapshot mode: with QUILLMERE_SNAPSHOT_DIR set, the launch loads the store's demo data
// and renders the application's own windows (their client areas, QWidget::grab) into PNG
// files in that folder, light and dark, then quits (stays running when
// QUILLMERE_SNAPSHOT_STAY is set, to any value). The shots and their order are in
// SnapshotShots.cpp; how each surface renders its own shot is in SnapshotSurfaces.cpp.
// Nothing is written anywhere but the folder: the store is in demo mode and the manager
// window keeps no frame.
namespace Snapshot {

// True when QUILLMERE_SNAPSHOT_DIR is set (an empty value included).
bool requested();

// The output folder: the variable's value as a path; an empty value means the current
// folder.
QString folder();

// Launch step 4: loads the demo data into `store`, starts the run and returns at once; the
// run goes on in the event loop and ends the application when done.
void run(ShareStore &store);

// Plays `steps` in order on the event loop, writing their files into `folder`; `finished`
// runs after the last step's waits.
void play(ShareStore &store, const QString &folder, QList<SnapshotStep> steps, std::function<void()> finished);

} // namespace Snapshot
