#pragma once

#include "MountedVolume.h"
#include "ShareSpec.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

// The keys under which shares, volumes, servers and route stations are compared,
// and the assignment of mounted volumes to saved shares.
namespace MountMatcher {

QString normalizeHost(const QString &host);
QString normalizePath(const QString &path);

bool matches(const ShareSpec &share, const MountedVolume &volume);
// The platform mounts a share once per account: whether mounting `share` would only give
// this volume back. It matches, and where the table names the volume's account, the
// line's is the same.
bool remounts(const ShareSpec &share, const MountedVolume &volume);
// Whether two lines name one share, reached the same way with the same account, so that
// the platform holds it once for both.
bool sameShare(const ShareSpec &a, const ShareSpec &b);
// Earlier shares win a contested volume; a volume goes to at most one share. A share
// that holds a mount point (`held`, by share id) keeps it first, while the table still
// lists it and it is still that share's: a volume never moves to another line under way.
QHash<QUuid, MountedVolume> assign(const QList<ShareSpec> &shares, const QList<MountedVolume> &volumes,
                                   const QHash<QUuid, QString> &held = {});

} // namespace MountMatcher
