#pragma once

#include "Clock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

// The method calls made to avahi-daemon, within what the bus and the daemon allow. The bus
// refuses a connection's calls past a fixed number of pending replies (128 on the system
// bus), and such a refusal says the call never reached the daemon: it is sent again, a
// little later each time. Only a few calls are in flight at once, over all the callers on
// one connection; the rest wait their turn.
//
// A call is never given up on while the daemon lives: one that a frozen daemon takes in
// may still be carried out, however late, and the bus counts it against the connection
// until then. So every call waits for its answer, or for the bus to answer in place of a
// daemon that went.
//
// Every call goes to the daemon running when it was made, by its unique name: the objects
// a daemon made die with it, and a call meant for them must never reach its successor.
class AvahiCalls : public QObject
{
    Q_OBJECT

public:
    // Over every AvahiCalls on one connection, leaving the application's other calls room.
    static constexpr int maxInFlight = 32;

    AvahiCalls(QDBusConnection bus, std::shared_ptr<Clock> clock);
    ~AvahiCalls() override;

    // The daemon's unique name on the bus, empty while none runs; known once ownerChanged()
    // has first been announced.
    QString owner() const { return m_owner; }
    bool ownerKnown() const { return m_ownerKnown; }

    using Answer = std::function<void(const QDBusMessage &)>;
    // Calls `method` on the daemon running now. `done` gets its reply or error on `context`'s
    // thread, unless `context` is gone by then; a daemon that went away (or none running)
    // answers org.freedesktop.DBus.Error.ServiceUnknown.
    void call(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments,
              QObject *context, Answer done);
    // As call(), for a method that makes an object and answers its path. An object made after
    // `context` went is freed at once. While such a call is on its way, the same call from
    // any caller on this connection waits for its answer rather than make a second object.
    void make(const QString &method, const QVariantList &arguments, const QString &objectInterface, QObject *context,
              Answer done);
    // Frees one of the running daemon's objects: asked again until the daemon answers or
    // is gone.
    void free(const QString &path, const QString &interface);
    // Called by its maker when it goes: what is still to be sent (frees above all) is sent,
    // and answered, then this object goes too.
    void release();

    static bool isGone(const QDBusMessage &answer);

Q_SIGNALS:
    // The daemon stopped, or another one took its place; its objects are gone.
    void ownerChanged(const QString &owner);

private:
    struct Call
    {
        QString owner;
        QString path;
        QString interface;
        QString method;
        QVariantList arguments;
        bool answerWanted = false;
        // The interface of the object the call makes, if it makes one, and what tells the
        // call from another that would make the same.
        QString makes;
        QString making;
        QPointer<QObject> context;
        Answer done;
        int refusals = 0;
    };
    using CallPtr = std::shared_ptr<Call>;

    // What every AvahiCalls on one connection has on its way: the bus counts a
    // connection's pending replies, whoever sent them.
    struct Lane
    {
        int inFlight = 0;
        QSet<QString> making;
        QList<QPointer<AvahiCalls>> callers;
    };
    static std::shared_ptr<Lane> laneOf(const QDBusConnection &bus);

    void setOwner(const QString &owner);
    // A call that wants its answer, to the daemon running now.
    CallPtr newCall(const QString &path, const QString &interface, const QString &method,
                    const QVariantList &arguments, QObject *context, Answer done) const;
    void enqueue(const CallPtr &call);
    void pump();
    void pumpLane();
    void send(const CallPtr &call);
    void answered(const CallPtr &call, const QDBusMessage &answer);
    void landed(const CallPtr &call);
    void finish(const CallPtr &call, const QDBusMessage &answer);
    void goneIfDone();

    QDBusConnection m_bus;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<Lane> m_lane;
    QString m_owner;
    bool m_ownerKnown = false;
    bool m_released = false;
    QList<CallPtr> m_queue;
    // Calls the bus refused, waiting to be sent again.
    QList<CallPtr> m_refused;
    // This caller's calls on their way, also those waiting to be sent again.
    int m_inFlight = 0;
};
