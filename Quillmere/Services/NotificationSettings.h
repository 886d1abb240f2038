#pragma once

// The desktop's own settings for notifications, where the user allows an application's.
class NotificationSettings
{
public:
    virtual ~NotificationSettings() = default;

    // False when this desktop has no settings program Quillmere knows how to open.
    virtual bool isAvailable() const = 0;
    // Starts that program; its answer is not reported.
    virtual void open() = 0;
};
