#pragma once

#include <QString>

#include <optional>

// Unpacks a zip archive into a folder of its own and refuses anything that could reach
// outside it: absolute names, "..", links that leave their top-level folder, hard links,
// devices and FIFOs, writes through a link. Modes lose their setuid, setgid and sticky bits.
class ZipUnpacker
{
public:
    struct Limits
    {
        qint64 maxBytes = qint64(2) * 1024 * 1024 * 1024;
        qint64 maxEntries = 100000;
    };

    // `folder` must exist and be empty. False when the archive is unreadable, breaks a
    // rule above or exceeds the limits; whatever was written stays inside `folder`.
    static bool unpack(const QString &zipPath, const QString &folder, Limits limits);
    static bool unpack(const QString &zipPath, const QString &folder) { return unpack(zipPath, folder, Limits{}); }
    // The archive in the open file `archive`, read from its start; the descriptor stays
    // open.
    static bool unpack(int archive, const QString &folder, Limits limits);
    static bool unpack(int archive, const QString &folder) { return unpack(archive, folder, Limits{}); }

    // The most names any entry of the archive in the open file `archive` has ("a/b/c": 3),
    // read from its start without writing anything; none when the archive is unreadable.
    static std::optional<int> depth(int archive);

    // An entry's name as a clean relative path ("a/b"), or empty when it is unsafe.
    static QString cleanEntryName(const QString &name);
    // Whether a link at `entry` (a clean relative path) pointing to `target` stays inside
    // the top-level folder that holds it, whether or not the target exists.
    static bool linkStaysInside(const QString &entry, const QString &target);
};
