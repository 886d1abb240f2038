#pragma once

#include <QString>

// Whether a program of this user holds something open under a folder: a file, its working
// folder or a mapped file. Read from the process table alone, which never touches the
// folder itself, so it answers for a volume that hangs too. Files that programs open
// through the desktop's file service rather than its FUSE folder do not show here.
namespace OpenFiles {

// Blocks while it reads the process table: call it off the main thread. `processTable`
// is the folder of the process table (`/proc`), replaceable for tests.
bool under(const QString &folder, const QString &processTable = QStringLiteral("/proc"));

} // namespace OpenFiles
