#include "MountMatcher.h"

namespace MountMatcher {

namespace {

QString trimmed(const QString &text, const QString &characters)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && characters.contains(text.at(begin)))
        ++begin;
    while (end > begin && characters.contains(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString normalizeHost(const QString &host)
{
    static const QStringList suffixes = {
        QStringLiteral("._smb._tcp.local"),     QStringLiteral("._afpovertcp._tcp.local"),
        QStringLiteral("._nfs._tcp.local"),     QStringLiteral("._webdav._tcp.local"),
        QStringLiteral(".local"),
    };
    QString key = trimmed(host.normalized(QString::NormalizationForm_C).toLower(), QStringLiteral(".[]"));
    for (const QString &suffix : suffixes) {
        if (key.endsWith(suffix)) {
            key.chop(suffix.size());
            break;
        }
    }
    return key;
}

QString normalizePath(const QString &path)
{
    return trimmed(path.normalized(QString::NormalizationForm_C), QStringLiteral("/")).toLower();
}

} // namespace MountMatcher
