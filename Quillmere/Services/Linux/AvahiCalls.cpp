#include "AvahiCalls.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString avahiService = QStringLiteral("org.freedesktop.Avahi");
const QString serverInterface = QStringLiteral("org.freedesktop.Avahi.Server");
const QString limitsExceeded = QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded");
const QString noReply = QStringLiteral("org.freedesktop.DBus.Error.NoReply");
const QString serviceUnknown = QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown");
const QString nameHasNoOwner = QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
// The bus library's own deadline (25 s unless told) would drop the answer of a call the daemon
// is still to carry out: it is told to wait for as long as it takes.
constexpr int noTimeout = std::numeric_limits<int>::max();
// However long the bus goes on refusing, a refused call costs it little.
constexpr double firstResendSeconds = 0.1;
constexpr double lastResendSeconds = 60.0;

} // namespace

AvahiCalls::AvahiCalls(QDBusConnection bus, std::shared_ptr<Clock> clock)
    : m_bus(std::move(bus))
    , m_clock(std::move(clock))
    , m_lane(laneOf(m_bus))
{
    m_lane->callers << this;
    auto *watcher = new QDBusServiceWatcher(avahiService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &owner) { setOwner(owner); });

    // The watcher speaks only of changes: who runs now is asked once. A change heard before
    // the answer is the newer news.
    const QString busService = QStringLiteral("org.freedesktop.DBus");
    QDBusMessage ask = QDBusMessage::createMethodCall(busService, QStringLiteral("/org/freedesktop/DBus"), busService,
                                                      QStringLiteral("GetNameOwner"));
    ask << avahiService;
    auto *asked = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(asked, &QDBusPendingCallWatcher::finished, this, [this, asked] {
        asked->deleteLater();
        if (m_ownerKnown)
            return;
        const QDBusMessage reply = asked->reply();
        setOwner(reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString());
    });
}

AvahiCalls::~AvahiCalls()
{
    m_lane->callers.removeAll(this);
}

std::shared_ptr<AvahiCalls::Lane> AvahiCalls::laneOf(const QDBusConnection &bus)
{
    static QHash<QString, std::weak_ptr<Lane>> lanes;
    std::weak_ptr<Lane> &known = lanes[bus.name()];
    std::shared_ptr<Lane> lane = known.lock();
    if (!lane) {
        lane = std::make_shared<Lane>();
        known = lane;
    }
    return lane;
}

bool AvahiCalls::isGone(const QDBusMessage &answer)
{
    return answer.type() == QDBusMessage::ErrorMessage
        && (answer.errorName() == serviceUnknown || answer.errorName() == nameHasNoOwner);
}

void AvahiCalls::setOwner(const QString &owner)
{
    if (m_ownerKnown && owner == m_owner)
        return;
    m_ownerKnown = true;
    m_owner = owner;
    // What waits for the daemon that went has nobody left to answer it, and the places of
    // refused calls go to the calls for the one running now.
    const QDBusMessage gone = QDBusMessage::createError(serviceUnknown, QStringLiteral("avahi-daemon went away"));
    const QList<CallPtr> waiting = std::exchange(m_queue, {});
    for (const CallPtr &call : waiting) {
        if (call->owner == m_owner)
            m_queue << call;
        else
            finish(call, gone);
    }
    const QList<CallPtr> refused = std::exchange(m_refused, {});
    for (const CallPtr &call : refused) {
        if (call->owner == m_owner) {
            m_refused << call;
        } else {
            landed(call);
            finish(call, gone);
        }
    }
    Q_EMIT ownerChanged(m_owner);
    pumpLane();
    goneIfDone();
}

void AvahiCalls::call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments, QObject *context, Answer done)
{
    enqueue(newCall(path, interface, method, arguments, context, std::move(done)));
}

void AvahiCalls::make(const QString &method, const QVariantList &arguments, const QString &objectInterface,
                      QObject *context, Answer done)
{
    const CallPtr made = newCall(QStringLiteral("/"), serverInterface, method, arguments, context, std::move(done));
    made->makes = objectInterface;
    QStringList making{made->owner, method};
    for (const QVariant &argument : arguments)
        making << argument.toString();
    made->making = making.join(QChar(0x1f));
    enqueue(made);
}

AvahiCalls::CallPtr AvahiCalls::newCall(const QString &path, const QString &interface, const QString &method,
                                        const QVariantList &arguments, QObject *context, Answer done) const
{
    auto made = std::make_shared<Call>();
    made->owner = m_owner;
    made->path = path;
    made->interface = interface;
    made->method = method;
    made->arguments = arguments;
    made->answerWanted = true;
    made->context = context;
    made->done = std::move(done);
    return made;
}

