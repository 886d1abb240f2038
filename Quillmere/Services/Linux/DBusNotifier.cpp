#include "DBusNotifier.h"

#include "AppIdentity.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
constexpr int callTimeoutMs = 5000;

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(service, path, service, method);
}

// Calls `method` on the notification server without waiting; `answered` gets the reply,
// an error one when no server answers.
void ask(const QString &method, QObject *context, std::function<void(const QDBusPendingCallWatcher &)> answered)
{
    auto *watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call(method), callTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, answered = std::move(answered)] {
                         watcher->deleteLater();
                         answered(*watcher);
                     });
}

// Answers whether the server takes markup in bodies; not at all when no server answers.
void askCapabilities(std::function<void(bool bodyMarkup)> answered)
{
    ask(QStringLiteral("GetCapabilities"), nullptr, [answered = std::move(answered)](const QDBusPendingCallWatcher &watcher) {
        const QDBusPendingReply<QStringList> reply = watcher;
        if (!reply.isError() && answered)
            answered(reply.value().contains(QStringLiteral("body-markup")));
    });
}

} // namespace

void DBusNotifier::requestAuthorization(QObject *context, Answered answered)
{
    ask(QStringLiteral("GetServerInformation"), context,
        [answered = std::move(answered)](const QDBusPendingCallWatcher &watcher) {
            if (answered)
                answered(!watcher.isError());
        });
}

void DBusNotifier::post(const QString &title, const QString &body)
{
    askCapabilities([title, body](bool bodyMarkup) {
        QDBusMessage notify = call(QStringLiteral("Notify"));
        // replaces_id 0: every notification is a new one. The icon is the one the desktop
        // entry names; the sound is the desktop's default for a new message.
        const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
        notify.setArguments({QStringLiteral("Quillmere"), 0u, AppIdentity::id(), title,
                             bodyMarkup ? escapeMarkup(body) : body, QStringList(), hints, -1});
        QDBusConnection::sessionBus().asyncCall(notify, callTimeoutMs);
    });
}

QString DBusNotifier::escapeMarkup(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            escaped += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            escaped += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}
