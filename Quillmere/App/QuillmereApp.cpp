/*
 * Ties the tray, the popover, the manager window and the Settings window to one ShareStore. The
 * constructor points the manager window's and the settings form's hooks at this object, and the
 * popover and Settings window are made on first use and deleted in the destructor. showTray shows
 * the icon only once a tray host is present, and otherwise keeps a TrayHost watching so that it
 * can try again when one appears. closeManagerWhenTrayArrives installs an application-wide event
 * filter, so that a manager window shown at launch closes when the tray arrives unless the user
 * has worked in a window first.
 */
#include "QuillmereApp.h"

#include "KitBridge.h"
#include "ManagerWindow.h"
#include "PopoverWindow.h"
#include "SettingsForm.h"
#include "SettingsWindow.h"
#include "ShareStore.h"
#include "TrayHost.h"
#include "TrayIcon.h"

#include <QApplication>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// The welcome sheet opens once the manager window has come forward.
constexpr int WelcomeDelayMs = 200;

} // namespace

QuillmereApp::QuillmereApp(ShareStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    // Update checks from every surface go through KitBridge.
    ManagerWindow::hooks().checkForUpdates = [] { KitBridge::checkForUpdates(); };
    ManagerWindow::hooks().showSettings = [this] { openSettings(); };
    SettingsForm::hooks().checkForUpdates = [] { KitBridge::checkForUpdates(); };
    SettingsForm::hooks().showManagerWindow = [this] { showManager(std::nullopt, false, std::nullopt); };
}

QuillmereApp::~QuillmereApp()
{
    // Both are made without a parent, so they are deleted here.
    delete m_popover;
    delete m_settings;
}

bool QuillmereApp::showTray()
{
    // The first call makes a TrayHost; once the icon exists, no further host is made.
    if (!m_tray && !m_trayHost) {
        m_trayHost = new TrayHost(this);
        connect(m_trayHost, &TrayHost::appeared, this, &QuillmereApp::trayHostAppeared);
    }
    // Qt settles whether the tray speaks D-Bus the first time it is asked, for the whole
    // process: it is asked only once a host is known, so that a late one is not missed.
    if (!m_tray && (!m_trayHost->present() || !QSystemTrayIcon::isSystemTrayAvailable()))
        return false;
    if (m_trayHost) {
        // Qt follows the host from here on (a panel restarting, say).
        m_trayHost->deleteLater();
        m_trayHost = nullptr;
    }
    if (!m_tray) {
        m_tray = new TrayIcon(m_store, this);
        connect(m_tray, &TrayIcon::clicked, this, &QuillmereApp::togglePopover);
        connect(m_tray, &TrayIcon::openRequested, this,
                [this] { showManager(std::nullopt, false, std::nullopt); });
        connect(m_tray, &TrayIcon::quitRequested, this, &QuillmereApp::quit);
    }
    m_tray->show();
    return true;
}

void QuillmereApp::trayHostAppeared()
{
    if (!showTray())
        return;
    // Read before stopAwaitingTray clears the flag.
    const bool closeManager = m_managerAwaitsTray;
    stopAwaitingTray();
    if (ManagerWindow *window = ManagerWindow::instance(); closeManager && window && window->isVisible())
        window->close();
}

void QuillmereApp::closeManagerWhenTrayArrives()
{
    // Does nothing when the tray is already shown or a wait is already on.
    if (m_tray || m_managerAwaitsTray)
        return;
    m_managerAwaitsTray = true;
    qApp->installEventFilter(this);
}

void QuillmereApp::stopAwaitingTray()
{
    if (!m_managerAwaitsTray)
        return;
    m_managerAwaitsTray = false;
    qApp->removeEventFilter(this);
}

bool QuillmereApp::eventFilter(QObject *watched, QEvent *event)
{
    // Any click, key or scroll in Quillmere's windows is the user at work there.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        // Only events aimed at widgets count; the filter never consumes an event.
        if (watched->isWidgetType())
            stopAwaitingTray();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool QuillmereApp::hasPopover() const
{
    return !m_popover.isNull();
}

PopoverWindow *QuillmereApp::popover()
{
    if (!m_popover) {
        PopoverActions actions;
        actions.showManager = [this](std::optional<ManagerPage> page, bool addShare,
                                     const std::optional<ShareSpec> &edit) { showManager(page, addShare, edit); };
        actions.checkForUpdates = [] { KitBridge::checkForUpdates(); };
        actions.quit = [this] { quit(); };
        // No parent is given; the destructor deletes it.
        m_popover = new PopoverWindow(m_store, std::move(actions));
    }
    return m_popover;
}

SettingsWindow *QuillmereApp::settings()
{
    if (!m_settings) {
        AboutView::Actions about;
        about.checkForUpdates = [] { KitBridge::checkForUpdates(); };
        about.showWelcomeGuide = [this] { showWelcomeGuide(); };
        m_settings = new SettingsWindow(std::move(about));
    }
    return m_settings;
}

void QuillmereApp::togglePopover()
{
    // Without a tray, the popover receives an empty rectangle.
    popover()->toggle(m_tray ? m_tray->geometry() : QRect());
}

void QuillmereApp::showManager(std::optional<ManagerPage> page, bool addShare, const std::optional<ShareSpec> &edit)
{
    // The popover closes before the manager window comes forward.
    if (m_popover)
        m_popover->close();
    ManagerWindow::show(page, addShare, edit);
}

void QuillmereApp::openSettings(std::optional<int> tab)
{
    settings()->open(tab);
}

void QuillmereApp::showWelcomeGuide()
{
    showManager(std::nullopt, false, std::nullopt);
    // The timer's context is the store, so the flag is not set if the store is gone by then.
    QTimer::singleShot(WelcomeDelayMs, &m_store, [store = &m_store] { store->setShowWelcome(true); });
}

void QuillmereApp::quit()
{
    // The popover is closed before the event loop is asked to end.
    if (m_popover)
        m_popover->close();
    QApplication::quit();
}
