/*
 * Maps each protocol to its stored name, URL scheme, default port, display label, mount
 * file-system type and DNS-SD service type, and maps text back to a protocol. The two WebDAV
 * values share a file-system type and a service type; they differ in scheme (http or https) and
 * port (80 or 443). fromRawValue() looks through allCases(), so a value added to the enum must
 * also be listed there before it can be read back.
 */
#include "ShareProtocol.h"

QList<ShareProtocol> ShareProtocol::allCases()
{
    return {smb, afp, nfs, webdav, webdavs};
}

QString ShareProtocol::rawValue() const
{
    switch (m_value) {
    case smb: return QStringLiteral("smb");
    case afp: return QStringLiteral("afp");
    case nfs: return QStringLiteral("nfs");
    case webdav: return QStringLiteral("webdav");
    case webdavs: return QStringLiteral("webdavs");
    }
    // Reached only for a value outside the enum, and gives empty text.
    return {};
}

QString ShareProtocol::urlScheme() const
{
    switch (m_value) {
    case smb: return QStringLiteral("smb");
    case afp: return QStringLiteral("afp");
    case nfs: return QStringLiteral("nfs");
    case webdav: return QStringLiteral("http");
    case webdavs: return QStringLiteral("https");
    }
    return {};
}

int ShareProtocol::defaultPort() const
{
    switch (m_value) {
    case smb: return 445;
    case afp: return 548;
    case nfs: return 2049;
    case webdav: return 80;
    case webdavs: return 443;
    }
    // Gives 0 only for a value outside the enum.
    return 0;
}

QString ShareProtocol::label() const
{
    switch (m_value) {
    case smb: return QStringLiteral("SMB");
    case afp: return QStringLiteral("AFP");
    case nfs: return QStringLiteral("NFS");
    case webdav: return QStringLiteral("WebDAV");
    case webdavs: return QStringLiteral("WebDAV (TLS)");
    }
    return {};
}

QString ShareProtocol::fsTypeName() const
{
    switch (m_value) {
    case smb: return QStringLiteral("smbfs");
    case afp: return QStringLiteral("afpfs");
    case nfs: return QStringLiteral("nfs");
    case webdav:
    case webdavs: return QStringLiteral("webdav");
    }
    return {};
}

QString ShareProtocol::bonjourType() const
{
    switch (m_value) {
    case smb: return QStringLiteral("_smb._tcp");
    case afp: return QStringLiteral("_afpovertcp._tcp");
    case nfs: return QStringLiteral("_nfs._tcp");
    case webdav:
    case webdavs: return QStringLiteral("_webdav._tcp");
    }
    return {};
}

bool ShareProtocol::supportsUser() const
{
    // NFS is the only protocol without users; parse() and compose() drop a user given for it.
    return m_value != nfs;
}

std::optional<ShareProtocol> ShareProtocol::fromRawValue(QStringView raw)
{
    for (const ShareProtocol protocol : allCases()) {
        if (raw == protocol.rawValue())
            return protocol;
    }
    return std::nullopt;
}

std::optional<ShareProtocol> ShareProtocol::fromScheme(QStringView scheme)
{
    // Case is folded, so "SMB" and "Cifs" both give smb, and "http" and "dav" both give webdav.
    const QString word = scheme.toString().toLower();
    if (word == u"smb" || word == u"cifs")
        return smb;
    if (word == u"afp")
        return afp;
    if (word == u"nfs")
        return nfs;
    if (word == u"http" || word == u"webdav" || word == u"dav")
        return webdav;
    if (word == u"https" || word == u"webdavs" || word == u"davs")
        return webdavs;
    return std::nullopt;
}

// Matched exactly and case-sensitively. "webdav" gives the plain webdav value, because both WebDAV
// values mount under that same type.
std::optional<ShareProtocol> ShareProtocol::fromFsType(QStringView fsType)
{
    if (fsType == u"smbfs")
        return smb;
    if (fsType == u"afpfs")
        return afp;
    if (fsType == u"nfs")
        return nfs;
    if (fsType == u"webdav")
        return webdav;
    return std::nullopt;
}
