/*
 * Lists the session's network volumes and tells watchers when those may have changed.
 * networkVolumes() walks GIO's current mounts. Each mount becomes either the share locations
 * remembered under its root or, if none are remembered, one volume for the mount itself; the
 * kernel's network mounts are appended after them. Events from the volume monitor and from
 * /proc/self/mountinfo all go through notify(), whose single-shot timer folds a burst into one
 * callback per live watcher. Watching begins with a watch() call made while no watchers are
 * listed.
 */
#include "GioMountTableSource.h"

#include "GioMountLocations.h"
#include "GioObject.h"
#include "MountTable.h"

#include <QSocketNotifier>
#include <QUrl>

namespace {

// Events within this many milliseconds of the first are folded into one notification.
constexpr int debounceMs = 100;

// Maps the schemes GVfs uses for network shares to filesystem type names; any other scheme yields
// nothing, and the volume is skipped.
std::optional<QString> fsTypeOfScheme(const QString &scheme)
{
    if (scheme == u"smb")
        return QStringLiteral("smbfs");
    if (scheme == u"afp")
        return QStringLiteral("afpfs");
    if (scheme == u"nfs")
        return QStringLiteral("nfs");
    if (scheme == u"dav" || scheme == u"davs")
        return QStringLiteral("webdav");
    return std::nullopt;
}

// The kernel's form of an NFS source, "host:/export" ("[v6]:/export").
QString nfsSource(const QUrl &url)
{
    const QString host = url.host();
    QString path = url.path(QUrl::FullyDecoded);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path.isEmpty())
        path = QStringLiteral("/");
    return (host.contains(u':') ? u'[' + host + u']' : host) + u':' + path;
}

} // namespace

GioMountTableSource::GioMountTableSource(QObject *parent)
    : QObject(parent)
    , m_monitor(g_volume_monitor_get())
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        // Watchers whose context is gone are dropped first; each live one then has its callback
        // invoked through its context.
        m_watchers.removeIf([](const Watcher &watcher) { return !watcher.context; });
        for (const Watcher &watcher : std::as_const(m_watchers))
            QMetaObject::invokeMethod(watcher.context, watcher.changed);
    });
}

GioMountTableSource::~GioMountTableSource()
{
    // Removes only the handlers that carry this object as data, then drops the monitor reference
    // taken in the constructor.
    g_signal_handlers_disconnect_by_data(m_monitor, this);
    g_object_unref(m_monitor);
}

std::optional<MountedVolume> GioMountTableSource::volumeFor(const QString &rootUri, const QString &localPath)
{
    if (localPath.isEmpty())
        return std::nullopt;
    const QUrl url(rootUri);
    const std::optional<QString> fsType = fsTypeOfScheme(url.scheme().toLower());
    if (!url.isValid() || !fsType)
        return std::nullopt;
    // Only NFS gets the kernel's host:/export form; the other types keep the URI as their source.
    const QString from = *fsType == u"nfs" ? nfsSource(url) : rootUri;
    MountedVolume volume = MountedVolume::make(localPath, *fsType, from);
    // GVfs keeps the port a mount went through (none for the scheme's own) and the scheme.
    const bool secure = url.scheme().compare(u"davs", Qt::CaseInsensitive) == 0;
    if (volume.proto) {
        const ShareProtocol proto = secure ? ShareProtocol(ShareProtocol::webdavs) : *volume.proto;
        volume.port = url.port(proto.defaultPort());
        // secure is set only for WebDAV volumes; the other types keep what make() gave them.
        if (*fsType == u"webdav")
            volume.secure = secure;
    }
    return volume;
}

QList<MountedVolume> GioMountTableSource::networkVolumes()
{
    QList<MountedVolume> volumes;
    GList *mounts = g_volume_monitor_get_mounts(m_monitor);
    for (GList *item = mounts; item; item = item->next) {
        const GObjectPtr<GFile> root(g_mount_get_root(G_MOUNT(item->data)));
        const GCharPtr uri(g_file_get_uri(root.get()));
        const GCharPtr path(g_file_get_path(root.get()));
        // Mounts without a URI or without a local FUSE path are skipped.
        if (!uri || !path)
            continue;
        QList<GioMountLocations::Location> locations = GioMountLocations::under(QString::fromUtf8(uri.get()));
        // A mount with remembered shares is listed only at those shares' folders, not also as
        // itself.
        if (locations.isEmpty()) {
            // The mount itself, under the name GVfs gives it ("media on nas"), not its FUSE folder's.
            if (std::optional<MountedVolume> volume = volumeFor(QString::fromUtf8(uri.get()), QFile::decodeName(path.get()))) {
                const GCharPtr name(g_mount_get_name(G_MOUNT(item->data)));
                volume->name = QString::fromUtf8(name.get());
                volumes.append(*volume);
            }
        }
        for (const GioMountLocations::Location &location : std::as_const(locations)) {
            if (std::optional<MountedVolume> volume = volumeFor(location.uri, location.path))
                volumes.append(*volume);
        }
    }
    // Frees the list and drops the one reference per mount that g_volume_monitor_get_mounts handed
    // over.
    g_list_free_full(mounts, g_object_unref);
    // GVfs's volumes come first, then the kernel's.
    return volumes + MountTable::networkVolumes();
}

void GioMountTableSource::watch(QObject *context, std::function<void()> changed)
{
    // The signals and the mountinfo notifier are set up when the list is empty on entry.
    if (m_watchers.isEmpty())
        startWatching();
    m_watchers.append({context, std::move(changed)});
}

void GioMountTableSource::startWatching()
{
    g_signal_connect(m_monitor, "mount-added", G_CALLBACK(mountEvent), this);
    g_signal_connect(m_monitor, "mount-changed", G_CALLBACK(mountEvent), this);
    g_signal_connect(m_monitor, "mount-removed", G_CALLBACK(mountRemoved), this);

    // The kernel flags the mount table "exceptional" (POLLPRI) whenever it changes.
    m_mountInfo.setFileName(QStringLiteral("/proc/self/mountinfo"));
    // If mountinfo cannot be opened, only GVfs's signals report changes.
    if (!m_mountInfo.open(QIODevice::ReadOnly))
        return;
    // The file stays open in the member because the notifier watches its descriptor.
    m_mountInfoNotifier = new QSocketNotifier(m_mountInfo.handle(), QSocketNotifier::Exception, this);
    connect(m_mountInfoNotifier, &QSocketNotifier::activated, this, &GioMountTableSource::notify);
}

void GioMountTableSource::mountEvent(GVolumeMonitor *, GMount *, void *self)
{
    static_cast<GioMountTableSource *>(self)->notify();
}

// Whoever ejected it, the shares remembered inside a mount went with it.
void GioMountTableSource::mountRemoved(GVolumeMonitor *, GMount *mount, void *self)
{
    // The remembered shares are dropped before watchers are told, so their next listing no longer
    // shows them.
    const GObjectPtr<GFile> root(g_mount_get_root(mount));
    const GCharPtr rootUri(g_file_get_uri(root.get()));
    GioMountLocations::forget(QString::fromUtf8(rootUri.get()));
    static_cast<GioMountTableSource *>(self)->notify();
}

void GioMountTableSource::notify()
{
    // A running timer is not restarted, so a steady stream of events cannot push the notification
    // back indefinitely.
    if (!m_debounce.isActive())
        m_debounce.start();
}
