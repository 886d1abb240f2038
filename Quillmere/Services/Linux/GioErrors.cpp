/*
 * Turns GIO and GVfs mount failures into the mounter's integer codes. A GError's domain and code
 * are tried first. When they say nothing definite, the message is searched for the English or
 * session-language text of known system errors, and table order picks the match. The SMB special
 * case applies only to what the message search found.
 */
#include "GioErrors.h"

#include <cerrno>
#include <netdb.h>

#include <optional>

namespace GioErrors {

namespace {

// Only GIO codes with a definite meaning map; G_IO_ERROR_FAILED and the rest give nothing, so the
// caller falls back to the message.
std::optional<int> ioErrorCode(int code)
{
    switch (code) {
    case G_IO_ERROR_NOT_FOUND:
        return Code::notFound;
    case G_IO_ERROR_INVALID_ARGUMENT:
        return Code::invalidArgument;
    case G_IO_ERROR_PERMISSION_DENIED:
        return Code::authRefused;
    case G_IO_ERROR_CANCELLED:
    // An operation whose failure was already shown to the user counts as cancelled, like a real
    // cancel.
    case G_IO_ERROR_FAILED_HANDLED:
        return Code::cancelled;
    case G_IO_ERROR_TIMED_OUT:
        return Code::timedOut;
    case G_IO_ERROR_HOST_NOT_FOUND:
        return Code::hostNotFound;
    case G_IO_ERROR_HOST_UNREACHABLE:
        return Code::hostUnreachable;
    case G_IO_ERROR_NETWORK_UNREACHABLE:
        return Code::networkUnreachable;
    case G_IO_ERROR_CONNECTION_REFUSED:
        return Code::refused;
    default:
        return std::nullopt;
    }
}

struct Reason
{
    QString english;
    QString local; // the same text in the language of this session
    int code;
};

// The local text comes from g_strerror in the session's language, so a translated GVfs message
// still matches.
Reason errnoReason(int error, const char *english, int code)
{
    return {QString::fromLatin1(english), QString::fromUtf8(g_strerror(error)), code};
}

Reason resolverReason(int error, const char *english)
{
    // Every resolver failure in the table means the host could not be found.
    return {QString::fromLatin1(english), QString::fromLocal8Bit(gai_strerror(error)), Code::hostNotFound};
}

// The system error texts GVfs backends put into their messages, the first match wins.
const QList<Reason> &reasons()
{
    // Built once on first use. The first row whose text appears wins, so a message naming two
    // errors gets the code of the earlier row.
    static const QList<Reason> table = {
        errnoReason(ECONNREFUSED, "Connection refused", Code::refused),
        errnoReason(ETIMEDOUT, "Connection timed out", Code::timedOut),
        errnoReason(EHOSTUNREACH, "No route to host", Code::hostUnreachable),
        errnoReason(EHOSTDOWN, "Host is down", Code::hostUnreachable),
        errnoReason(ENETUNREACH, "Network is unreachable", Code::networkUnreachable),
        errnoReason(ENETDOWN, "Network is down", Code::networkUnreachable),
        resolverReason(EAI_NONAME, "Name or service not known"),
        resolverReason(EAI_AGAIN, "Temporary failure in name resolution"),
        errnoReason(ENOENT, "No such file or directory", Code::notFound),
        errnoReason(EACCES, "Permission denied", Code::accessDenied),
        errnoReason(EPERM, "Operation not permitted", Code::notPermitted),
        errnoReason(EINVAL, "Invalid argument", Code::invalidArgument),
    };
    return table;
}

int codeOfMessage(const QString &message)
{
    for (const Reason &reason : reasons()) {
        if (message.contains(reason.english, Qt::CaseInsensitive)
            || (!reason.local.isEmpty() && message.contains(reason.local, Qt::CaseInsensitive)))
            return reason.code;
    }
    // Text that names none of the known errors falls back to the generic I/O code.
    return Code::ioError;
}

} // namespace

int mountCode(GQuark domain, int code, const QString &message, QStringView scheme)
{
    if (domain == G_IO_ERROR) {
        // A mapped G_IO_ERROR code returns at once; an unmapped one falls through to the message
        // search.
        if (const std::optional<int> mapped = ioErrorCode(code))
            return *mapped;
    } else if (domain == G_RESOLVER_ERROR) {
        return Code::hostNotFound;
    } else if (domain == G_TLS_ERROR && code == G_TLS_ERROR_BAD_CERTIFICATE) {
        return Code::untrustedCertificate;
    }
    const int fromMessage = codeOfMessage(message);
    // The SMB client answers a server name it cannot resolve with EINVAL; the URLs we
    // hand it are always well formed, so that is what the text means there.
    if (fromMessage == Code::invalidArgument && scheme == u"smb")
        return Code::hostNotFound;
    return fromMessage;
}

int mountCode(const GError *error, QStringView scheme)
{
    // GError messages are UTF-8.
    return mountCode(error->domain, error->code, QString::fromUtf8(error->message), scheme);
}

} // namespace GioErrors
