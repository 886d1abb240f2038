#pragma once

#include "UpdateError.h"

#include <QByteArray>
#include <QString>

#include <variant>

// Brings a verified archive onto the disk: a fresh staging folder, the archive unpacked
// into ROOT/VERSION and the application folder found in it. Runs off the main thread.
namespace UpdateStager {

// The staged application's path, or the sentence of what went wrong.
using Result = std::variant<QString, UpdateError>;

Result stage(const QByteArray &zip, const QString &version, const QString &root);

// Whether `path` (resolved) lies strictly inside `root` (resolved).
bool isInside(const QString &path, const QString &root);

} // namespace UpdateStager
