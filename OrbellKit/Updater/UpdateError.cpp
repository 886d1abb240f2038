/*
 * Supplies the sentences the updater shows when a step fails, built on demand as plain text.
 * Unpacking refusals share one “couldn’t be unpacked, because …” frame, filled by a local helper.
 * Install failures share one prefix, followed by a clause that names the path or folder concerned.
 * The two prefix functions return text meant to have more appended.
 */
#include "UpdateError.h"

#include <QLocale>

QString UpdateError::checkFailed()
{
    return QStringLiteral("Couldn’t check for updates. Check your internet connection and try again.");
}

QString UpdateError::downloadFailedPrefix()
{
    // Ends in a space so that a full sentence, such as tookTooLong or a file error, can be
    // appended directly.
    return QStringLiteral("The update couldn’t be downloaded. ");
}

QString UpdateError::fileNotDownloaded()
{
    return QStringLiteral("The update file couldn’t be downloaded.");
}

QString UpdateError::largerThanExpected()
{
    return QStringLiteral("The download was larger than expected.");
}

QString UpdateError::incomplete()
{
    return QStringLiteral("The download was incomplete.");
}

QString UpdateError::signatureMismatch()
{
    return QStringLiteral("The update’s signature didn’t match, so it wasn’t installed.");
}

QString UpdateError::notUnpacked()
{
    return QStringLiteral("The update couldn’t be unpacked.");
}

namespace {

QString notUnpackedBecause(const QString &reason)
{
    // Wraps a lowercase reason clause: tooDeep(8) reads “…because its folders are nested more than
    // 8 levels deep.”
    return QStringLiteral("The update couldn’t be unpacked, because %1.").arg(reason);
}

} // namespace

QString UpdateError::tooDeep(int levels)
{
    return notUnpackedBecause(QStringLiteral("its folders are nested more than %1 levels deep").arg(levels));
}

QString UpdateError::nameNotUtf8()
{
    return notUnpackedBecause(QStringLiteral("a file name in it isn’t valid UTF-8"));
}

QString UpdateError::notAZipArchive()
{
    return notUnpackedBecause(QStringLiteral("it isn’t a complete zip archive"));
}

QString UpdateError::tooManyEntries(qint64 most)
{
    return notUnpackedBecause(QStringLiteral("it holds more than %1 files, folders and links").arg(most));
}

QString UpdateError::tooLarge(qint64 mostBytes)
{
    // The byte count is formatted with the C locale, so the figure reads the same whatever the
    // user's locale, in binary units such as KiB, MiB or GiB.
    return notUnpackedBecause(QStringLiteral("its files hold more than %1").arg(QLocale::c().formattedDataSize(mostBytes)));
}

QString UpdateError::nameOutside()
{
    return notUnpackedBecause(QStringLiteral("a name in it leads outside the folder it is unpacked in"));
}

QString UpdateError::notFileFolderOrLink()
{
    return notUnpackedBecause(QStringLiteral("it holds something other than files, folders and links"));
}

QString UpdateError::linkOutside()
{
    return notUnpackedBecause(QStringLiteral("a link in it points outside the app"));
}

QString UpdateError::linkTargetNotKept()
{
    return notUnpackedBecause(QStringLiteral("a link in it has a target that can’t be kept as it is stored"));
}

QString UpdateError::entryInTheWay()
{
    return notUnpackedBecause(QStringLiteral("an entry in it would be written over another one, or through a link"));
}

QString UpdateError::notWritten(const QString &folder)
{
    return notUnpackedBecause(QStringLiteral("its files couldn’t be written in “%1”").arg(folder));
}

QString UpdateError::noApp()
{
    return QStringLiteral("The update didn’t contain an app.");
}

QString UpdateError::notThisApp()
{
    return QStringLiteral("The downloaded update didn’t match this app.");
}

QString UpdateError::damaged()
{
    return QStringLiteral("The downloaded app is damaged.");
}

QString UpdateError::tookTooLong()
{
    return QStringLiteral("The server took too long to send it.");
}

QString UpdateError::sharedFolder(const QString &appName, const QString &folder)
{
    // The two-argument arg fills %1 and %2 in one pass, so a “%” inside the app name is not taken
    // for a placeholder.
    return QStringLiteral("This copy of %1 doesn’t update itself, because others can change the folder “%2” that holds it.")
        .arg(appName, folder);
}

QString UpdateError::foreignFolder(const QString &appName, const QString &folder)
{
    return QStringLiteral("This copy of %1 doesn’t update itself, because the folder “%2” that holds it isn’t yours.")
        .arg(appName, folder);
}

QString UpdateError::notInstalledPrefix()
{
    return QStringLiteral("The update couldn’t be installed: ");
}

QString UpdateError::notInstalledInTheWay(const QString &path)
{
    // The prefix ends with a colon and a space, so each of these reads as one sentence:
    // “…installed: “/x” was in the way.”
    return notInstalledPrefix() + QStringLiteral("“%1” was in the way.").arg(path);
}

QString UpdateError::notInstalledNotRemovable(const QString &path)
{
    return notInstalledPrefix() + QStringLiteral("“%1” is in the way and couldn’t be removed.").arg(path);
}

QString UpdateError::notInstalledNoCopy(const QString &folder, const QString &detail)
{
    // An empty detail adds nothing. Detail “disk full” with folder F gives “…a complete copy
    // couldn’t be made in “F” (disk full).”
    const QString reason = detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail);
    return notInstalledPrefix() + QStringLiteral("a complete copy couldn’t be made in “%1”%2.").arg(folder, reason);
}

QString UpdateError::notInstalledNotReplaced(const QString &path)
{
    return notInstalledPrefix() + QStringLiteral("“%1” couldn’t be replaced.").arg(path);
}

QString UpdateError::notInstalledNotAsVerified(const QString &folder)
{
    return notInstalledPrefix()
        + QStringLiteral("the copy made in “%1” didn’t match the downloaded update, so the app was left as it was.").arg(folder);
}

QString UpdateError::notInstalledPlaceTaken(const QString &appFolder, const QList<std::pair<QString, QString>> &copies)
{
    QString text = notInstalledPrefix() + QStringLiteral("something else took the place of “%1”.").arg(appFolder);
    // Each kept copy adds a sentence of its own after the first; with no copies only the first
    // remains. The pair (“App 2.0”, “/k”) appends “ App 2.0 is in “/k”.”
    for (const auto &[what, where] : copies)
        text += QStringLiteral(" %1 is in “%2”.").arg(what, where);
    return text;
}
