#pragma once

#include "OwnedTree.h"
#include "UpdateError.h"
#include "UpdateManifest.h"

#include <QByteArray>
#include <QString>

#include <variant>

// Unpacks a verified archive, an open file with no name, into FOLDER/VERSION, where FOLDER
// is one download's own fresh staging folder, and finds the application folder in it. Runs
// off the main thread.
namespace UpdateStager {

// The staged application: where it is, and what the archive put there.
struct Staged
{
    QString path;
    UpdateManifest manifest;
};

// The staged application, or the sentence of what went wrong.
using Result = std::variant<Staged, UpdateError>;

// The most names an archive's entry may have: below the folder that a removal starts from
// (FOLDER) lie the version's folder and then the entry.
constexpr int maximumEntryDepth = OwnedTree::maximumDepth - 1;

Result stage(int archive, const QString &version, const QString &folder);

// A file of its own for one download, created in `root` and never given a name that
// anything else could open or replace; -1 when it cannot be made.
int createArchive(const QString &root);

// Whether `path` (resolved) lies strictly inside `root` (resolved).
bool isInside(const QString &path, const QString &root);

} // namespace UpdateStager
