#pragma once

#include "ManagerPage.h"

#include <ShareSpec.h>

#include <QObject>
#include <QPointer>

#include <optional>

class PopoverWindow;
class SettingsWindow;
class ShareStore;
class TrayHost;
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

    // Puts the icon into the tray; false when the desktop has no tray host yet. Then the
    // icon goes into the tray as soon as one arrives.
    bool showTray();
    // The manager window was opened only for want of a tray: a tray host that arrives later
    // takes the application back into the tray, as at a launch with a tray, unless the user
    // has used the window by then.
    void closeManagerWhenTrayArrives();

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void trayHostAppeared();
    void stopAwaitingTray();

    ShareStore &m_store;
    TrayIcon *m_tray = nullptr;
    // Until the icon is in the tray: whether and when a tray host exists.
    TrayHost *m_trayHost = nullptr;
    bool m_managerAwaitsTray = false;
    QPointer<PopoverWindow> m_popover;
    QPointer<SettingsWindow> m_settings;
};
