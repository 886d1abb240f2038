#pragma once

#include "Clock.h"
#include "ServerBrowser.h"
#include "ServerList.h"
#include "ShareProtocol.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class AvahiCalls;

// Browses and resolves through avahi-daemon's D-Bus interface on the system bus. Without
// the daemon the list simply stays empty; when the daemon restarts, the list starts over
// with the new one.
//
// Each listed server is resolved once, a few at a time, and no resolver is held open: avahi
// does not tell an open resolver about every move (a record replaced in place goes
// unannounced), and a crowded network would use up the objects the daemon allows a client.
// A pick asks afresh instead (locate()).
class AvahiServerBrowser : public ServerBrowser, protected QDBusContext
{
    Q_OBJECT

public:
    // How many listed servers are being resolved at once.
    static constexpr int maxResolving = 8;

    // The clock times how long isBrowsing() stays true after each start(), and the tries again.
    explicit AvahiServerBrowser(std::shared_ptr<Clock> clock, QObject *parent = nullptr);
    ~AvahiServerBrowser() override;

    void start() override;
    void stop() override;
    void locate(const DiscoveredServer &server, QObject *context, Located done) override;

    static QList<ShareProtocol> browsedProtocols();

private Q_SLOTS:
    void itemNew(int interface, int protocol, const QString &name, const QString &type, const QString &domain,
                 uint flags);
    void itemRemove(int interface, int protocol, const QString &name, const QString &type, const QString &domain,
                    uint flags);
    void cacheExhausted();
    void allForNow();
    void browserFailed(const QString &error);

private:
    // Where avahi saw a service: it reports each service once per interface and IP protocol.
    struct Sighting
    {
        int interface = -1;
        int protocol = -1;
        bool operator==(const Sighting &) const = default;
    };

    // What one avahi service browser has reported since it was made.
    struct Browser
    {
        ShareProtocol proto;
        // By the service name exactly as announced.
        QHash<QString, QList<Sighting>> sightings;
        // The names in the order they were first seen, until the list is complete.
        QStringList arrived;
        // Until avahi has handed over what it already knows, a partial list would drop
        // servers that are still advertised (and their resolved addresses).
        bool complete = false;
    };

    enum class Change { added, removed, complete };
    struct Report
    {
        Change change = Change::added;
        QString name;
        Sighting sighting;
    };

    // Where this start stands with resolving one listed server.
    struct Resolution
    {
        enum class State { queued, asking, waiting, resolved };
        ShareProtocol proto;
        QString name;
        State state = State::queued;
        // The request whose answer counts; an answer to an earlier one is dropped.
        quint64 ask = 0;
        int failures = 0;
        std::shared_ptr<ClockTimer> retry;
    };

    struct Locating;

    void subscribe();
    void ownerChanged();
    void makeBrowsers();
    void makeBrowser(ShareProtocol proto);
    void browserMade(ShareProtocol proto, const QDBusMessage &reply);
    void remakeLater(ShareProtocol proto);
    void receive(const Report &report);
    void apply(const QString &path, const Report &report);
    void publish();
    void resolve(const Browser &browser, const QString &name);
    void resolveNext();
    void resolved(const QString &id, quint64 ask, const QDBusMessage &answer);
    void retry(const QString &id, quint64 ask);
    void askLocation(const std::shared_ptr<Locating> &locating);
    void resolveService(const Sighting &sighting, ShareProtocol proto, const QString &name,
                        std::function<void(const QDBusMessage &)> answered);
    Sighting sightingOf(ShareProtocol proto, const QString &name) const;
    void forget(const QString &id);
    void forgetAll();
    void freeBrowsers();

    std::shared_ptr<Clock> m_clock;
    // Goes on freeing what this browser made after it is gone.
    AvahiCalls *m_calls;
    bool m_subscribed = false;
    bool m_started = false;
    quint64 m_starts = 0;
    // The context of this start's calls and plans for the daemon running now; none while
    // stopped.
    std::unique_ptr<QObject> m_session;
    int m_awaitedBrowsers = 0;
    // How often in a row the daemon refused a browser, by protocol.
    QHash<QString, int> m_refusals;
    QHash<QString, Browser> m_browsers;
    // Reports that came before the reply naming their browser.
    QHash<QString, QList<Report>> m_early;
    ServerList m_list;
    // The servers (by id) this start resolves or has resolved. A server that leaves the list
    // is forgotten, so that it is resolved afresh when it is announced again.
    QHash<QString, Resolution> m_resolutions;
    // The servers waiting for one of the few places, in the order they were listed.
    QStringList m_queue;
    // Resolves on the way, also those of an earlier start whose answers no longer count.
    int m_resolving = 0;
    quint64 m_asks = 0;
};
