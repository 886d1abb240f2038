#pragma once

#include <QList>
#include <QString>

#include <utility>

// A failed update step, as one complete sentence for the user.
struct UpdateError
{
    QString message;

    bool operator==(const UpdateError &) const = default;

    // The sentences the updater reports.
    static QString checkFailed();
    static QString downloadFailedPrefix();
    static QString fileNotDownloaded();
    static QString largerThanExpected();
    static QString incomplete();
    static QString signatureMismatch();
    static QString notUnpacked();
    // An archive refused for the rule it broke (ZipUnpacker), each in a sentence of its own.
    // Folders nested deeper than `levels`:
    static QString tooDeep(int levels);
    // A name that is not valid UTF-8, whether or not the archive says it is:
    static QString nameNotUtf8();
    static QString notAZipArchive();
    static QString tooManyEntries(qint64 most);
    static QString tooLarge(qint64 mostBytes);
    static QString nameOutside();
    static QString notFileFolderOrLink();
    static QString linkOutside();
    static QString linkTargetNotKept();
    static QString entryInTheWay();
    static QString notWritten(const QString &folder);
    static QString noApp();
    static QString notThisApp();
    static QString damaged();
    // Follows `downloadFailedPrefix` when a download overran its deadline.
    static QString tookTooLong();
    // A copy whose folder `folder` others may change does not update itself.
    static QString sharedFolder(const QString &appName, const QString &folder);
    static QString foreignFolder(const QString &appName, const QString &folder);
    // An install that could not take place: what stood in the way, where.
    static QString notInstalledPrefix();
    static QString notInstalledInTheWay(const QString &path);
    static QString notInstalledNotRemovable(const QString &path);
    static QString notInstalledNoCopy(const QString &folder, const QString &detail);
    static QString notInstalledNotReplaced(const QString &path);
    // The copy made in `folder` was not the one verified when it was downloaded.
    static QString notInstalledNotAsVerified(const QString &folder);
    // Something else took the application folder's place while the update swapped it: what
    // each kept copy holds ("Quillmere 2.0") and where it is.
    static QString notInstalledPlaceTaken(const QString &appFolder, const QList<std::pair<QString, QString>> &copies);
};
