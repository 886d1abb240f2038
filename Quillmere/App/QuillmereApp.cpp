#include "QuillmereApp.h"

#include "KitBridge.h"
#include "ManagerWindow.h"
#include "PopoverWindow.h"
#include "SettingsForm.h"
#include "SettingsWindow.h"
#include "ShareStore.h"
#include "TrayIcon.h"

#include <QApplication>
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
    ManagerWindow::hooks().checkForUpdates = [] { KitBridge::checkForUpdates(); };
    ManagerWindow::hooks().showSettings = [this] { openSettings(); };
    SettingsForm::hooks().checkForUpdates = [] { KitBridge::checkForUpdates(); };
    SettingsForm::hooks().showManagerWindow = [this] { showManager(std::nullopt, false, std::nullopt); };
}

QuillmereApp::~QuillmereApp()
{
    delete m_popover;
    delete m_settings;
}

bool QuillmereApp::showTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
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
    popover()->toggle(m_tray ? m_tray->geometry() : QRect());
}

void QuillmereApp::showManager(std::optional<ManagerPage> page, bool addShare, const std::optional<ShareSpec> &edit)
{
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
    QTimer::singleShot(WelcomeDelayMs, &m_store, [store = &m_store] { store->setShowWelcome(true); });
}

void QuillmereApp::quit()
{
    if (m_popover)
        m_popover->close();
    QApplication::quit();
}
