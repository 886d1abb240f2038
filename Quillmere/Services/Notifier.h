#pragma once

#include <QString>

#include <functional>

class QObject;

// Desktop notifications. Every notification is new: none replaces another.
class Notifier
{
public:
    // Whether something on the desktop answered for notifications.
    using Answered = std::function<void(bool serverAnswers)>;

    virtual ~Notifier() = default;

    // Asks for permission where the desktop has such a thing. `answered`, when given, runs
    // once on the caller's thread, unless `context` is gone by then.
    virtual void requestAuthorization(QObject *context = nullptr, Answered answered = {}) = 0;
    // Shown at once with the default sound; shown text is plain text.
    virtual void post(const QString &title, const QString &body) = 0;
};
