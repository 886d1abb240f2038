#include "DesktopColorScheme.h"

#include "DesktopSettings.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
// Read once at start, before the first window shows; a portal that is still starting
// usually answers well within this.
constexpr int portalTimeoutMs = 2000;

// The portal's older Read wraps the value in a second variant.
QVariant unwrapped(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

std::optional<uint> portalValue(const QVariant &value)
{
    const QVariant plain = unwrapped(value);
    bool ok = false;
    const uint number = plain.toUInt(&ok);
    if (!ok || plain.metaType() == QMetaType::fromType<QString>())
        return std::nullopt;
    return number;
}

} // namespace

DesktopColorScheme::DesktopColorScheme(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    // The slot's argument type is looked up by name when the signal is hooked.
    qRegisterMetaType<QDBusVariant>();
    // Listening before the first read, so that no change falls between the two. Only the
    // portal's owner is heard.
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    m_portal = readPortal();
}

bool DesktopColorScheme::readPortal()
{
    if (!m_bus.isConnected())
        return false;
    for (const QString &method : {QStringLiteral("ReadOne"), QStringLiteral("Read")}) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
        call.setArguments({appearanceGroup, colorSchemeKey});
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, portalTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            const std::optional<uint> value = portalValue(reply.arguments().value(0));
            if (!value)
                return false;
            m_portalPreference = fromPortal(*value);
            return true;
        }
        // Portals before ReadOne know only Read; any other error means no portal to follow.
        if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            return false;
    }
    return false;
}

std::optional<Appearance> DesktopColorScheme::preference() const
{
    if (m_portal)
        return m_portalPreference;
    const std::optional<QString> gnome = DesktopSettings::colorScheme();
    return gnome ? fromGnome(*gnome) : std::nullopt;
}

void DesktopColorScheme::watch(QObject *context, std::function<void()> changed)
{
    const bool first = !m_changed;
    m_context = context;
    m_changed = std::move(changed);
    if (first && !m_portal) {
        DesktopSettings::onColorSchemeChanged([self = QPointer<DesktopColorScheme>(this)] {
            if (self && !self->m_portal)
                self->notify();
        });
    }
}

void DesktopColorScheme::settingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    const std::optional<uint> number = portalValue(value.variant());
    if (!number)
        return;
    // A portal that starts after Quillmere takes over from GNOME's key.
    m_portal = true;
    m_portalPreference = fromPortal(*number);
    notify();
}

void DesktopColorScheme::notify()
{
    if (m_context && m_changed)
        m_changed();
}

std::optional<Appearance> DesktopColorScheme::fromPortal(uint value)
{
    switch (value) {
    case 1:
        return Appearance::dark;
    case 2:
        return Appearance::light;
    default:
        return std::nullopt;
    }
}

std::optional<Appearance> DesktopColorScheme::fromGnome(const QString &value)
{
    if (value == QLatin1String("prefer-dark"))
        return Appearance::dark;
    if (value == QLatin1String("prefer-light"))
        return Appearance::light;
    return std::nullopt;
}
