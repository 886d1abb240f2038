#pragma once

#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;
class ShareStore;

// Quillmere's tray icon: the connected drive, or the warning drive while any saved line
// waits to retry, failed, lost its server or went stale; re-evaluated on every change of
// the store. A click asks for the popover; the context menu serves hosts that never send
// one.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    explicit TrayIcon(ShareStore &store, QObject *parent = nullptr);
    ~TrayIcon() override;

    void show();
    bool isVisible() const;
    bool showsAttention() const { return m_attention; }
    // Where the icon sits on screen; empty where the host does not say.
    QRect geometry() const;

    QMenu *menu() const { return m_menu; }
    QSystemTrayIcon *icon() const { return m_icon; }

Q_SIGNALS:
    void clicked();
    void openRequested();
    void quitRequested();

private:
    void refresh();

    ShareStore &m_store;
    QSystemTrayIcon *m_icon;
    QMenu *m_menu;
    QAction *m_connectAll;
    bool m_attention = false;
};
