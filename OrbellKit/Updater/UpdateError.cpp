#include "UpdateError.h"

QString UpdateError::checkFailed()
{
    return QStringLiteral("Couldn’t check for updates. Check your internet connection and try again.");
}

QString UpdateError::downloadFailedPrefix()
{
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

QString UpdateError::tooDeep(int levels)
{
    return QStringLiteral("The update couldn’t be unpacked, because its folders are nested more than %1 levels deep.")
        .arg(levels);
}

QString UpdateError::nameNotUtf8()
{
    return QStringLiteral("The update couldn’t be unpacked, because a file name in it isn’t valid UTF-8.");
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
    return notInstalledPrefix() + QStringLiteral("“%1” was in the way.").arg(path);
}

QString UpdateError::notInstalledNotRemovable(const QString &path)
{
    return notInstalledPrefix() + QStringLiteral("“%1” is in the way and couldn’t be removed.").arg(path);
}

QString UpdateError::notInstalledNoCopy(const QString &folder, const QString &detail)
{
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
    for (const auto &[what, where] : copies)
        text += QStringLiteral(" %1 is in “%2”.").arg(what, where);
    return text;
}
