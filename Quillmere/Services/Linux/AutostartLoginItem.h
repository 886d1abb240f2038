#pragma once

#include "LoginItem.h"

#include <QString>
#include <QStringList>

// Opening at login as an XDG autostart entry, "<app id>.desktop" in the user's autostart
// folder, which every desktop session reads.
class AutostartLoginItem : public LoginItem
{
public:
    // `command` is the program and its arguments as the session should start them.
    AutostartLoginItem(const QString &appId, const QStringList &command,
                       const QString &autostartFolder = standardFolder());

    std::optional<QString> set(bool on) override;
    // True while the entry exists and the desktop has not been told to skip it.
    bool isEnabled() const override;

    QString entryPath() const;

    // $XDG_CONFIG_HOME/autostart
    static QString standardFolder();
    // An Exec= value that the desktop splits back into exactly these arguments.
    static QString execValue(const QStringList &arguments);

private:
    QString m_appId;
    QStringList m_command;
    QString m_folder;
};
