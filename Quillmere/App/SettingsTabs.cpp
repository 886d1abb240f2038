#include "SettingsTabs.h"

#include "KitBridge.h"
#include "SettingsGeneral.h"
#include "Symbols.h"

SettingsTabs::SettingsTabs(int tab, AboutView::Actions aboutActions, QWidget *parent)
    : QTabWidget(parent)
{
    setFixedSize(FixedSize);
    setDocumentMode(true);
    addTab(SettingsGeneral::make(this), Symbols::icon(QStringLiteral("gearshape")), QStringLiteral("General"));
    addTab(new AboutView(std::move(aboutActions), this), Symbols::icon(QStringLiteral("info.circle")),
           QStringLiteral("About"));
    if (QWidget *updates = KitBridge::updateSettingsView(this))
        addTab(updates, Symbols::icon(QStringLiteral("arrow.down")), QStringLiteral("Updates"));
    setCurrentIndex(tab >= 0 && tab < count() ? tab : general);
}
