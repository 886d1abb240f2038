#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The file-sharing protocol a line speaks, with everything that hangs off it.
// Behaves like an enumeration: `ShareProtocol p = ShareProtocol::smb; switch (p) {...}`.
class ShareProtocol
{
public:
    enum Value { smb, afp, nfs, webdav, webdavs };

    constexpr ShareProtocol(Value value = smb)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    static QList<ShareProtocol> allCases();

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString urlScheme() const;
    int defaultPort() const;
    QString label() const;
    QString fsTypeName() const;
    QString bonjourType() const;
    bool supportsUser() const;

    // Exact raw value ("smb", "webdavs", ...); anything else gives none.
    static std::optional<ShareProtocol> fromRawValue(QStringView raw);
    // A URL scheme word as a user types it; lower-cased, then one of the known aliases.
    static std::optional<ShareProtocol> fromScheme(QStringView scheme);
    // A mount table's file-system type name, compared exactly; never gives webdavs.
    static std::optional<ShareProtocol> fromFsType(QStringView fsType);

private:
    Value m_value;
};
