#include "SettingsTabs.h"

#include "KitBridge.h"
#include "SettingsGeneral.h"
#include "Symbols.h"
#include "Theme.h"

namespace {

// The tabs are built each time the window opens, so their glyphs take the colours of the
// appearance in force then.
QIcon glyph(const QString &symbol, const QWidget *widget)
{
    QIcon icon;
    const QColor colour = Theme::ink2.resolve(widget);
    for (const int size : {16, 32})
        icon.addPixmap(Symbols::pixmap(symbol, size, colour));
    return icon;
}

} // namespace

SettingsTabs::SettingsTabs(int tab, AboutView::Actions aboutActions, QWidget *parent)
    : QTabWidget(parent)
{
    setFixedSize(FixedSize);
    setStyleSheet(QStringLiteral("QTabWidget::tab-bar { alignment: center; }"));
    addTab(SettingsGeneral::make(this), glyph(QStringLiteral("gearshape"), this), QStringLiteral("General"));
    addTab(new AboutView(std::move(aboutActions), this), glyph(QStringLiteral("info.circle"), this),
           QStringLiteral("About"));
    if (QWidget *updates = KitBridge::updateSettingsView(this))
        addTab(updates, glyph(QStringLiteral("arrow.down"), this), QStringLiteral("Updates"));
    setCurrentIndex(tab >= 0 && tab < count() ? tab : general);
}
