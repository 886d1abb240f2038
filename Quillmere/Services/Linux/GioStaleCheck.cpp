#include "GioStaleCheck.h"

#include "GioErrors.h"
#include "GioObject.h"

#include <QFile>

#include <sys/statvfs.h>

#include <cerrno>

namespace {

// The folder's statistics through the FUSE daemon, which answers for a mount with the
// system's error numbers: access denied for a login refused, an I/O error for a connection
// that broke off. Not found says nothing of the share: the backend asked first has left
// the bus, and the folder is gone with its mount when that backend ended, as after a
// server's long hang (the mount table then tells).
std::optional<VolumeHealth> folderInfo(const QString &path, QStringView scheme)
{
    struct statvfs record = {};
    if (::statvfs(QFile::encodeName(path).constData(), &record) == 0)
        return StaleDetector::fromBlockCounts(record.f_blocks, record.f_bavail, record.f_frsize);
    const int error = errno;
    if (error == ENOENT)
        return std::nullopt;
    return VolumeHealth::failed(
        GioErrors::mountCode(G_IO_ERROR, g_io_error_from_errno(error), QString::fromUtf8(g_strerror(error)), scheme));
}

} // namespace

GioStaleCheck::GioStaleCheck()
    : m_detector([sized = m_sized](const QString &path) { return filesystemInfo(path, *sized); })
{
}

void GioStaleCheck::check(const QString &path, double timeout, QObject *context, Done done, Done late)
{
    const auto relay = [](Done to) -> StaleDetector::Done {
        if (!to)
            return {};
        return [to = std::move(to)](std::optional<VolumeHealth> health) { to(health); };
    };
    m_detector.check(path, timeout, context, relay(std::move(done)), relay(std::move(late)));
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
std::optional<VolumeHealth> GioStaleCheck::filesystemInfo(const QString &path, SizedVolumes &sized)
{
    const GObjectPtr<GFile> file(g_file_new_for_path(QFile::encodeName(path).constData()));
    GError *failure = nullptr;
    const GObjectPtr<GFileInfo> info(g_file_query_filesystem_info(
        file.get(), G_FILE_ATTRIBUTE_FILESYSTEM_SIZE "," G_FILE_ATTRIBUTE_FILESYSTEM_FREE, nullptr, &failure));
    const GErrorPtr error(failure);
    if (!info) {
        if (!error)
            return std::nullopt;
        const GCharPtr uriScheme(g_file_get_uri_scheme(file.get()));
        const QString scheme = QString::fromUtf8(uriScheme.get());
        if (error->domain == G_DBUS_ERROR || g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_DBUS_ERROR))
            return folderInfo(path, scheme);
        return VolumeHealth::failed(GioErrors::mountCode(error.get(), scheme));
    }
    if (!g_file_info_has_attribute(info.get(), G_FILE_ATTRIBUTE_FILESYSTEM_SIZE))
        return sized.judge(path, std::nullopt);
    return sized.judge(path, SizedVolumes::Sizes{
                                 g_file_info_get_attribute_uint64(info.get(), G_FILE_ATTRIBUTE_FILESYSTEM_SIZE),
                                 g_file_info_get_attribute_uint64(info.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE)});
}
