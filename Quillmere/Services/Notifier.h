#pragma once

#include <QString>

// Desktop notifications. Every notification is new: none replaces another.
class Notifier
{
public:
    virtual ~Notifier() = default;

    // Asks for permission where the desktop has such a thing; the answer is not reported.
    virtual void requestAuthorization() = 0;
    // Shown at once with the default sound; shown text is plain text.
    virtual void post(const QString &title, const QString &body) = 0;
};
