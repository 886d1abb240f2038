#pragma once

#include "Notifier.h"

#include <QString>

// Notifications through the desktop's org.freedesktop.Notifications service on the
// session bus. Posting never waits for the service.
class DBusNotifier : public Notifier
{
public:
    // The desktop asks no permission: the request asks the server who it is, which also
    // starts a server that is started on demand, and answers whether one did.
    void requestAuthorization(QObject *context = nullptr, Answered answered = {}) override;
    void post(const QString &title, const QString &body) override;

    // For servers that read the body as markup.
    static QString escapeMarkup(const QString &text);
};
