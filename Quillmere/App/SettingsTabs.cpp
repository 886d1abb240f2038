#include "SettingsTabs.h"

#include "KitBridge.h"
#include "SettingsGeneral.h"
#include "Symbols.h"
#include "Theme.h"

#include <QApplication>
#include <QProxyStyle>


namespace {

// Centres the tab bar over the desktop's own style (the tab widget draws no check box or
// scroll bar of the application's style). A style sheet would centre it too, but pins the
// palette the tabs were first polished with, so they would keep the old appearance when
// the desktop's changes.
class CentredTabBarStyle : public QProxyStyle
{
public:
    static CentredTabBarStyle *shared()
    {
        static CentredTabBarStyle *style = [] {
            auto *made = new CentredTabBarStyle;
            made->setParent(qApp);
            return made;
        }();
        return style;
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_TabBar_Alignment)
            return Qt::AlignCenter;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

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
    setStyle(CentredTabBarStyle::shared());
    addTab(SettingsGeneral::make(this), QStringLiteral("General"));
    m_symbols.append(QStringLiteral("gearshape"));
    addTab(new AboutView(std::move(aboutActions), this), QStringLiteral("About"));
    m_symbols.append(QStringLiteral("info.circle"));
    if (QWidget *updates = KitBridge::updateSettingsView(this)) {
        addTab(updates, QStringLiteral("Updates"));
        m_symbols.append(QStringLiteral("arrow.down"));
    }
    drawGlyphs();
    setCurrentIndex(tab >= 0 && tab < count() ? tab : general);
}

void SettingsTabs::paintEvent(QPaintEvent *event)
{
    // The appearance changed since the glyphs were drawn: they take the new one's ink.
    if (Theme::appearance(this) != m_glyphsDrawnIn)
        drawGlyphs();
    QTabWidget::paintEvent(event);
}

void SettingsTabs::drawGlyphs()
{
    m_glyphsDrawnIn = Theme::appearance(this);
    for (int index = 0; index < m_symbols.size(); ++index)
        setTabIcon(index, glyph(m_symbols.at(index), this));
}
