#include "AvahiServerBrowser.h"

#include "AvahiCalls.h"
#include "ServerList.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

const QString avahiService = QStringLiteral("org.freedesktop.Avahi");
const QString serverInterface = QStringLiteral("org.freedesktop.Avahi.Server");
const QString browserInterface = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");
// The daemon caps the objects one client may hold (1024 by default), and a resolve holds one
// while it runs: past the cap a resolve is asked again once others have finished.
const QString tooManyObjects = QStringLiteral("org.freedesktop.Avahi.TooManyObjectsError");
constexpr int anyInterface = -1;
constexpr int anyProtocol = -1;
constexpr double browsingSeconds = 6.0;
constexpr double firstRetrySeconds = 2.0;
constexpr double lastRetrySeconds = 30.0;
// A daemon that refuses a browser (its objects used up, say) is asked less often the longer
// it refuses.
constexpr double lastRemakeSeconds = 60.0;
constexpr double crowdedRetrySeconds = 1.0;
// How long a pick waits for where its server lives before it says it got no answer.
constexpr double locateSeconds = 12.0;

// A TXT record's entries (aay), whether or not the type is registered, in their order on the
// wire: avahi lists them last first.
QList<QByteArray> txtEntries(const QVariant &value)
{
    QList<QByteArray> entries;
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        value.value<QDBusArgument>() >> entries;
    else
        entries = value.value<QList<QByteArray>>();
    std::reverse(entries.begin(), entries.end());
    return entries;
}

// Where a ResolveService reply says `server` lives, or none when it is not such a reply.
std::optional<DiscoveredServer> locatedBy(const DiscoveredServer &server, const QDBusMessage &answer)
{
    const QVariantList values = answer.arguments();
    if (answer.type() != QDBusMessage::ReplyMessage || values.size() < 9)
        return std::nullopt;
    const std::optional<QString> path =
        ServerList::advertisedPath(server.proto, values.size() > 9 ? txtEntries(values.at(9)) : QList<QByteArray>());
    return ServerList::located(server, values.at(5).toString(), values.at(8).toInt(), path);
}

double retryDelay(int failures, double last)
{
    return std::min(last, std::ldexp(firstRetrySeconds, failures - 1));
}

} // namespace

// One pick's question: answered once, by the daemon or by its deadline.
struct AvahiServerBrowser::Locating
{
    DiscoveredServer server;
    Sighting sighting;
    QPointer<QObject> context;
    Located done;
    bool answered = false;

    void answer(const std::optional<DiscoveredServer> &located)
    {
        if (std::exchange(answered, true) || !context)
            return;
        done(located);
    }
};

AvahiServerBrowser::AvahiServerBrowser(std::shared_ptr<Clock> clock, QObject *parent)
    : ServerBrowser(parent)
    , m_clock(std::move(clock))
    , m_calls(new AvahiCalls(QDBusConnection::systemBus(), m_clock))
{
    connect(m_calls, &AvahiCalls::ownerChanged, this, &AvahiServerBrowser::ownerChanged);
}

AvahiServerBrowser::~AvahiServerBrowser()
{
    freeBrowsers();
    disconnect(m_calls, nullptr, this, nullptr);
    m_calls->release();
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
    // Without a daemon yet, browsing begins when one appears.
    makeBrowsers();

    m_clock->after(browsingSeconds, this, [this, start = ++m_starts] {
        if (m_started && start == m_starts)
            setBrowsing(false);
    });
}

void AvahiServerBrowser::stop()
{
    freeBrowsers();
    m_started = false;
    // What its calls make from now on is freed as it comes.
    m_session.reset();
    m_awaitedBrowsers = 0;
    m_early.clear();
    forgetAll();
    setBrowsing(false);
}

void AvahiServerBrowser::freeBrowsers()
{
    for (auto it = m_browsers.cbegin(); it != m_browsers.cend(); ++it)
        m_calls->free(it.key(), browserInterface);
    m_browsers.clear();
}

// The daemon restarted (or stopped): its browsers and what they found went with it, and the
// list starts over with the one running now.
void AvahiServerBrowser::ownerChanged()
{
    m_session.reset();
    m_browsers.clear();
    m_awaitedBrowsers = 0;
    m_early.clear();
    m_refusals.clear();
    forgetAll();
    if (m_list.size() > 0) {
        m_list = ServerList();
        publish();
    }
    if (m_started)
        makeBrowsers();
}

// A session lasts while this start browses one daemon: the answers and plans of an earlier
// one are recognised by their session being gone.
void AvahiServerBrowser::makeBrowsers()
{
    m_session = std::make_unique<QObject>();
    if (m_calls->owner().isEmpty())
        return;
    for (const ShareProtocol proto : browsedProtocols())
        makeBrowser(proto);
}

