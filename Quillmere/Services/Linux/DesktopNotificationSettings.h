#pragma once

#include "NotificationSettings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Opens the notification page of the desktop's settings program: the first installed of a
// short list, the current desktop's own first. Each is started directly with a fixed
// argument list, never through a shell.
class DesktopNotificationSettings : public NotificationSettings
{
public:
    struct Launcher
    {
        QString program;
        QStringList arguments;
        QString desktop; // as XDG_CURRENT_DESKTOP names it

        bool operator==(const Launcher &) const = default;
    };

    // The path of an installed program, or empty; the standard search of PATH by default.
    using Finder = std::function<QString(const QString &program)>;
    using Starter = std::function<bool(const QString &path, const QStringList &arguments)>;

    DesktopNotificationSettings();
    DesktopNotificationSettings(const QString &currentDesktop, Finder finder, Starter starter);

    bool isAvailable() const override;
    void open() override;

    // The one that open() starts, with its program resolved to a path.
    std::optional<Launcher> chosen() const;
    static const QList<Launcher> &launchers();

private:
    QString m_currentDesktop;
    Finder m_finder;
    Starter m_starter;
};
