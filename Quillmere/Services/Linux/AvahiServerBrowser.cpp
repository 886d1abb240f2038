#include "AvahiServerBrowser.h"

#include "ServerList.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString avahiService = QStringLiteral("org.freedesktop.Avahi");
const QString serverInterface = QStringLiteral("org.freedesktop.Avahi.Server");
const QString browserInterface = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");
constexpr int anyInterface = -1;
constexpr int anyProtocol = -1;
constexpr int callTimeoutMs = 5000;
constexpr int resolveTimeoutMs = 5000;
constexpr double browsingSeconds = 6.0;

QDBusConnection bus()
{
    return QDBusConnection::systemBus();
}

QDBusMessage serverCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(avahiService, QStringLiteral("/"), serverInterface, method);
    message.setArguments(arguments);
    return message;
}

template<typename Handler>
void whenAnswered(const QDBusPendingCall &call, QObject *context, Handler handler)
{
    auto *watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, handler] {
        watcher->deleteLater();
        handler(*watcher);
    });
}

} // namespace

AvahiServerBrowser::AvahiServerBrowser(std::shared_ptr<Clock> clock, QObject *parent)
    : ServerBrowser(parent)
    , m_clock(std::move(clock))
{
}

AvahiServerBrowser::~AvahiServerBrowser()
{
    freeBrowsers();
}

QList<ShareProtocol> AvahiServerBrowser::browsedProtocols()
{
    return {ShareProtocol::smb, ShareProtocol::afp, ShareProtocol::nfs, ShareProtocol::webdav};
}

void AvahiServerBrowser::start()
{
    if (m_started)
        return;
    m_started = true;
    setBrowsing(true);
    subscribe();

    const quint64 generation = ++m_generation;
    for (const ShareProtocol proto : browsedProtocols()) {
        const QDBusMessage message = serverCall(
            QStringLiteral("ServiceBrowserNew"),
            {anyInterface, anyProtocol, proto.bonjourType(), QStringLiteral("local"), 0u});
        ++m_awaitedBrowsers;
        whenAnswered(bus().asyncCall(message, callTimeoutMs), this,
                     [this, generation, proto](QDBusPendingCallWatcher &watcher) {
                         const QDBusPendingReply<QDBusObjectPath> reply = watcher;
                         browserMade(generation, proto, reply.isError() ? QString() : reply.value().path());
                     });
    }

    m_clock->after(browsingSeconds, this, [this, generation] {
        if (generation == m_generation)
            setBrowsing(false);
    });
}

void AvahiServerBrowser::stop()
{
    freeBrowsers();
    m_started = false;
    ++m_generation;
    m_awaitedBrowsers = 0;
    m_early.clear();
    m_asked.clear();
    setBrowsing(false);
}

void AvahiServerBrowser::freeBrowsers()
{
    for (auto it = m_browsers.cbegin(); it != m_browsers.cend(); ++it) {
        const QDBusMessage message =
            QDBusMessage::createMethodCall(avahiService, it.key(), browserInterface, QStringLiteral("Free"));
        bus().asyncCall(message, callTimeoutMs);
    }
    m_browsers.clear();
}

// Avahi may announce results before the reply that names the browser arrives, so the
// signals are subscribed for every path up front.
void AvahiServerBrowser::subscribe()
{
    if (m_subscribed)
        return;
    m_subscribed = true;
    QDBusConnection connection = bus();
    const QString anyPath;
    connection.connect(avahiService, anyPath, browserInterface, QStringLiteral("ItemNew"), this,
                       SLOT(itemNew(int, int, QString, QString, QString, uint)));
    connection.connect(avahiService, anyPath, browserInterface, QStringLiteral("ItemRemove"), this,
                       SLOT(itemRemove(int, int, QString, QString, QString, uint)));
    connection.connect(avahiService, anyPath, browserInterface, QStringLiteral("CacheExhausted"), this,
                       SLOT(cacheExhausted()));
    connection.connect(avahiService, anyPath, browserInterface, QStringLiteral("AllForNow"), this,
                       SLOT(allForNow()));
}

