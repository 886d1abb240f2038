#include "AvahiServerBrowser.h"

#include "ServerList.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <algorithm>
#include <cmath>

namespace {

const QString avahiService = QStringLiteral("org.freedesktop.Avahi");
const QString serverInterface = QStringLiteral("org.freedesktop.Avahi.Server");
const QString browserInterface = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");
constexpr int anyInterface = -1;
constexpr int anyProtocol = -1;
constexpr int callTimeoutMs = 5000;
constexpr int resolveTimeoutMs = 5000;
constexpr double browsingSeconds = 6.0;
constexpr double firstRetrySeconds = 2.0;
constexpr double lastRetrySeconds = 30.0;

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

// A TXT record's entries as avahi sends them (aay), whether or not the type is registered.
QList<QByteArray> txtEntries(const QVariant &value)
{
    QList<QByteArray> entries;
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        value.value<QDBusArgument>() >> entries;
    else
        entries = value.value<QList<QByteArray>>();
    return entries;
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
    const QStringList asked = m_resolutions.keys();
    for (const QString &id : asked)
        forget(id);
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
        publish(browser, report.change == Change::added ? report.sighting.name : QString());
}

void AvahiServerBrowser::publish(const Browser &browser, const QString &announced)
{
    QStringList names;
    for (const Sighting &sighting : std::as_const(browser.sightings)) {
        if (!names.contains(sighting.name))
            names << sighting.name;
    }
    QList<DiscoveredServer> servers = this->servers();
    ServerList::update(servers, browser.proto, names);
    setServers(servers);

    const QStringList asked = m_resolutions.keys();
    for (const QString &id : asked) {
        if (std::none_of(servers.cbegin(), servers.cend(), [&id](const DiscoveredServer &s) { return s.id() == id; }))
            forget(id);
    }
    // Every server listed without an address is asked about once per start: a newcomer, and
    // one whose answer an earlier start's stop cut off. A server that failed to resolve is
    // asked again at once when it is announced anew, and otherwise on its retry schedule.
    for (const DiscoveredServer &server : std::as_const(servers)) {
        if (server.proto != browser.proto || server.host)
            continue;
        const auto known = m_resolutions.constFind(server.id());
        const bool reannounced = !announced.isNull() && ServerList::sameName(server.name, announced);
        if (known == m_resolutions.cend() || (reannounced && !known->answering))
            resolve(browser, server);
    }
}

void AvahiServerBrowser::resolve(const Browser &browser, const DiscoveredServer &server)
{
    const auto sighting =
        std::find_if(browser.sightings.cbegin(), browser.sightings.cend(),
                     [&server](const Sighting &candidate) { return ServerList::sameName(candidate.name, server.name); });
    if (sighting == browser.sightings.cend())
        return;
    Resolution &resolution = m_resolutions[server.id()];
    if (resolution.retry)
        resolution.retry->cancel();
    resolution.retry.reset();
    resolution.answering = true;
    resolution.ask = ++m_asks;

    const QDBusMessage message = serverCall(QStringLiteral("ResolveService"),
                                            {sighting->interface, sighting->protocol, sighting->name,
                                             browser.proto.bonjourType(), QStringLiteral("local"), anyProtocol, 0u});
    whenAnswered(bus().asyncCall(message, resolveTimeoutMs), this,
                 [this, id = server.id(), ask = resolution.ask](QDBusPendingCallWatcher &watcher) {
                     resolved(id, ask, watcher.reply());
                 });
}

void AvahiServerBrowser::resolved(const QString &id, quint64 ask, const QDBusMessage &reply)
{
    if (const auto resolution = m_resolutions.find(id); resolution != m_resolutions.end() && resolution->ask == ask)
        resolution->answering = false;
    else
        return;

    QList<DiscoveredServer> servers = this->servers();
    const auto server = std::find_if(servers.begin(), servers.end(), [&id](const DiscoveredServer &s) { return s.id() == id; });
    if (server == servers.end())
        return;
    bool located = false;
    const QVariantList values = reply.arguments();
    if (reply.type() == QDBusMessage::ReplyMessage && values.size() >= 9) {
        const std::optional<QString> path =
            ServerList::advertisedPath(server->proto, values.size() > 9 ? txtEntries(values.at(9)) : QList<QByteArray>());
        ServerList::resolve(servers, server->proto, server->name, values.at(5).toString(), values.at(8).toInt(), path);
        located = server->host.has_value();
        setServers(servers);
    }

    // Whoever heard of the change may have stopped or restarted the browser.
    const auto resolution = m_resolutions.find(id);
    if (resolution == m_resolutions.end() || resolution->ask != ask)
        return;
    if (located) {
        resolution->failures = 0;
        return;
    }
    // Avahi gave up (one lost answer is enough) or named no host: try again later, less
    // often the longer it fails.
    ++resolution->failures;
    const double delay = std::min(lastRetrySeconds, std::ldexp(firstRetrySeconds, resolution->failures - 1));
    resolution->retry = m_clock->after(delay, this, [this, id, ask] { retry(id, ask); });
}

void AvahiServerBrowser::retry(const QString &id, quint64 ask)
{
    const auto resolution = m_resolutions.constFind(id);
    if (resolution == m_resolutions.cend() || resolution->ask != ask || resolution->answering)
        return;
    const QList<DiscoveredServer> servers = this->servers();
    const auto server = std::find_if(servers.cbegin(), servers.cend(), [&id](const DiscoveredServer &s) { return s.id() == id; });
    if (server == servers.cend() || server->host)
        return;
    for (const Browser &browser : std::as_const(m_browsers)) {
        if (browser.proto == server->proto) {
            resolve(browser, *server);
            return;
        }
    }
}

void AvahiServerBrowser::forget(const QString &id)
{
    const Resolution resolution = m_resolutions.take(id);
    if (resolution.retry)
        resolution.retry->cancel();
}
