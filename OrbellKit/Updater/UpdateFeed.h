#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One release as the update feed announces it.
struct UpdateFeed
{
    // The archive that installs the release in place.
    struct Download
    {
        QString url;
        qint64 length = 0;
        QString edSignature; // Base64 of the 64-byte Ed25519 signature over the archive

        bool operator==(const Download &) const = default;
    };

    QString version;
    QString url; // the release's web page
    std::optional<QString> notes;
    std::optional<QString> minimumSystemVersion;
    std::optional<Download> download;

    bool operator==(const UpdateFeed &) const = default;

    // None unless the document is a JSON object of exactly this shape. The version also
    // names a settings key and a folder, so it must match `isSafeVersion`.
    static std::optional<UpdateFeed> decode(const QByteArray &json);
    QByteArray encode() const;

    // Letters, digits, ".", "_", "+" and "-", at most 64 characters, starting with a letter
    // or digit, without "..".
    static bool isSafeVersion(const QString &version);
};
