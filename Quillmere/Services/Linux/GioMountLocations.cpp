/*
 * Keeps a process-wide map, guarded by a mutex, from a GVfs mount's root URI to the share
 * locations mounted beneath it; any thread may record, drop or read them.
 */
#include "GioMountLocations.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace GioMountLocations {

namespace {

struct Registry
{
    QMutex mutex;
    QHash<QString, QList<Location>> byRoot;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void remember(const QString &rootUri, const Location &location)
{
    Registry &r = registry();
    const QMutexLocker lock(&r.mutex);
    // Creates the root's entry on first use; an equal location is stored only once.
    QList<Location> &locations = r.byRoot[rootUri];
    if (!locations.contains(location))
        locations.append(location);
}

void forget(const QString &rootUri)
{
    Registry &r = registry();
    const QMutexLocker lock(&r.mutex);
    r.byRoot.remove(rootUri);
}

QList<Location> under(const QString &rootUri)
{
    Registry &r = registry();
    const QMutexLocker lock(&r.mutex);
    // Returns a copy, empty for an unknown root, so no caller holds a reference into the locked
    // map.
    return r.byRoot.value(rootUri);
}

} // namespace GioMountLocations
