#pragma once

#include "SnapshotContext.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// One shot of a snapshot run: set the state, wait for the views to settle, save the
// widget's client area as <file>.png, then undo what only this shot needed.
struct SnapshotStep
{
    QString file; // without ".png"; empty for a step that only changes state
    int waitMs = 0;
    // Sets the state and returns the widget to capture; null writes no file, and the waits
    // are kept all the same.
    std::function<QWidget *(SnapshotContext &)> prepare;
    // Runs after the capture (also after a skipped one).
    std::function<void(SnapshotContext &)> after;
    int afterWaitMs = 0;
};

namespace Snapshot {

// Every step of a run, in order: 44 files in all.
QList<SnapshotStep> sequence();

// The files sequence() writes, in order.
QStringList fileNames();

} // namespace Snapshot
