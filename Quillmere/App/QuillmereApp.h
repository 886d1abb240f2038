#pragma once

#include "ManagerPage.h"

#include <ShareSpec.h>

#include <QObject>
#include <QPointer>

#include <optional>

class PopoverWindow;
class SettingsWindow;
class ShareStore;
class TrayIcon;

// The application's standing surfaces around the one store: the tray icon with its
// popover, and the Settings window. Everything that opens the manager window goes through
// `showManager`, which first closes the popover.
class QuillmereApp : public QObject
{
    Q_OBJECT

public:
    explicit QuillmereApp(ShareStore &store, QObject *parent = nullptr);
    ~QuillmereApp() override;

    // Puts the icon into the tray; false when the desktop has no tray host.
    bool showTray();

    TrayIcon *tray() const { return m_tray; }
    // The popover's window, made on first use.
    PopoverWindow *popover();
    bool hasPopover() const;
    // The Settings window, made on first use.
    SettingsWindow *settings();

    void togglePopover();
    void showManager(std::optional<ManagerPage> page, bool addShare, const std::optional<ShareSpec> &edit);
    void openSettings(std::optional<int> tab = std::nullopt);
    void showWelcomeGuide();
    void quit();

private:
    ShareStore &m_store;
    TrayIcon *m_tray = nullptr;
    QPointer<PopoverWindow> m_popover;
    QPointer<SettingsWindow> m_settings;
};
