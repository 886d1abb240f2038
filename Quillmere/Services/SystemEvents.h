#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// What the session tells the store about the computer and its network.
class SystemEvents
{
public:
    struct Handlers
    {
        std::function<void()> woke;
        // Every report of the network path, the first one included.
        std::function<void(const QString &signature, bool satisfied)> networkPathChanged;
    };

    virtual ~SystemEvents() = default;

    // From now on calls the handlers on context's thread.
    virtual void start(QObject *context, Handlers handlers) = 0;

    // Identifies a network path: its status, "|", then the usable interfaces in the order
    // reported, joined with ",". Satisfied means a default route exists.
    static QString pathSignature(bool satisfied, const QStringList &interfaces);
};