// Avahi may announce results before the reply that names the browser arrives, so the
// signals are subscribed for every path up front.
void AvahiServerBrowser::subscribe()
{
    if (m_subscribed)
        return;
    m_subscribed = true;
    QDBusConnection connection = QDBusConnection::systemBus();
    const QString anyPath;
    connection.connect(avahiService, anyPath, browserInterface, QStringLiteral("ItemNew"), this,
                       SLOT(itemNew(int, int, QString, QString, QString, uint)));
    connection.connect(avahiService, anyPath, browserInterface, QStringLiteral("ItemRemove"), this,
                       SLOT(itemRemove(int, int, QString, QString, QString, uint)));
    connection.connect(avahiService, anyPath, browserInterface, QStringLiteral("CacheExhausted"), this,
                       SLOT(cacheExhausted()));
    connection.connect(avahiService, anyPath, browserInterface, QStringLiteral("AllForNow"), this,
                       SLOT(allForNow()));
    connection.connect(avahiService, anyPath, browserInterface, QStringLiteral("Failure"), this,
                       SLOT(browserFailed(QString)));
}

void AvahiServerBrowser::makeBrowser(ShareProtocol proto)
{
    ++m_awaitedBrowsers;
    m_calls->make(QStringLiteral("ServiceBrowserNew"),
                  {anyInterface, anyProtocol, proto.bonjourType(), QStringLiteral("local"), 0u}, browserInterface,
                  m_session.get(), [this, proto](const QDBusMessage &reply) { browserMade(proto, reply); });
}

void AvahiServerBrowser::browserMade(ShareProtocol proto, const QDBusMessage &reply)
{
    const QString path = reply.type() == QDBusMessage::ReplyMessage
        ? reply.arguments().value(0).value<QDBusObjectPath>().path()
        : QString();
    --m_awaitedBrowsers;
    if (!path.isEmpty()) {
        m_refusals.remove(proto.rawValue());
        m_browsers.insert(path, Browser{proto, {}, {}, false});
        for (const Report &report : m_early.take(path))
            apply(path, report);
    } else if (!AvahiCalls::isGone(reply)) {
        // Refused (the daemon's objects used up, say): servers announced later must still
        // appear. A daemon that went away is followed by its successor instead.
        remakeLater(proto);
    }
    if (m_awaitedBrowsers == 0)
        m_early.clear();
}

void AvahiServerBrowser::remakeLater(ShareProtocol proto)
{
    const double delay = retryDelay(++m_refusals[proto.rawValue()], lastRemakeSeconds);
    m_clock->after(delay, m_session.get(), [this, proto] { makeBrowser(proto); });
}

void AvahiServerBrowser::browserFailed(const QString &)
{
    const QString path = message().path();
    if (message().service() != m_calls->owner() || !m_browsers.contains(path))
        return;
    const ShareProtocol proto = m_browsers.take(path).proto;
    m_calls->free(path, browserInterface);
    remakeLater(proto);
}

void AvahiServerBrowser::itemNew(int interface, int protocol, const QString &name, const QString &, const QString &,
                                 uint)
{
    receive(Report{Change::added, name, Sighting{interface, protocol}});
}

void AvahiServerBrowser::itemRemove(int interface, int protocol, const QString &name, const QString &,
                                    const QString &, uint)
{
    receive(Report{Change::removed, name, Sighting{interface, protocol}});
}

void AvahiServerBrowser::cacheExhausted()
{
    receive(Report{Change::complete, {}, {}});
}

void AvahiServerBrowser::allForNow()
{
    receive(Report{Change::complete, {}, {}});
}

