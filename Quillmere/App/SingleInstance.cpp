#include "SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

namespace {

// The object another launch calls; one method, no arguments.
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
    Q_SCRIPTABLE void Show() { Q_EMIT m_owner->showRequested(); }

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
    const auto reply = m_bus.interface()->registerService(m_name, QDBusConnectionInterface::DontQueueService,
                                                          QDBusConnectionInterface::DontAllowReplacement);
    m_owned = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return m_owned;
}

SingleInstance::Role SingleInstance::askOwner(int timeoutMs)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(m_name, objectPath, interfaceName, QStringLiteral("Show"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage ? Role::secondary : Role::unanswered;
}

#include "SingleInstance.moc"
