#pragma once

#include "AboutView.h"

#include <QPointer>
#include <QWidget>

class SettingsTabs;

// The Settings window. Its tabs are built when it opens and let go when it closes, so it
// opens on "General" again unless asked for another tab.
class SettingsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsWindow(AboutView::Actions aboutActions, QWidget *parent = nullptr);

    // Shows the window (building its tabs on `tab` when they are gone) and brings it forward.
    void open(int tab = 0);
    SettingsTabs *tabs() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    AboutView::Actions m_aboutActions;
    QPointer<SettingsTabs> m_tabs;
};
