/*
 * Finds a desktop settings program that can open its notification page. chosen() walks the fixed
 * launcher table in order and asks the finder for each program's path. It returns the first
 * installed launcher whose desktop appears in the colon-separated XDG_CURRENT_DESKTOP, or else the
 * first installed one. isAvailable() and open() both recompute this on every call. The default
 * constructor searches PATH and starts a detached process; the other constructor takes both as
 * functions.
 */
#include "DesktopNotificationSettings.h"

#include <QProcess>
#include <QStandardPaths>

DesktopNotificationSettings::DesktopNotificationSettings()
    : DesktopNotificationSettings(
          qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
          [](const QString &program) { return QStandardPaths::findExecutable(program); },
          [](const QString &path, const QStringList &arguments) { return QProcess::startDetached(path, arguments); })
{
}

DesktopNotificationSettings::DesktopNotificationSettings(const QString &currentDesktop, Finder finder, Starter starter)
    : m_currentDesktop(currentDesktop)
    , m_finder(std::move(finder))
    , m_starter(std::move(starter))
{
}

const QList<DesktopNotificationSettings::Launcher> &DesktopNotificationSettings::launchers()
{
    static const QList<Launcher> list{
        {QStringLiteral("gnome-control-center"), {QStringLiteral("notifications")}, QStringLiteral("GNOME")},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_notifications")}, QStringLiteral("KDE")},
        {QStringLiteral("kcmshell6"), {QStringLiteral("kcm_notifications")}, QStringLiteral("KDE")},
        {QStringLiteral("kcmshell5"), {QStringLiteral("kcm_notifications")}, QStringLiteral("KDE")},
        {QStringLiteral("xfce4-notifyd-config"), {}, QStringLiteral("XFCE")},
        {QStringLiteral("cinnamon-settings"), {QStringLiteral("notifications")}, QStringLiteral("X-Cinnamon")},
        {QStringLiteral("mate-notification-properties"), {}, QStringLiteral("MATE")},
    };
    return list;
}

std::optional<DesktopNotificationSettings::Launcher> DesktopNotificationSettings::chosen() const
{
    // For "ubuntu:GNOME" this gives "ubuntu" and "GNOME", so the GNOME launcher matches; an unset
    // variable gives an empty list, and only the fallback can be chosen.
    const QStringList current = m_currentDesktop.split(u':', Qt::SkipEmptyParts);
    std::optional<Launcher> fallback;
    for (const Launcher &launcher : launchers()) {
        const QString path = m_finder(launcher.program);
        if (path.isEmpty())
            continue;
        Launcher found = launcher;
        found.program = path;
        // Table order decides between launchers of the same desktop: on KDE with both
        // systemsettings and kcmshell6 installed, systemsettings wins.
        if (current.contains(launcher.desktop, Qt::CaseInsensitive))
            return found;
        // Only the first installed launcher is kept as the fallback; later ones never replace it.
        if (!fallback)
            fallback = found;
    }
    return fallback;
}

bool DesktopNotificationSettings::isAvailable() const
{
    return chosen().has_value();
}

void DesktopNotificationSettings::open()
{
    // Nothing is started when no launcher is installed.
    if (const std::optional<Launcher> launcher = chosen())
        m_starter(launcher->program, launcher->arguments);
}
