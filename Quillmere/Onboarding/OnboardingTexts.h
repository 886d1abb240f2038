#pragma once

#include <QString>
#include <QStringList>

#include <utility>

// Every text the welcome guide shows, in one place.
namespace OnboardingTexts {

inline const QString skip = QStringLiteral("Skip");
inline const QString back = QStringLiteral("Back");
inline const QString next = QStringLiteral("Continue");
inline const QString done = QStringLiteral("Done");
inline const QString addFirstLine = QStringLiteral("Add Your First Line");
// "Step 1 of 4"
inline QString step(int index, int count)
{
    return QStringLiteral("Step %1 of %2").arg(index + 1).arg(count);
}

inline const QStringList boardBullets{
    QStringLiteral("SMB, AFP, NFS and WebDAV, side by side on one board"),
    QStringLiteral("Latency and free space as plain figures at the end of each line"),
    QStringLiteral("The same lines in the tray, one click to connect or eject"),
};
inline const QStringList holdBullets{
    QStringLiteral("Reconnects after sleep and network changes"),
    QStringLiteral("Backs off politely while a server is down, then reconnects the moment it answers"),
    QStringLiteral("Passwords stay in your keyring"),
};
// The menu commands' shortcuts: keys, then what they do.
inline const QList<std::pair<QString, QString>> shortcuts{
    {QStringLiteral("Ctrl+N"), QStringLiteral("Add a line")},
    {QStringLiteral("Shift+Ctrl+K"), QStringLiteral("Connect all lines")},
    {QStringLiteral("Ctrl+R"), QStringLiteral("Check servers now")},
    {QStringLiteral("Ctrl+1 – Ctrl+4"), QStringLiteral("Lines, Routes, Signal Log, Settings")},
};

inline const QString allowNotifications = QStringLiteral("Allow Notifications…");
inline const QString notificationsRequested = QStringLiteral("Notifications Requested");
inline const QString notificationsNote =
    QStringLiteral("Change this any time in your desktop’s notification settings.");
inline const QString noNotificationServer = QStringLiteral("No Notification Service");
inline const QString noNotificationServerNote =
    QStringLiteral("Nothing on this desktop answered for notifications, so Quillmere’s can’t be shown yet.");

inline const QString thisComputer = QStringLiteral("This computer");

} // namespace OnboardingTexts