void AvahiCalls::free(const QString &path, const QString &interface)
{
    auto made = std::make_shared<Call>();
    made->owner = m_owner;
    made->path = path;
    made->interface = interface;
    made->method = QStringLiteral("Free");
    enqueue(made);
}

void AvahiCalls::release()
{
    m_released = true;
    // Reachable until it is done, and gone with the application at the latest.
    setParent(QCoreApplication::instance());
    goneIfDone();
}

void AvahiCalls::enqueue(const CallPtr &call)
{
    if (call->owner.isEmpty()) {
        // Answered from the event loop, as a reply would be: the caller is not re-entered.
        const QDBusMessage none = QDBusMessage::createError(serviceUnknown, QStringLiteral("avahi-daemon is not running"));
        QMetaObject::invokeMethod(this, [this, call, none] { finish(call, none); }, Qt::QueuedConnection);
        return;
    }
    // Frees jump the queue: each one lets the daemon take another object from this client.
    if (call->answerWanted)
        m_queue << call;
    else
        m_queue.prepend(call);
    pump();
}

void AvahiCalls::pump()
{
    for (auto it = m_queue.begin(); it != m_queue.end() && m_lane->inFlight < maxInFlight;) {
        const CallPtr call = *it;
        // Nobody waits for the answer any more, and nothing would be made for anybody.
        if (call->answerWanted && !call->context) {
            it = m_queue.erase(it);
            continue;
        }
        // The same object on its way already may yet be made: that answer comes first.
        if (!call->making.isEmpty() && m_lane->making.contains(call->making)) {
            ++it;
            continue;
        }
        it = m_queue.erase(it);
        ++m_inFlight;
        ++m_lane->inFlight;
        if (!call->making.isEmpty())
            m_lane->making.insert(call->making);
        send(call);
    }
    goneIfDone();
}

// Room made by one caller is room for all of them.
void AvahiCalls::pumpLane()
{
    const QList<QPointer<AvahiCalls>> callers = m_lane->callers;
    for (const QPointer<AvahiCalls> &caller : callers) {
        if (caller)
            caller->pump();
    }
}

void AvahiCalls::send(const CallPtr &call)
{
    QDBusMessage message = QDBusMessage::createMethodCall(call->owner, call->path, call->interface, call->method);
    message.setArguments(call->arguments);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, noTimeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, call] {
        watcher->deleteLater();
        answered(call, watcher->reply());
    });
}

void AvahiCalls::answered(const CallPtr &call, const QDBusMessage &answer)
{
    // The bus refused the call, so it never reached the daemon; a free, which does no harm
    // twice, is also sent again when the bus gave up waiting for its answer. Anything else
    // the daemon may have carried out: its caller decides.
    const bool unheard = answer.type() == QDBusMessage::ErrorMessage
        && (answer.errorName() == limitsExceeded || (!call->answerWanted && answer.errorName() == noReply));
    if (!unheard || call->owner != m_owner) {
        landed(call);
        finish(call, call->owner == m_owner || answer.type() != QDBusMessage::ErrorMessage
                         ? answer
                         : QDBusMessage::createError(serviceUnknown, QStringLiteral("avahi-daemon went away")));
        pumpLane();
        return;
    }
    // The call keeps its place while it waits, so that refusals do not pile up more calls.
    ++call->refusals;
    m_refused << call;
    const double delay = std::min(lastResendSeconds, std::ldexp(firstResendSeconds, call->refusals - 1));
    m_clock->after(delay, this, [this, call] {
        if (!m_refused.removeOne(call))
            return;
        if (call->owner == m_owner && (!call->answerWanted || call->context)) {
            send(call);
            return;
        }
        landed(call);
        finish(call, QDBusMessage::createError(serviceUnknown, QStringLiteral("avahi-daemon went away")));
        pumpLane();
    });
}

void AvahiCalls::landed(const CallPtr &call)
{
    --m_inFlight;
    --m_lane->inFlight;
    if (!call->making.isEmpty())
        m_lane->making.remove(call->making);
}

void AvahiCalls::finish(const CallPtr &call, const QDBusMessage &answer)
{
    if (call->context) {
        call->done(answer);
        return;
    }
    if (!call->makes.isEmpty() && answer.type() == QDBusMessage::ReplyMessage && call->owner == m_owner) {
        const QString path = answer.arguments().value(0).value<QDBusObjectPath>().path();
        if (!path.isEmpty())
            free(path, call->makes);
    }
}

void AvahiCalls::goneIfDone()
{
    if (m_released && m_queue.isEmpty() && m_inFlight == 0)
        deleteLater();
}
