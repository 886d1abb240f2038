#pragma once

#include "ShareProtocol.h"

#include <QString>

#include <optional>

// One network volume as the mount table shows it.
struct MountedVolume
{
    QString mountPoint;
    QString fsType; // "smbfs", "afpfs", "nfs", "webdav", "cifs"
    QString from;   // the mount source, unchanged
    std::optional<ShareProtocol> proto;
    QString host;
    QString user;
    QString share;

    struct Source
    {
        QString host;
        QString user;
        QString share;
        bool operator==(const Source &) const = default;
    };

    // proto from the type name, host, user and share parsed from the source.
    static MountedVolume make(const QString &mountPoint, const QString &fsType, const QString &from);
    static Source parseSource(const QString &from, const QString &fsType);

    QString id() const { return mountPoint; }
    QString displayName() const;

    bool operator==(const MountedVolume &) const = default;
};
