#pragma once

#include "MountedVolume.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

// The kernel's mount table, read without touching any mounted file system.
namespace MountTable {

// "smbfs", "afpfs", "nfs", "webdav", "cifs"
const QSet<QString> &networkTypes();

// The network volumes of /proc/self/mountinfo, in table order.
QList<MountedVolume> networkVolumes();

// The network volumes described by the text of a mountinfo file. Kernel type names are
// presented under the names the rest of the program uses (cifs → "smbfs", nfs4 → "nfs",
// fuse.davfs → "webdav", ...); lines that do not parse are skipped.
QList<MountedVolume> parseMountInfo(const QByteArray &text);

} // namespace MountTable
