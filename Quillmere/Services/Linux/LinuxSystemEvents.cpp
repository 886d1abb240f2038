#include "LinuxSystemEvents.h"

#include <QDBusConnection>
#include <QSocketNotifier>

#include <cerrno>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

LinuxSystemEvents::LinuxSystemEvents(std::chrono::milliseconds settle, QObject *parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settle);
    connect(&m_settle, &QTimer::timeout, this, &LinuxSystemEvents::reportPath);
}

LinuxSystemEvents::~LinuxSystemEvents()
{
    delete m_notifier;
    if (m_netlink >= 0)
        ::close(m_netlink);
}

void LinuxSystemEvents::start(QObject *context, Handlers handlers)
{
    if (m_started)
        return;
    m_started = true;
    m_context = context;
    m_handlers = std::move(handlers);

    // Naming the service makes the bus and QtDBus deliver the signal only from the
    // connection that owns org.freedesktop.login1, never from any other peer.
    QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"),
                                         QStringLiteral("/org/freedesktop/login1"),
                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                         QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));

    watchNetwork();
    // The first report comes after start() has returned, as every later one does.
    QMetaObject::invokeMethod(this, &LinuxSystemEvents::reportPath, Qt::QueuedConnection);
}

void LinuxSystemEvents::prepareForSleep(bool sleeping)
{
    if (sleeping || !m_context || !m_handlers.woke)
        return;
    QMetaObject::invokeMethod(m_context, m_handlers.woke, Qt::QueuedConnection);
}

void LinuxSystemEvents::watchNetwork()
{
    m_netlink = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (m_netlink < 0)
        return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (::bind(m_netlink, reinterpret_cast<const sockaddr *>(&address), sizeof address) < 0) {
        ::close(m_netlink);
        m_netlink = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_netlink, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LinuxSystemEvents::drainNotifications);
}

// What changed does not matter: the whole path is read again once things have settled.
// The timer is not restarted by later notifications, so a steady trickle of them still
// gives a report every settling period.
void LinuxSystemEvents::drainNotifications()
{
    char buffer[8192];
    while (::recv(m_netlink, buffer, sizeof buffer, MSG_DONTWAIT) > 0 || errno == ENOBUFS) {
    }
    if (!m_settle.isActive())
        m_settle.start();
}

void LinuxSystemEvents::reportPath()
{
    const NetworkPath path = NetworkPath::current();
    if (path == m_lastPath || !m_context || !m_handlers.networkPathChanged)
        return;
    m_lastPath = path;
    QMetaObject::invokeMethod(
        m_context,
        [report = m_handlers.networkPathChanged, path] { report(path.signature(), path.satisfied); },
        Qt::QueuedConnection);
}
