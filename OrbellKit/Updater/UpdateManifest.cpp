/*
 * Records each folder, file and link an unpacked archive produced, in a map ordered by path bytes.
 * The record set can be narrowed to one subfolder. It prints as sorted, NUL-terminated records to
 * compare against the install script's listing.
 */
#include "UpdateManifest.h"

#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace {

QByteArray octal(mode_t mode)
{
    // Keeps only permission and special bits, in octal without a leading zero: 0755 gives “755”.
    return QByteArray::number(uint(mode & 07777), 8);
}

} // namespace

void UpdateManifest::addFolder(const QByteArray &path, mode_t mode)
{
    m_entries[path] = {Kind::folder, mode, 0, {}};
}

void UpdateManifest::addFile(const QByteArray &path, mode_t mode, qint64 size, const QByteArray &sha256Hex)
{
    m_entries[path] = {Kind::file, mode, size, sha256Hex};
}

void UpdateManifest::addLink(const QByteArray &path, const QByteArray &target)
{
    m_entries[path] = {Kind::link, 0, target.size(), target};
}

UpdateManifest UpdateManifest::below(const QByteArray &folder) const
{
    const QByteArray prefix = folder + '/';
    UpdateManifest inside;
    if (const auto own = m_entries.find(folder); own != m_entries.end())
        inside.m_entries.emplace(QByteArray(""), own->second);
    // Keys starting with the prefix are contiguous in byte order from lower_bound onward. The
    // trailing “/” keeps “A.appx” out when folder is “A.app”, and “A.app/b” becomes “b”.
    for (auto it = m_entries.lower_bound(prefix); it != m_entries.end() && it->first.startsWith(prefix); ++it)
        inside.m_entries.emplace(it->first.mid(prefix.size()), it->second);
    return inside;
}

QByteArray UpdateManifest::text() const
{
    // As find prints them (see the install script's listing), and the digests as
    // sha256sum --zero writes them for find's "./" names, unescaped.
    std::vector<QByteArray> records;
    for (const auto &[path, entry] : m_entries) {
        switch (entry.kind) {
        case Kind::folder:
            records.push_back("d " + octal(entry.mode) + ' ' + path);
            break;
        case Kind::file:
            // A file gives two records, its listing and its digest line, and the two are sorted
            // independently with the rest.
            records.push_back("f " + octal(entry.mode) + ' ' + QByteArray::number(entry.size) + ' ' + path);
            records.push_back(entry.digestOrTarget + "  ./" + path);
            break;
        case Kind::link:
            records.push_back("l " + QByteArray::number(entry.size) + ' ' + entry.digestOrTarget + ' ' + path);
            break;
        }
    }
    std::sort(records.begin(), records.end());
    QByteArray text;
    for (const QByteArray &record : records)
        text += record + '\0';
    return text;
}

bool UpdateManifest::write(const QString &path) const
{
    const QByteArray records = text();
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces path only on commit, so a short write
    // leaves any earlier file untouched.
    return file.open(QIODevice::WriteOnly) && file.write(records) == records.size() && file.commit();
}
