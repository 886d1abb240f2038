#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

// Whether the desktop has a tray host for Quillmere's icon, and the moment one arrives: a
// panel that starts after Quillmere (the usual race at login) still gets the icon.
//
// A host is a StatusNotifier host registered with the session's watcher
// (org.kde.StatusNotifierWatcher), or an XEmbed tray manager holding the X screen's
// _NET_SYSTEM_TRAY_S<n> selection. The answer at construction is read at once; arrivals
// come as appeared(), once.
class TrayHost : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit TrayHost(QObject *parent = nullptr);
    ~TrayHost() override;

    bool present() const { return m_statusNotifierHost || m_xembedManager; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void appeared();

private Q_SLOTS:
    void statusNotifierHostRegistered();

private:
    void followStatusNotifierWatcher();
    void askStatusNotifierWatcher();
    void followXEmbedSelection();
    void found(bool &which);

    bool m_statusNotifierHost = false;
    bool m_xembedManager = false;
    bool m_filtering = false;
    // The X atoms of the XEmbed tray's announcement; 0 off X11.
    std::uint32_t m_managerAtom = 0;
    std::uint32_t m_selectionAtom = 0;
};
