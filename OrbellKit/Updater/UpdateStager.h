#pragma once

#include "UpdateError.h"

#include <QByteArray>
#include <QString>

#include <variant>

// Unpacks a verified archive that lies in the staging folder ROOT into ROOT/VERSION and
// finds the application folder in it; everything else in ROOT is removed first, the
// archive afterwards. Runs off the main thread.
namespace UpdateStager {

// Where the archive lies in the staging folder `root` while it downloads.
inline QString archivePath(const QString &root)
{
    return root + QStringLiteral("/update.zip");
}

// The staged application's path, or the sentence of what went wrong.
using Result = std::variant<QString, UpdateError>;

Result stage(const QString &archivePath, const QString &version, const QString &root);

// Whether `path` (resolved) lies strictly inside `root` (resolved).
bool isInside(const QString &path, const QString &root);

} // namespace UpdateStager
