/*
 * Uses the session bus name as a per-session lock. `claim` first registers an InstanceEndpoint
 * object, then the name. When the name is taken, it calls the owner's `Activate` or `Show`, and
 * that instance emits `showRequested`. The endpoint exports only its scriptable slots. The
 * destructor releases the object and the name only when this process won them.
 */
#include "SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

#include <algorithm>

namespace {

// The variable a launcher sets to let the program it starts come forward.
constexpr char activationTokenVariable[] = "XDG_ACTIVATION_TOKEN";
constexpr qsizetype longestToken = 1024;

// The object another launch calls.
class InstanceEndpoint : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillmere.Quillmere.Instance")

public:
    explicit InstanceEndpoint(SingleInstance *owner)
        : QObject(owner)
        , m_owner(owner)
    {
    }

public Q_SLOTS:
    Q_SCRIPTABLE void Show() { Q_EMIT m_owner->showRequested(QString()); }
    Q_SCRIPTABLE void Activate(const QString &activationToken)
    {
        // A token that fails `plausibleToken` becomes an empty string, which the receiver reads as
        // no token at all.
        Q_EMIT m_owner->showRequested(SingleInstance::plausibleToken(activationToken) ? activationToken : QString());
    }

private:
    SingleInstance *m_owner;
};

} // namespace

SingleInstance::SingleInstance(const QString &name, const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_bus(bus)
{
}

SingleInstance::~SingleInstance()
{
    if (m_owned) {
        m_bus.unregisterObject(objectPath);
        m_bus.unregisterService(m_name);
    }
}

SingleInstance::Role SingleInstance::claim(int timeoutMs)
{
    // Without a connected bus or its daemon interface there is nothing to claim against, so the
    // process runs unchecked.
    if (!m_bus.isConnected() || !m_bus.interface())
        return Role::alone;
    if (registerName())
        return Role::primary;
    const Role role = askOwner(timeoutMs);
    // The owner may have quit between our request and our call: take its place.
    if (role == Role::unanswered && registerName())
        return Role::primary;
    return role;
}

bool SingleInstance::registerName()
{
    // The object first, so that a launch that sees the name can always call it.
    if (!m_bus.objectRegisteredAt(objectPath)
        && !m_bus.registerObject(objectPath, new InstanceEndpoint(this), QDBusConnection::ExportScriptableSlots))
        return false;
    // `DontQueueService` makes a taken name fail at once instead of waiting in the owner queue.
    // `DontAllowReplacement` keeps a later launch from taking the name over.
    const auto reply = m_bus.interface()->registerService(m_name, QDBusConnectionInterface::DontQueueService,
                                                          QDBusConnectionInterface::DontAllowReplacement);
    // Only a fresh `ServiceRegistered` counts. An invalid reply, from an error or a timeout,
    // leaves `m_owned` false.
    m_owned = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return m_owned;
}

bool SingleInstance::plausibleToken(const QString &token)
{
    if (token.isEmpty() || token.size() > longestToken)
        return false;
    // Only characters strictly between space and DEL pass, that is, printable ASCII without
    // spaces. For example, "ab c" fails on its space.
    return std::all_of(token.cbegin(), token.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

SingleInstance::Role SingleInstance::askOwner(int timeoutMs)
{
    const auto ask = [&](const QString &method, const QVariantList &arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(m_name, objectPath, interfaceName, method);
        call.setArguments(arguments);
        // Blocking: the launch waits at most `timeoutMs` for the owner's reply.
        return m_bus.call(call, QDBus::Block, timeoutMs);
    };
    const QString token = qEnvironmentVariable(activationTokenVariable);
    QDBusMessage reply;
    if (plausibleToken(token))
        reply = ask(QStringLiteral("Activate"), {token});
    // No token, or an instance from before the hand-over, which knows only `Show`.
    if (reply.type() == QDBusMessage::InvalidMessage
        || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        reply = ask(QStringLiteral("Show"), {});
    // An error reply, a timeout included, counts as unanswered; `claim` then tries the name once
    // more.
    return reply.type() == QDBusMessage::ReplyMessage ? Role::secondary : Role::unanswered;
}

#include "SingleInstance.moc"
