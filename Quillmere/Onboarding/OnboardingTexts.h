#pragma once

#include <QKeySequence>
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
// The menu commands' shortcuts: keys, then what they do. The keys read as the menus show
// them, in the desktop's own form ("Ctrl+Shift+K").
inline QList<std::pair<QString, QString>> shortcuts()
{
    const auto keys = [](QKeyCombination combination) {
        return QKeySequence(combination).toString(QKeySequence::NativeText);
    };
    return {
        {keys(Qt::CTRL | Qt::Key_N), QStringLiteral("Add a line")},
        {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_K), QStringLiteral("Connect all lines")},
        {keys(Qt::CTRL | Qt::Key_R), QStringLiteral("Check servers now")},
        {keys(Qt::CTRL | Qt::Key_1) + QStringLiteral(" – ") + keys(Qt::CTRL | Qt::Key_4),
         QStringLiteral("Lines, Routes, Signal Log, Settings")},
    };
}

// Linux asks no one's permission for notifications: the guide checks that a notification
// service answers.
inline const QString checkNotifications = QStringLiteral("Check Notifications");
inline const QString notificationsReady = QStringLiteral("Notifications Ready");
inline const QString notificationsNote =
    QStringLiteral("Change this any time in your desktop’s notification settings.");
inline const QString noNotificationServer = QStringLiteral("No Notification Service");
inline const QString noNotificationServerNote =
    QStringLiteral("Nothing on this desktop answered for notifications, so Quillmere’s can’t be shown yet.");

inline const QString thisComputer = QStringLiteral("This computer");

} // namespace OnboardingTexts
