#pragma once

#include <QList>
#include <QString>

// Where inside a GVfs mount our own mounts asked to be. GVfs's WebDAV backend mounts the
// highest WebDAV folder above the one requested, so a mount's root can lie above the share
// (dav://host/ for dav://host/media); the mount table lists the share's folder instead.
namespace GioMountLocations {

struct Location
{
    QString uri;  // the share's URI
    QString path; // its folder under the GVfs FUSE tree
    bool operator==(const Location &) const = default;
};

void remember(const QString &rootUri, const Location &location);
void forget(const QString &rootUri);
QList<Location> under(const QString &rootUri);

} // namespace GioMountLocations
