#pragma once

#include <QByteArray>
#include <QString>

#include <map>

#include <sys/types.h>

// What a staged application folder must hold: one record for every folder (mode), file
// (mode, size and SHA-256 digest) and link (target), named relative to the folder. Filled
// while the verified archive is unpacked, from the archive's own bytes, so that nothing
// changed on the disk meanwhile is taken for what was signed. The install script lists the
// copy it made with find and sha256sum and swaps it in only when both lists are equal byte
// for byte: records end with a NUL, so no name is ever split, escaped or read by the shell.
class UpdateManifest
{
public:
    // A later record of the same path replaces an earlier one: a folder made for the
    // entries inside it, then listed itself, takes the mode the archive gives it.
    void addFolder(const QByteArray &path, mode_t mode);
    void addFile(const QByteArray &path, mode_t mode, qint64 size, const QByteArray &sha256Hex);
    void addLink(const QByteArray &path, const QByteArray &target);

    // The records of the folder `folder`, its own (named "") and those below it, named
    // relative to it.
    UpdateManifest below(const QByteArray &folder) const;

    // The records sorted bytewise, as sort orders them in the C locale.
    QByteArray text() const;
    // Writes the records to a new file `path`.
    bool write(const QString &path) const;

private:
    enum class Kind { folder, file, link };
    struct Entry
    {
        Kind kind = Kind::file;
        mode_t mode = 0;
        qint64 size = 0;
        QByteArray digestOrTarget;
    };
    std::map<QByteArray, Entry> m_entries;
};
