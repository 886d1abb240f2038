#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// One running Quillmere per session. The first instance owns the application id on the
// session bus and answers `Show`; a later launch finds the name taken, asks the owner to
// bring its window forward and leaves. The call carries no arguments, so nothing a caller
// sends can steer the running instance.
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
    // `timeoutMs` for the answer.
    Role claim(int timeoutMs = 1500);

Q_SIGNALS:
    // Another launch asked this instance to show its window.
    void showRequested();

private:
    bool registerName();
    Role askOwner(int timeoutMs);

    QString m_name;
    QDBusConnection m_bus;
    bool m_owned = false;
};
