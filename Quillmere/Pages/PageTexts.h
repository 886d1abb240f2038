/*
 * Holds the visible strings of the Routes, Signal Log and Settings pages as inline constants and
 * small formatting functions. The inline variables give one shared object per name across every
 * file that includes this header. The functions fill placeholders with QString::arg and pick a
 * singular form only when a count is exactly 1.
 */
#pragma once

#include <QString>

// The texts the Routes, Signal Log and Settings pages show, in one place so that the
// desktop's own words (computer, notification settings) are applied once.
namespace PageTexts {

// Routes page and route cards.
inline const QString routesTitle = QStringLiteral("Routes");
inline const QString routesEmptySummary = QStringLiteral("Sets of lines you connect in one go");
inline const QString newRoute = QStringLiteral("New Route");
inline const QString newRouteHelp = QStringLiteral("A route is a set of lines you connect together");
inline const QString noRoutes = QStringLiteral("No routes yet");
// The embedded newline splits the text into two lines wherever it is drawn with line breaks
// honoured.
inline const QString noRoutesBody = QStringLiteral(
    "A route is a set of lines for one place — Office, Home, VPN.\n"
    "Pick it in the tray and its lines connect together.");
inline const QString createRoute = QStringLiteral("Create a Route");
inline const QString chooseIcon = QStringLiteral("Choose an icon");
inline const QString namePlaceholder = QStringLiteral("Name");
inline const QString active = QStringLiteral("Active");
inline const QString ejectOthers = QStringLiteral("Eject lines not on this route");
inline const QString deleteRoute = QStringLiteral("Delete route");
inline const QString reconnect = QStringLiteral("Reconnect");
inline const QString reconnectHelp = QStringLiteral("Connect any line on this route that isn’t connected");
// Ends in a space, so a name appended to it stays separated.
inline const QString switchTo = QStringLiteral("Switch to ");
inline const QString deleteMessage = QStringLiteral("Only the route is removed. Its lines stay saved and connected.");
inline const QString deleteButton = QStringLiteral("Delete Route");
inline const QString cancel = QStringLiteral("Cancel");
// The name goes between curly quotes: "Office" gives Delete the “Office” route?
inline QString deleteTitle(const QString &name)
{
    return QStringLiteral("Delete the “%1” route?").arg(name);
}

// Route diagram.
inline const QString thisComputer = QStringLiteral("This computer");
inline const QString noLines = QStringLiteral("Add a line first, then pick which lines this route connects.");
inline const QString addLine = QStringLiteral("Add a Line…");
// RouteChip uses these as its tooltip, takeOff while the line is on the route and putOn while it
// is off.
inline QString takeOff(const QString &name)
{
    return QStringLiteral("Take %1 off this route").arg(name);
}
inline QString putOn(const QString &name)
{
    return QStringLiteral("Put %1 on this route").arg(name);
}
// "Home" with on true gives "Home, on route". RouteChip sets this as its accessible name.
inline QString chipAccessible(const QString &name, bool on)
{
    return name + (on ? QStringLiteral(", on route") : QStringLiteral(", off route"));
}

// Signal Log page.
inline const QString logTitle = QStringLiteral("Signal Log");
inline const QString clear = QStringLiteral("Clear…");
inline const QString clearHelp = QStringLiteral("Remove every entry from the signal log");
inline const QString clearTitle = QStringLiteral("Clear the signal log?");
// Curly apostrophes such as can’t and aren’t are literal characters in the source, so
// QStringLiteral relies on the file being read as UTF-8.
inline const QString clearMessage =
    QStringLiteral("This can’t be undone. Your lines, routes and settings aren’t affected.");
inline QString clearEntries(qint64 count)
{
    // The first arg() fills %1 with the count and the second fills %2 with the word: 1 gives
    // "Clear 1 Entry", while 0 and 3 give "Clear 0 Entries" and "Clear 3 Entries".
    return QStringLiteral("Clear %1 %2").arg(count).arg(count == 1 ? QStringLiteral("Entry") : QStringLiteral("Entries"));
}
inline const QString noDrops = QStringLiteral("No drops");
inline const QString noDropsBody = QStringLiteral("No line has dropped. Nice and steady.");
inline const QString nothingLogged = QStringLiteral("Nothing logged yet");
inline const QString nothingLoggedBody =
    QStringLiteral("Connections, drops and recoveries are written here as they happen.");
inline const QString showEverything = QStringLiteral("Show Everything");
inline const QString today = QStringLiteral("Today");
inline const QString yesterday = QStringLiteral("Yesterday");

// Settings page and form.
inline const QString settingsTitle = QStringLiteral("Settings");
inline const QString settingsSummary = QStringLiteral("How often to check, when to reconnect, what to tell you");
inline const QString signalSection = QStringLiteral("Signal");
inline const QString checkEvery = QStringLiteral("Check servers every");
// `value` as the form shows it: a whole number for the choices, a stored value as it is.
inline QString seconds(const QString &value)
{
    // Takes text rather than a number, so "30" gives "30 seconds" and a stored value keeps
    // whatever digits it has.
    return QStringLiteral("%1 seconds").arg(value);
}
inline QString missedChecks(qint64 value)
{
    // The suffix is empty only for 1: 1 gives "after 1 missed check" and 3 gives "after 3 missed
    // checks".
    return QStringLiteral("Call a server down after %1 missed check%2").arg(value).arg(value == 1 ? QString() : QStringLiteral("s"));
}
inline const QString checkCaption = QStringLiteral(
    "Each check opens a TCP connection to the share’s port and times the handshake. No data is read. "
    "The line on the board shows the last 40 checks.");
inline const QString reconnectingSection = QStringLiteral("Reconnecting");
inline const QString reconnectAfterWake = QStringLiteral("Reconnect after the computer wakes or the network changes");
inline const QString longestWait = QStringLiteral("Longest wait between retries");
inline const QString oneMinute = QStringLiteral("1 minute");
inline const QString fiveMinutes = QStringLiteral("5 minutes");
inline const QString fifteenMinutes = QStringLiteral("15 minutes");
inline const QString retryCaption =
    QStringLiteral("Retries start after 5 seconds and double each time. A server that comes back is reconnected right away.");
inline const QString notificationsSection = QStringLiteral("Notifications");
inline const QString whenDrops = QStringLiteral("When a line drops");
inline const QString whenBack = QStringLiteral("When a line comes back");
inline const QString notificationsCaption =
    QStringLiteral("If notifications don’t appear, allow them for Quillmere in your desktop’s notification settings.");
inline const QString noNotificationServer =
    QStringLiteral("Nothing on this desktop answers for notifications right now, so none can be shown.");
inline const QString openNotificationSettings = QStringLiteral("Open Notification Settings");
inline const QString signalLogSection = QStringLiteral("Signal log");
inline const QString keepLogFor = QStringLiteral("Keep the signal log for");
inline QString days(qint64 value)
{
    // A value of 7 gives "7 days".
    return QStringLiteral("%1 days").arg(value);
}
inline const QString keepAlways = QStringLiteral("Always (last 500)");
inline const QString generalSection = QStringLiteral("General");
inline const QString openAtLogin = QStringLiteral("Open Quillmere at login");
inline const QString version = QStringLiteral("Version");
inline const QString checkForUpdates = QStringLiteral("Check for Updates…");
inline const QString welcomeGuide = QStringLiteral("Welcome guide");
inline const QString showAgain = QStringLiteral("Show Again");

} // namespace PageTexts
