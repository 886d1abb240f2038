#pragma once

#include "Mounter.h"

#include <gio/gio.h>

#include <QString>
#include <QStringView>

// GIO's and GVfs's mount failures in the mounter's code vocabulary.
namespace GioErrors {

namespace Code {
constexpr int notPermitted = 1;
constexpr int notFound = 2;
constexpr int ioError = 5;
constexpr int accessDenied = 13;
constexpr int invalidArgument = 22;
constexpr int networkUnreachable = 51;
constexpr int timedOut = 60;
constexpr int refused = 61;
constexpr int hostNotFound = 64;
constexpr int hostUnreachable = 65;
constexpr int authRefused = 80;
constexpr int cancelled = 89;
constexpr int untrustedCertificate = Mounter::untrustedCertificate;
} // namespace Code

// The code of a failed mount of a `scheme` URI ("smb", "dav", ...). GVfs's SMB backend
// reports most failures as G_IO_ERROR_FAILED with only the system's error text (in the
// session's language) in the message, so messages are classified too.
int mountCode(GQuark domain, int code, const QString &message, QStringView scheme);
int mountCode(const GError *error, QStringView scheme);

} // namespace GioErrors
