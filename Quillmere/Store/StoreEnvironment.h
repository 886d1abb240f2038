#pragma once

#include "Clock.h"
#include "Desktop.h"
#include "Keychain.h"
#include "LoginItem.h"
#include "MountTableSource.h"
#include "Mounter.h"
#include "NotificationSettings.h"
#include "Notifier.h"
#include "PasswordPrompt.h"
#include "ServerProbe.h"
#include "StaleCheck.h"
#include "SystemEvents.h"

#include <QString>

#include <memory>

// Everything outside the store that it reaches: the platform services, the clock and
// where its files and settings live. Tests build one from fakes and temporary folders.
struct StoreServices
{
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Mounter> mounter;
    std::shared_ptr<Keychain> keychain;
    std::shared_ptr<Notifier> notifier;
    std::shared_ptr<LoginItem> loginItem;
    std::shared_ptr<MountTableSource> mountTable;
    std::shared_ptr<ServerProbe> probe;
    std::shared_ptr<StaleCheck> staleCheck;
    std::shared_ptr<PasswordPrompt> passwordPrompt;
    std::shared_ptr<SystemEvents> systemEvents;
    std::shared_ptr<Desktop> desktop;
    // None where the desktop offers no settings program to open.
    std::shared_ptr<NotificationSettings> notificationSettings;
};

struct StoreEnvironment
{
    StoreServices services;
    QString dataFolder;   // holds "shares.json" and "activity.json"
    QString settingsFile; // INI

    // The user's folders ($XDG_DATA_HOME/Quillmere, $XDG_CONFIG_HOME/Quillmere) and the
    // services of this desktop.
    static StoreEnvironment standard();
};
