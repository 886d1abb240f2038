#pragma once

#include "UpdateManifest.h"

#include <QString>

#include <variant>

// Unpacks a zip archive into a folder of its own and refuses anything that could reach
// outside it: absolute names, "..", links that leave their top-level folder, hard links,
// devices and FIFOs, writes through a link. Modes are those the user's own unpacking would
// give (UnpackedModes). Names are written byte for byte as the archive stores them, never
// converted or normalized, in whatever locale the process runs, and must be valid UTF-8.
class ZipUnpacker
{
public:
    // The rule an archive broke, or what else stopped its unpacking.
    enum class Refusal {
        unreadable, // not a zip archive that can be read through to its end
        tooManyEntries,
        tooLarge,
        nameNotUtf8,
        nameOutside, // absolute, or climbing out with ".."
        notFileFolderOrLink, // a device, a FIFO, a socket or a hard link
        linkOutside, // a link that leaves its top-level folder
        linkTargetNotKept, // a link target that the reader would hand over changed
        inTheWay, // an entry written over another one, or through a link or a file
        notWritten, // the disk did not take it
    };

    struct Limits
    {
        qint64 maxBytes = qint64(2) * 1024 * 1024 * 1024;
        qint64 maxEntries = 100000;
    };

    // What the names of an archive's entries are like, learnt without writing anything.
    struct Survey
    {
        // The most names any entry has ("a/b/c": 3).
        int depth = 0;
        bool namesAreUtf8 = true;
    };

    // What was written, as the archive holds it (modes as written, sizes and digests of the
    // bytes read from the archive), named relative to the folder; or why nothing more was.
    using Result = std::variant<UpdateManifest, Refusal>;

    // `folder` must exist and be empty. False when the archive is unreadable, breaks a
    // rule above or exceeds the limits; whatever was written stays inside `folder`.
    static bool unpack(const QString &zipPath, const QString &folder, Limits limits);
    static bool unpack(const QString &zipPath, const QString &folder) { return unpack(zipPath, folder, Limits{}); }
    // The archive in the open file `archive`, read from its start; the descriptor stays
    // open.
    static Result unpack(int archive, const QString &folder, Limits limits);
    static Result unpack(int archive, const QString &folder) { return unpack(archive, folder, Limits{}); }

    // The names of the archive in the open file `archive`.
    static std::variant<Survey, Refusal> survey(int archive);

    // An entry's name as a clean relative path ("a/b"), or empty when it is unsafe.
    static QString cleanEntryName(const QString &name);
    // Whether a link at `entry` (a clean relative path) pointing to `target` stays inside
    // the top-level folder that holds it, whether or not the target exists.
    static bool linkStaysInside(const QString &entry, const QString &target);
};