void AvahiServerBrowser::receive(const Report &report)
{
    // A daemon's browser paths may be handed out again by the next one.
    if (message().service() != m_calls->owner())
        return;
    const QString path = message().path();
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
        if (!listed || known == m_resolutions.cend() || known->state == Resolution::State::waiting)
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
        // Every listed server is resolved from here: a newcomer, one whose answer an earlier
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

// Queues the server for one of the few places; it is asked afresh, past any answer that
// is still on its way.
void AvahiServerBrowser::resolve(const Browser &browser, const QString &name)
{
    if (!browser.sightings.contains(name))
        return;
    const QString id = DiscoveredServer{name, browser.proto, std::nullopt, std::nullopt}.id();
    const auto known = m_resolutions.constFind(id);
    const bool inQueue = known != m_resolutions.cend() && known->state == Resolution::State::queued;
    Resolution &resolution = m_resolutions[id];
    if (resolution.retry)
        resolution.retry->cancel();
    resolution.retry.reset();
    resolution.proto = browser.proto;
    resolution.name = name;
    resolution.ask = ++m_asks;
    if (!inQueue)
        m_queue << id;
    resolution.state = Resolution::State::queued;
    resolveNext();
}

void AvahiServerBrowser::resolveNext()
{
    while (m_resolving < maxResolving && !m_queue.isEmpty()) {
        const QString id = m_queue.takeFirst();
        const auto resolution = m_resolutions.find(id);
        if (resolution == m_resolutions.end() || resolution->state != Resolution::State::queued)
            continue;
        resolution->state = Resolution::State::asking;
        const Sighting sighting = sightingOf(resolution->proto, resolution->name);
        ++m_resolving;
        resolveService(sighting, resolution->proto, resolution->name,
                       [this, id, ask = resolution->ask](const QDBusMessage &answer) {
                           --m_resolving;
                           resolved(id, ask, answer);
                           resolveNext();
                       });
    }
}

void AvahiServerBrowser::resolved(const QString &id, quint64 ask, const QDBusMessage &answer)
{
    const auto resolution = m_resolutions.find(id);
    if (resolution == m_resolutions.end() || resolution->ask != ask)
        return;
    const ShareProtocol proto = resolution->proto;
    const QString name = resolution->name;
    if (const DiscoveredServer *server = m_list.find(proto, name)) {
        if (const std::optional<DiscoveredServer> located = locatedBy(*server, answer)) {
            m_list.resolve(proto, name, located->host.value_or(QString()), located->port.value_or(0), located->path);
            publish();
        }
    }

    // Whoever heard of the change may have stopped or restarted the browser.
    const auto current = m_resolutions.find(id);
    if (current == m_resolutions.end() || current->ask != ask)
        return;
    const DiscoveredServer *server = m_list.find(proto, name);
    if (server && server->host && answer.type() == QDBusMessage::ReplyMessage) {
        current->state = Resolution::State::resolved;
        current->failures = 0;
        return;
    }
    if (AvahiCalls::isGone(answer))
        return; // the daemon's successor lists everything again
    current->state = Resolution::State::waiting;
    // Too many objects says nothing about the server: it is asked again soon. Otherwise avahi
    // gave up (one lost answer is enough) or named no host: try again later, less often the
    // longer it fails.
    double delay = crowdedRetrySeconds;
    if (answer.errorName() != tooManyObjects)
        delay = retryDelay(++current->failures, lastRetrySeconds);
    current->retry = m_clock->after(delay, this, [this, id, ask] { retry(id, ask); });
}

void AvahiServerBrowser::retry(const QString &id, quint64 ask)
{
    const auto resolution = m_resolutions.find(id);
    if (resolution == m_resolutions.end() || resolution->ask != ask || resolution->state != Resolution::State::waiting)
        return;
    resolution->retry.reset();
    resolution->state = Resolution::State::queued;
    m_queue << id;
    resolveNext();
}

void AvahiServerBrowser::resolveService(const Sighting &sighting, ShareProtocol proto, const QString &name,
                                        std::function<void(const QDBusMessage &)> answered)
{
    m_calls->call(QStringLiteral("/"), serverInterface, QStringLiteral("ResolveService"),
                  {sighting.interface, sighting.protocol, name, proto.bonjourType(), QStringLiteral("local"),
                   anyProtocol, 0u},
                  this, std::move(answered));
}

AvahiServerBrowser::Sighting AvahiServerBrowser::sightingOf(ShareProtocol proto, const QString &name) const
{
    for (const Browser &browser : m_browsers) {
        if (browser.proto != proto)
            continue;
        const QList<Sighting> seen = browser.sightings.value(name);
        if (!seen.isEmpty())
            return seen.first();
    }
    return Sighting{anyInterface, anyProtocol};
}

void AvahiServerBrowser::locate(const DiscoveredServer &server, QObject *context, Located done)
{
    auto locating = std::make_shared<Locating>();
    locating->server = DiscoveredServer{server.name, server.proto, std::nullopt, std::nullopt};
    locating->sighting = sightingOf(server.proto, server.name);
    locating->context = context;
    locating->done = std::move(done);
    // A dead network or a daemon that hangs must not keep the pick waiting.
    m_clock->after(locateSeconds, context, [locating] { locating->answer(std::nullopt); });
    askLocation(locating);
}

void AvahiServerBrowser::askLocation(const std::shared_ptr<Locating> &locating)
{
    resolveService(locating->sighting, locating->server.proto, locating->server.name,
                   [this, locating](const QDBusMessage &answer) {
                       if (locating->answered)
                           return;
                       if (answer.errorName() == tooManyObjects) {
                           m_clock->after(crowdedRetrySeconds, this, [this, locating] {
                               if (!locating->answered)
                                   askLocation(locating);
                           });
                           return;
                       }
                       std::optional<DiscoveredServer> located = locatedBy(locating->server, answer);
                       if (located && !located->host)
                           located.reset();
                       // The row shows where the server lives now, as the pick will write it.
                       if (located
                           && m_list.resolve(located->proto, located->name, *located->host, located->port.value_or(0),
                                             located->path))
                           publish();
                       locating->answer(located);
                   });
}

void AvahiServerBrowser::forget(const QString &id)
{
    Resolution resolution = m_resolutions.take(id);
    if (resolution.retry)
        resolution.retry->cancel();
}

void AvahiServerBrowser::forgetAll()
{
    const QStringList asked = m_resolutions.keys();
    for (const QString &id : asked)
        forget(id);
    m_queue.clear();
}
