#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a staged application folder holds, written once it is unpacked from the verified
// archive: one record for every folder (mode), file (mode, size and SHA-256 digest) and link
// (target), named relative to the folder. The install script lists the copy it made the
// same way, with find and sha256sum, and swaps it in only when both lists are equal byte for
// byte: records end with a NUL, so no name is ever split, escaped or read by the shell.
namespace UpdateManifest {

// The records of the tree at `folder`, sorted bytewise; none when the tree holds anything
// but folders, files and links, or cannot be read.
std::optional<QByteArray> of(const QString &folder);

// Writes the records of `folder` to a new file `path`.
bool write(const QString &folder, const QString &path);

} // namespace UpdateManifest
