#include "AppDelegate.h"

#include "DemoBridge.h"
#include "DeveloperModes.h"
#include "FlowTest.h"
#include "KitBridge.h"
#include "ManagerSheets.h"
#include "QuillmereApp.h"
#include "ShareStore.h"
#include "Snapshot.h"
#include "Theme.h"

AppDelegate::AppDelegate(QuillmereApp &app, ShareStore &store, QObject *parent)
    : QObject(parent)
    , m_app(app)
    , m_store(store)
{
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (DeveloperModes::isOn(DeveloperModes::flowTest)) {
        FlowTest::run();
        return;
    }

    KitBridge::start({Theme::brandBlue.resolve(Appearance::light), Theme::brandSky.resolve(Appearance::light)});

    if (DeveloperModes::isOn(DeveloperModes::demo)) {
        DemoBridge::run();
        return;
    }

    if (DeveloperModes::isOn(DeveloperModes::snapshot)) {
        Snapshot::run(m_store); // loads the demo data first
        return;
    }

    // Without a tray host the manager window is the application's face, shown at launch.
    const bool inTray = m_app.showTray();

    m_store.start();

    const bool windowDue = m_store.shares().isEmpty() || ManagerSheets::welcomeDue(m_store);
    if (inTray && !windowDue)
        return;
    m_app.showManager(ManagerPage::shares, false, std::nullopt);
    if (!inTray && !windowDue)
        m_app.closeManagerWhenTrayArrives();
}

void AppDelegate::reopen(const QString &activationToken)
{
    // Qt's Wayland platform activates the next window it brings forward with the token in
    // this variable, and clears it. Elsewhere it stays unused: it must not reach the
    // programs Quillmere starts later.
    constexpr char variable[] = "XDG_ACTIVATION_TOKEN";
    if (!activationToken.isEmpty())
        qputenv(variable, activationToken.toUtf8());
    m_app.showManager(std::nullopt, false, std::nullopt);
    if (!activationToken.isEmpty())
        qunsetenv(variable);
}
