#pragma once

#include "NetworkPath.h"
#include "SystemEvents.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <optional>

class QSocketNotifier;

// Wake from logind on the system bus; the network path from the kernel's routing
// notifications, settled for a moment so that one change of network gives one report.
class LinuxSystemEvents : public QObject, public SystemEvents
{
    Q_OBJECT

public:
    explicit LinuxSystemEvents(std::chrono::milliseconds settle = std::chrono::milliseconds(500),
                               QObject *parent = nullptr);
    ~LinuxSystemEvents() override;

    // Only the first call starts anything.
    void start(QObject *context, Handlers handlers) override;

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    void watchNetwork();
    void drainNotifications();
    void reportPath();

    QPointer<QObject> m_context;
    Handlers m_handlers;
    bool m_started = false;
    int m_netlink = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_settle;
    std::optional<NetworkPath> m_lastPath;
};
