#pragma once

#include <QString>

// Where the running program lives. Quillmere behaves as an installed desktop application
// (tray only, notifications) only when it runs from an installed location, not from the
// folder it was built in.
namespace AppLocation {

// False when the executable lies inside a CMake build tree (a CMakeCache.txt in its
// folder or any folder above it).
bool isInstalled(const QString &executablePath);
// The same for the running program.
bool isInstalled();

} // namespace AppLocation