void AvahiServerBrowser::browserMade(quint64 generation, ShareProtocol proto, const QString &path)
{
    if (generation != m_generation) {
        if (!path.isEmpty()) {
            bus().asyncCall(QDBusMessage::createMethodCall(avahiService, path, browserInterface, QStringLiteral("Free")),
                            callTimeoutMs);
        }
        return;
    }
    --m_awaitedBrowsers;
    if (!path.isEmpty()) {
        m_browsers.insert(path, Browser{proto, {}, false});
        for (const Report &report : m_early.take(path))
            apply(path, report);
    }
    if (m_awaitedBrowsers == 0)
        m_early.clear();
}

void AvahiServerBrowser::itemNew(int interface, int protocol, const QString &name, const QString &, const QString &,
                                 uint)
{
    receive(message().path(), Report{Change::added, Sighting{interface, protocol, name}});
}

void AvahiServerBrowser::itemRemove(int interface, int protocol, const QString &name, const QString &,
                                    const QString &, uint)
{
    receive(message().path(), Report{Change::removed, Sighting{interface, protocol, name}});
}

void AvahiServerBrowser::cacheExhausted()
{
    receive(message().path(), Report{Change::complete, {}});
}

void AvahiServerBrowser::allForNow()
{
    receive(message().path(), Report{Change::complete, {}});
}

void AvahiServerBrowser::receive(const QString &path, const Report &report)
{
    if (m_browsers.contains(path))
        apply(path, report);
    else if (m_awaitedBrowsers > 0)
        m_early[path].append(report);
}

void AvahiServerBrowser::apply(const QString &path, const Report &report)
{
    Browser &browser = m_browsers[path];
    switch (report.change) {
    case Change::added:
        if (browser.sightings.contains(report.sighting))
            return;
        browser.sightings.append(report.sighting);
        break;
    case Change::removed:
        if (!browser.sightings.removeOne(report.sighting))
            return;
        break;
    case Change::complete:
        if (browser.complete)
            return;
        browser.complete = true;
        break;
    }
    if (browser.complete)
        publish(browser);
}

void AvahiServerBrowser::publish(Browser &browser)
{
    QStringList names;
    for (const Sighting &sighting : std::as_const(browser.sightings)) {
        if (!names.contains(sighting.name))
            names << sighting.name;
    }
    QList<DiscoveredServer> servers = this->servers();
    QStringList unresolved = ServerList::update(servers, browser.proto, names);
    setServers(servers);

    // A server listed without an address by an earlier start lost its answer when that start
    // stopped: it is asked for again, like a newcomer, once per start.
    for (const DiscoveredServer &server : std::as_const(servers)) {
        if (server.proto == browser.proto && !server.host && !unresolved.contains(server.name))
            unresolved << server.name;
    }
    for (const QString &name : std::as_const(unresolved)) {
        const QString key = DiscoveredServer{name, browser.proto, std::nullopt, std::nullopt}.id();
        const auto sighting =
            std::find_if(browser.sightings.cbegin(), browser.sightings.cend(),
                         [&name](const Sighting &candidate) { return ServerList::sameName(candidate.name, name); });
        if (sighting == browser.sightings.cend() || m_asked.contains(key))
            continue;
        m_asked.insert(key);
        resolve(browser.proto, *sighting);
    }
}

void AvahiServerBrowser::resolve(ShareProtocol proto, const Sighting &sighting)
{
    const QDBusMessage message = serverCall(QStringLiteral("ResolveService"),
                                            {sighting.interface, sighting.protocol, sighting.name,
                                             proto.bonjourType(), QStringLiteral("local"), anyProtocol, 0u});
    const quint64 generation = m_generation;
    whenAnswered(bus().asyncCall(message, resolveTimeoutMs), this,
                 [this, generation, proto, name = sighting.name](QDBusPendingCallWatcher &watcher) {
                     const QDBusMessage reply = watcher.reply();
                     if (generation != m_generation || reply.type() != QDBusMessage::ReplyMessage)
                         return;
                     const QVariantList values = reply.arguments();
                     if (values.size() < 9)
                         return;
                     QList<DiscoveredServer> servers = this->servers();
                     if (ServerList::resolve(servers, proto, name, values.at(5).toString(), values.at(8).toInt()))
                         setServers(servers);
                 });
}
