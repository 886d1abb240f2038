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
const QString resolverInterface = QStringLiteral("org.freedesktop.Avahi.ServiceResolver");
// The daemon caps the objects one client may hold (1024 by default); past that a service
// is resolved once instead of followed.
const QString tooManyObjects = QStringLiteral("org.freedesktop.Avahi.TooManyObjectsError");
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

void freeObject(const QString &path, const QString &interface)
{
    bus().asyncCall(QDBusMessage::createMethodCall(avahiService, path, interface, QStringLiteral("Free")), callTimeoutMs);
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
    for (const QString &path : m_resolvers.keys())
        freeObject(path, resolverInterface);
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
    m_earlyAnswers.clear();
    setBrowsing(false);
}

void AvahiServerBrowser::freeBrowsers()
{
    for (auto it = m_browsers.cbegin(); it != m_browsers.cend(); ++it)
        freeObject(it.key(), browserInterface);
    m_browsers.clear();
}

// Avahi may announce results before the reply that names the browser or resolver arrives,
// so the signals are subscribed for every path up front.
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
    connection.connect(avahiService, anyPath, resolverInterface, QStringLiteral("Found"), this,
                       SLOT(resolverFound(QDBusMessage)));
    connection.connect(avahiService, anyPath, resolverInterface, QStringLiteral("Failure"), this,
                       SLOT(resolverFailed(QDBusMessage)));
}

void AvahiServerBrowser::browserMade(quint64 generation, ShareProtocol proto, const QString &path)
{
    if (generation != m_generation) {
        if (!path.isEmpty())
            freeObject(path, browserInterface);
        return;
    }
    --m_awaitedBrowsers;
    if (!path.isEmpty()) {
        m_browsers.insert(path, Browser{proto, {}, {}, false});
        for (const Report &report : m_early.take(path))
            apply(path, report);
    }
    if (m_awaitedBrowsers == 0)
        m_early.clear();
}

void AvahiServerBrowser::itemNew(int interface, int protocol, const QString &name, const QString &, const QString &,
                                 uint)
{
    receive(message().path(), Report{Change::added, name, Sighting{interface, protocol}});
}

void AvahiServerBrowser::itemRemove(int interface, int protocol, const QString &name, const QString &,
                                    const QString &, uint)
{
    receive(message().path(), Report{Change::removed, name, Sighting{interface, protocol}});
}

void AvahiServerBrowser::cacheExhausted()
{
    receive(message().path(), Report{Change::complete, {}, {}});
}

void AvahiServerBrowser::allForNow()
{
    receive(message().path(), Report{Change::complete, {}, {}});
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
    const QString id = DiscoveredServer{report.name, browser.proto, std::nullopt, std::nullopt}.id();
    switch (report.change) {
    case Change::added: {
        QList<Sighting> &seen = browser.sightings[report.name];
        if (seen.contains(report.sighting))
            return;
        seen.append(report.sighting);
        if (!browser.complete) {
            if (seen.size() == 1)
                browser.arrived << report.name;
            return;
        }
        // A newcomer is resolved; a server that failed to resolve is asked again at once
        // when it is announced anew, and otherwise on its retry schedule.
        const bool listed = !m_list.add(browser.proto, report.name);
        const auto known = m_resolutions.constFind(id);
        if (!listed || known == m_resolutions.cend() || (!known->answering && known->resolver.isEmpty()))
            resolve(browser, report.name);
        break;
    }
    case Change::removed: {
        const auto seen = browser.sightings.find(report.name);
        if (seen == browser.sightings.end() || !seen->removeOne(report.sighting))
            return;
        if (!seen->isEmpty())
            break;
        browser.sightings.erase(seen);
        if (!browser.complete) {
            browser.arrived.removeOne(report.name);
            return;
        }
        m_list.remove(browser.proto, report.name);
        forget(id);
        break;
    }
    case Change::complete: {
        if (browser.complete)
            return;
        browser.complete = true;
        const ServerList::Changes changes = m_list.update(browser.proto, std::exchange(browser.arrived, {}));
        for (const QString &name : changes.removed)
            forget(DiscoveredServer{name, browser.proto, std::nullopt, std::nullopt}.id());
        // Every listed server is followed from here: a newcomer, one whose answer an earlier
        // start's stop cut off, and one resolved then, which keeps its address meanwhile.
        for (const DiscoveredServer &server : m_list.servers()) {
            if (server.proto == browser.proto && !m_resolutions.contains(server.id()))
                resolve(browser, server.name);
        }
        break;
    }
    }
    publish();
}

void AvahiServerBrowser::publish()
{
    setServers(m_list.servers());
}

