#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// One running Quillmere per session. The first instance owns the application id on the
// session bus and answers `Show`; a later launch finds the name taken, asks the owner to
// bring its window forward and leaves. On Wayland a window comes forward only with an
// activation token from the launcher (XDG_ACTIVATION_TOKEN); a launch that was given one
// hands it over with `Activate` instead. Nothing else a caller sends reaches the running
// instance, and a token that cannot be one is dropped.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role {
        primary,    // this process owns the name: run
        secondary,  // another instance runs and was asked to show its window: leave
        unanswered, // another instance holds the name but did not answer
        alone,      // no session bus: run without the check
    };

    static inline const QString interfaceName = QStringLiteral("org.quillmere.Quillmere.Instance");
    static inline const QString objectPath = QStringLiteral("/org/quillmere/Quillmere");

    SingleInstance(const QString &name, const QDBusConnection &bus, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Claims the name; when it is taken, asks its owner to show its window, waiting at most
    // `timeoutMs` for the answer, and hands over this process's activation token.
    Role claim(int timeoutMs = 1500);

    // Whether `token` may be handed to the compositor: short and printable.
    static bool plausibleToken(const QString &token);

Q_SIGNALS:
    // Another launch asked this instance to show its window; `activationToken` is the one
    // its launcher gave it, empty when none.
    void showRequested(const QString &activationToken);

private:
    bool registerName();
    Role askOwner(int timeoutMs);

    QString m_name;
    QDBusConnection m_bus;
    bool m_owned = false;
};
