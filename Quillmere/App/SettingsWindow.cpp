/*
 * A top-level window that holds SettingsTabs. `open` builds the tabs lazily, and `closeEvent`
 * deletes them. The QPointer `m_tabs` then reads null, so the next `open` rebuilds the tabs on the
 * asked tab, or on General. The window paints its own background in the theme's paper colour.
 */
#include "SettingsWindow.h"

#include "SettingsTabs.h"
#include "Theme.h"
#include "TrayIcons.h"

#include <QCloseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow(AboutView::Actions aboutActions, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_aboutActions(std::move(aboutActions))
{
    setWindowTitle(QStringLiteral("Settings"));
    setWindowIcon(TrayIcons::application());
    setFixedSize(SettingsTabs::FixedSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Escape and the desktop's close keys (Ctrl+W) close it, as they close the guide.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    new QShortcut(QKeySequence::Close, this, this, &QWidget::close);
}

void SettingsWindow::open(std::optional<int> tab)
{
    if (!m_tabs) {
        // A tab index out of range falls back to General inside SettingsTabs' constructor.
        m_tabs = new SettingsTabs(tab.value_or(SettingsTabs::general), m_aboutActions, this);
        layout()->addWidget(m_tabs);
    } else if (tab) {
        m_tabs->setCurrentIndex(*tab);
    }
    show();
    raise();
    activateWindow();
}

SettingsTabs *SettingsWindow::tabs() const
{
    return m_tabs;
}

void SettingsWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::paper.resolve(this));
}

void SettingsWindow::closeEvent(QCloseEvent *event)
{
    // Deleting the tabs empties the QPointer, so the next `open` builds them anew.
    delete m_tabs;
    QWidget::closeEvent(event);
}