void AvahiServerBrowser::resolve(const Browser &browser, const QString &name)
{
    const QList<Sighting> seen = browser.sightings.value(name);
    if (seen.isEmpty())
        return;
    const QString id = DiscoveredServer{name, browser.proto, std::nullopt, std::nullopt}.id();
    Resolution &resolution = m_resolutions[id];
    closeResolver(resolution);
    if (resolution.retry)
        resolution.retry->cancel();
    resolution.retry.reset();
    resolution.proto = browser.proto;
    resolution.name = name;
    resolution.answering = true;
    resolution.ask = ++m_asks;

    const Sighting sighting = seen.first();
    const QDBusMessage message = serverCall(QStringLiteral("ServiceResolverNew"),
                                            {sighting.interface, sighting.protocol, name, browser.proto.bonjourType(),
                                             QStringLiteral("local"), anyProtocol, 0u});
    ++m_awaitedResolvers;
    whenAnswered(bus().asyncCall(message, callTimeoutMs), this,
                 [this, id, ask = resolution.ask, sighting](QDBusPendingCallWatcher &watcher) {
                     --m_awaitedResolvers;
                     const QDBusMessage reply = watcher.reply();
                     const auto resolution = m_resolutions.find(id);
                     const bool current = resolution != m_resolutions.end() && resolution->ask == ask;
                     if (reply.type() == QDBusMessage::ReplyMessage) {
                         const QString path = reply.arguments().value(0).value<QDBusObjectPath>().path();
                         if (current && !path.isEmpty()) {
                             resolution->resolver = path;
                             m_resolvers.insert(path, id);
                             for (const QDBusMessage &early : m_earlyAnswers.take(path)) {
                                 if (early.member() == QLatin1String("Found"))
                                     resolverFound(early);
                                 else
                                     resolverFailed(early);
                             }
                         } else if (!path.isEmpty()) {
                             freeObject(path, resolverInterface);
                         }
                     } else if (current && reply.errorName() == tooManyObjects) {
                         resolveOnce(id, ask, sighting);
                     } else if (current) {
                         answered(id, ask, reply);
                     }
                     if (m_awaitedResolvers == 0)
                         m_earlyAnswers.clear();
                 });
}

void AvahiServerBrowser::resolveOnce(const QString &id, quint64 ask, const Sighting &sighting)
{
    const Resolution &resolution = m_resolutions[id];
    const QDBusMessage message = serverCall(QStringLiteral("ResolveService"),
                                            {sighting.interface, sighting.protocol, resolution.name,
                                             resolution.proto.bonjourType(), QStringLiteral("local"), anyProtocol, 0u});
    whenAnswered(bus().asyncCall(message, resolveTimeoutMs), this, [this, id, ask](QDBusPendingCallWatcher &watcher) {
        answered(id, ask, watcher.reply());
    });
}

void AvahiServerBrowser::resolverFound(const QDBusMessage &message)
{
    const QString path = message.path();
    // A copy: the answer may close the resolver and so drop its entry.
    if (const QString id = m_resolvers.value(path); !id.isNull())
        answered(id, m_resolutions.value(id).ask, message);
    else if (m_awaitedResolvers > 0)
        m_earlyAnswers[path].append(message);
}

void AvahiServerBrowser::resolverFailed(const QDBusMessage &message)
{
    resolverFound(message);
}

// An answer to a resolve: a reply, or a signal of an open resolver.
void AvahiServerBrowser::answered(const QString &id, quint64 ask, const QDBusMessage &answer)
{
    const auto resolution = m_resolutions.find(id);
    if (resolution == m_resolutions.end() || resolution->ask != ask)
        return;
    resolution->answering = false;
    const ShareProtocol proto = resolution->proto;
    const QString name = resolution->name;

    bool located = false;
    const QVariantList values = answer.arguments();
    const bool found = answer.type() == QDBusMessage::ReplyMessage
        || (answer.type() == QDBusMessage::SignalMessage && answer.member() == QLatin1String("Found"));
    if (found && values.size() >= 9) {
        const std::optional<QString> path =
            ServerList::advertisedPath(proto, values.size() > 9 ? txtEntries(values.at(9)) : QList<QByteArray>());
        m_list.resolve(proto, name, values.at(5).toString(), values.at(8).toInt(), path);
        const DiscoveredServer *server = m_list.find(proto, name);
        located = server && server->host;
        publish();
    }

    // Whoever heard of the change may have stopped or restarted the browser.
    const auto current = m_resolutions.find(id);
    if (current == m_resolutions.end() || current->ask != ask)
        return;
    if (located) {
        current->failures = 0;
        return;
    }
    // Avahi gave up (one lost answer is enough) or named no host: try again later, less
    // often the longer it fails.
    closeResolver(*current);
    ++current->failures;
    const double delay = std::min(lastRetrySeconds, std::ldexp(firstRetrySeconds, current->failures - 1));
    current->retry = m_clock->after(delay, this, [this, id, ask] { retry(id, ask); });
}

void AvahiServerBrowser::retry(const QString &id, quint64 ask)
{
    const auto resolution = m_resolutions.constFind(id);
    if (resolution == m_resolutions.cend() || resolution->ask != ask || resolution->answering)
        return;
    for (const Browser &browser : std::as_const(m_browsers)) {
        if (browser.proto == resolution->proto && browser.complete) {
            resolve(browser, resolution->name);
            return;
        }
    }
}

void AvahiServerBrowser::closeResolver(Resolution &resolution)
{
    if (resolution.resolver.isEmpty())
        return;
    m_resolvers.remove(resolution.resolver);
    freeObject(std::exchange(resolution.resolver, {}), resolverInterface);
}

void AvahiServerBrowser::forget(const QString &id)
{
    Resolution resolution = m_resolutions.take(id);
    if (resolution.retry)
        resolution.retry->cancel();
    closeResolver(resolution);
}
