#pragma once

#include "UpdateError.h"

#include <QByteArray>
#include <QString>

#include <variant>

// Unpacks a verified archive, an open file with no name, into the staging folder
// ROOT/VERSION and finds the application folder in it; everything else in ROOT is removed
// first. Runs off the main thread.
namespace UpdateStager {

// The staged application's path, or the sentence of what went wrong.
using Result = std::variant<QString, UpdateError>;

Result stage(int archive, const QString &version, const QString &root);

// A file of its own for one download, created in `root` and never given a name that
// anything else could open or replace; -1 when it cannot be made.
int createArchive(const QString &root);

// Whether `path` (resolved) lies strictly inside `root` (resolved).
bool isInside(const QString &path, const QString &root);

} // namespace UpdateStager
