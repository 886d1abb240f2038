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

// Browses and resolves through avahi-daemon's D-Bus interface on the system bus. Without
// the daemon the list simply stays empty.
class AvahiServerBrowser : public ServerBrowser, protected QDBusContext
{
    Q_OBJECT

public:
    // The clock times how long isBrowsing() stays true after each start().
    explicit AvahiServerBrowser(std::shared_ptr<Clock> clock, QObject *parent = nullptr);
    ~AvahiServerBrowser() override;

    void start() override;
    void stop() override;

    static QList<ShareProtocol> browsedProtocols();

private Q_SLOTS:
    void itemNew(int interface, int protocol, const QString &name, const QString &type, const QString &domain,
                 uint flags);
    void itemRemove(int interface, int protocol, const QString &name, const QString &type, const QString &domain,
                    uint flags);
    void cacheExhausted();
    void allForNow();
    void resolverFound(const QDBusMessage &message);
    void resolverFailed(const QDBusMessage &message);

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

    // Where this start stands with resolving one listed server. While a resolver is open,
    // avahi reports every change of where the service lives, also one it republishes at once
    // on another host or port without withdrawing it first.
    struct Resolution
    {
        ShareProtocol proto;
        QString name;
        // The request whose answers count; an answer to an earlier one is dropped.
        quint64 ask = 0;
        // The open resolver's object path; empty while none is open.
        QString resolver;
        bool answering = false;
        int failures = 0;
        std::shared_ptr<ClockTimer> retry;
    };

    void subscribe();
    void browserMade(quint64 generation, ShareProtocol proto, const QString &path);
    void receive(const QString &path, const Report &report);
    void apply(const QString &path, const Report &report);
    void publish();
    void resolve(const Browser &browser, const QString &name);
    void resolverMade(const QString &id, quint64 ask, const QDBusMessage &reply);
    void resolveOnce(const QString &id, quint64 ask, const Sighting &sighting);
    void answered(const QString &id, quint64 ask, const QDBusMessage &answer);
    void retry(const QString &id, quint64 ask);
    void forget(const QString &id);
    void closeResolver(Resolution &resolution);
    void freeBrowsers();

    std::shared_ptr<Clock> m_clock;
    bool m_subscribed = false;
    bool m_started = false;
    // Replies and signals of an earlier start() are recognised by their generation.
    quint64 m_generation = 0;
    int m_awaitedBrowsers = 0;
    QHash<QString, Browser> m_browsers;
    // Reports that came before the reply naming their browser.
    QHash<QString, QList<Report>> m_early;
    ServerList m_list;
    // The servers (by id) this start has asked avahi to resolve. A server that leaves the
    // list is forgotten, so that it is resolved afresh when it is announced again.
    QHash<QString, Resolution> m_resolutions;
    // The open resolvers' paths, to the id of their server.
    QHash<QString, QString> m_resolvers;
    int m_awaitedResolvers = 0;
    // Answers that came before the reply naming their resolver.
    QHash<QString, QList<QDBusMessage>> m_earlyAnswers;
    quint64 m_asks = 0;
};
