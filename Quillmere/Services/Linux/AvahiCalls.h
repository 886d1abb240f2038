#pragma once

#include "Clock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

// The method calls made to avahi-daemon, within what the bus and the daemon allow. The bus
// refuses a connection's calls past a fixed number of pending replies (128 on the system
// bus), and those refusals, like a lost reply, say nothing about what was asked: such a
// call is sent again a little later. Only a few calls are in flight at once; the rest wait
// their turn.
//
// Every call goes to the daemon running when it was made, by its unique name: the objects
// a daemon made die with it, and a call meant for them must never reach its successor.
class AvahiCalls : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxInFlight = 32;

    AvahiCalls(QDBusConnection bus, std::shared_ptr<Clock> clock);

    // The daemon's unique name on the bus, empty while none runs; known once ownerChanged()
    // has first been announced.
    QString owner() const { return m_owner; }
    bool ownerKnown() const { return m_ownerKnown; }

    using Answer = std::function<void(const QDBusMessage &)>;
    // Calls `method` on the daemon running now. `done` gets its reply or error on `context`'s
    // thread, unless `context` is gone by then; a daemon that went away (or none running)
    // answers org.freedesktop.DBus.Error.ServiceUnknown.
    void call(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments,
              int timeoutMs, QObject *context, Answer done);
    // As call(), for a method that makes an object and answers its path: an object made
    // after `context` went is freed at once.
    void make(const QString &method, const QVariantList &arguments, const QString &objectInterface, int timeoutMs,
              QObject *context, Answer done);
    // Frees one of the running daemon's objects: asked again until the daemon answers or
    // is gone.
    void free(const QString &path, const QString &interface);
    // Called by its maker when it goes: what is still to be sent (frees above all) is sent,
    // then this object goes too.
    void release();

    int inFlight() const { return m_inFlight; }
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
        int timeoutMs = 0;
        bool answerWanted = false;
        // The interface of the object the call makes, if it makes one.
        QString makes;
        QPointer<QObject> context;
        Answer done;
        int refusals = 0;
    };
    using CallPtr = std::shared_ptr<Call>;

    void setOwner(const QString &owner);
    // A call that wants its answer, to the daemon running now.
    CallPtr newCall(const QString &path, const QString &interface, const QString &method,
                    const QVariantList &arguments, int timeoutMs, QObject *context, Answer done) const;
    void enqueue(const CallPtr &call);
    void pump();
    void send(const CallPtr &call);
    void answered(const CallPtr &call, const QDBusMessage &answer);
    void finish(const CallPtr &call, const QDBusMessage &answer);
    void goneIfDone();

    QDBusConnection m_bus;
    std::shared_ptr<Clock> m_clock;
    QString m_owner;
    bool m_ownerKnown = false;
    bool m_released = false;
    QList<CallPtr> m_queue;
    int m_inFlight = 0;
};
