#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// A self-contained application folder, "<Name>.AppDir": `AppRun`, `usr/bin/<program>`, a
// desktop entry, an icon and `Info.json` with the bundle keys ("CFBundleIdentifier",
// "CFBundleName", "CFBundleShortVersionString", "OrbellUpdateFeedURL",
// "OrbellUpdatePublicKey"). Installs of any other kind have no bundle.
class AppBundle
{
public:
    static inline const QString suffix = QStringLiteral(".AppDir");
    static inline const QString infoFile = QStringLiteral("Info.json");

    // The folder at `path` when its name ends in ".AppDir" and its Info.json is a JSON
    // object.
    static std::optional<AppBundle> at(const QString &path);
    // The folder at `path` whatever its name (a copy kept under another name) when its
    // Info.json is a JSON object.
    static std::optional<AppBundle> readAt(const QString &path);
    // The bundle whose `usr/bin` holds the executable at `executablePath`.
    static std::optional<AppBundle> containing(const QString &executablePath);
    // The bundle of the running program.
    static std::optional<AppBundle> main();

    // The folder's absolute path, symbolic links resolved.
    QString path() const { return m_path; }
    const QJsonObject &info() const { return m_info; }
    // The Info value under `key` when it is text.
    std::optional<QString> text(const QString &key) const;
    std::optional<QString> identifier() const { return text(QStringLiteral("CFBundleIdentifier")); }

private:
    AppBundle(QString path, QJsonObject info);

    QString m_path;
    QJsonObject m_info;
};
