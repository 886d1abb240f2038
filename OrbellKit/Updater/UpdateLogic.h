#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The pure release rules of the updater.
namespace UpdateLogic {

// The running system's version; on Linux the C library's.
struct SystemVersion
{
    int major = 0;
    int minor = 0;
    int patch = 0;

    bool operator==(const SystemVersion &) const = default;

    // "2.36" → 2.36.0; pieces that are not numbers are skipped.
    static SystemVersion parse(const QString &dotted);
    // The C library this process runs on.
    static SystemVersion running();
};

// Whether `candidate` orders after `current`, comparing runs of digits by value.
bool isNewer(const QString &candidate, const QString &current);

// Whether a system at `system` meets the release's minimum; no or an empty minimum does.
bool systemSupports(const std::optional<QString> &minimum, const SystemVersion &system);

// Whether `signature` (Base64) is a valid Ed25519 signature of `data` under `publicKey`
// (Base64 of the raw 32-byte key). Any malformed input is simply false.
bool verify(const QByteArray &data, const QString &signature, const QString &publicKey);

// Feeds and archives come over https. Plain http is allowed only to this computer and only
// with `plainLoopback`: when the feed itself was configured there (a test's set-up).
bool isAllowedSource(const QUrl &url, bool plainLoopback);

// Whether `url` is plain http on this computer.
bool isPlainLoopback(const QUrl &url);

} // namespace UpdateLogic
