#pragma once

#include "ColorScheme.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QPointer>

// The desktop's colour-scheme preference: the settings portal's
// org.freedesktop.appearance color-scheme where a portal answers on the session bus (KDE,
// Xfce and the other desktops set it too), else GNOME's own
// org.gnome.desktop.interface color-scheme. Either is followed while the program runs.
class DesktopColorScheme : public QObject, public ColorScheme
{
    Q_OBJECT

public:
    explicit DesktopColorScheme(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    std::optional<Appearance> preference() const override;
    void watch(QObject *context, std::function<void()> changed) override;

    // Whether a settings portal answered; GNOME's key is read otherwise.
    bool usesPortal() const { return m_portal; }

    // The portal's value: 1 prefers dark, 2 prefers light, anything else states none.
    static std::optional<Appearance> fromPortal(uint value);
    // GNOME's value: "prefer-dark", "prefer-light", or "default" and anything else for none.
    static std::optional<Appearance> fromGnome(const QString &value);

private Q_SLOTS:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    bool readPortal();
    void notify();

    QDBusConnection m_bus;
    bool m_portal = false;
    std::optional<Appearance> m_portalPreference;
    QPointer<QObject> m_context;
    std::function<void()> m_changed;
};
