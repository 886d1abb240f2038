#include "GioStaleCheck.h"

#include "GioErrors.h"
#include "GioObject.h"

#include <QFile>

GioStaleCheck::GioStaleCheck()
    : m_detector(&GioStaleCheck::filesystemInfo)
{
}

void GioStaleCheck::check(const QString &path, double timeout, QObject *context, Done done)
{
    m_detector.check(path, timeout, context, [done = std::move(done)](std::optional<VolumeHealth> health) {
        done(health);
    });
}

// GIO turns a path in the GVfs folder back into the mount's own location, so the query
// goes to that mount's backend over the session bus rather than through the FUSE daemon.
// GIO keeps the backend it found for a folder; after the folder is mounted again by a new
// backend it may still ask the old one, which has left the bus. Only that, a bus error
// rather than an answer, falls back to statvfs on the folder.
//
// The backend's error is the one a new mount would meet, so it is numbered as the mounter
// numbers a failed mount's: the store tells a share that is gone or refused from a
// connection that broke off.
std::optional<VolumeHealth> GioStaleCheck::filesystemInfo(const QString &path)
{
    const GObjectPtr<GFile> file(g_file_new_for_path(QFile::encodeName(path).constData()));
    GError *failure = nullptr;
    const GObjectPtr<GFileInfo> info(g_file_query_filesystem_info(
        file.get(), G_FILE_ATTRIBUTE_FILESYSTEM_SIZE "," G_FILE_ATTRIBUTE_FILESYSTEM_FREE, nullptr, &failure));
    const GErrorPtr error(failure);
    if (!info) {
        if (!error)
            return std::nullopt;
        if (error->domain == G_DBUS_ERROR || g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_DBUS_ERROR))
            return StaleDetector::statvfsCall(path);
        const GCharPtr scheme(g_file_get_uri_scheme(file.get()));
        return VolumeHealth::failed(GioErrors::mountCode(error.get(), QString::fromUtf8(scheme.get())));
    }
    // A backend that does not know its sizes (WebDAV often) still answered: healthy, size 0.
    const quint64 size = g_file_info_get_attribute_uint64(info.get(), G_FILE_ATTRIBUTE_FILESYSTEM_SIZE);
    const quint64 free = g_file_info_get_attribute_uint64(info.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE);
    return StaleDetector::fromBlockCounts(size, free, 1);
}
