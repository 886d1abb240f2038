#pragma once

#include "AboutView.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class SettingsTabs;

// The Settings window. Its tabs are built when it opens and let go when it closes, so it
// opens on "General" again unless asked for another tab; while it is open, the tab the
// user chose stays.
class SettingsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsWindow(AboutView::Actions aboutActions, QWidget *parent = nullptr);

    // Shows the window and brings it forward, on `tab` when given; otherwise on the tab it
    // shows, or "General" when its tabs are built anew.
    void open(std::optional<int> tab = std::nullopt);
    SettingsTabs *tabs() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    AboutView::Actions m_aboutActions;
    QPointer<SettingsTabs> m_tabs;
};
