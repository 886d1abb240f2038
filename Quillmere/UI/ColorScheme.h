#pragma once

#include "Theme.h"

#include <functional>
#include <optional>

class QObject;

// The desktop's light or dark preference for applications.
class ColorScheme
{
public:
    virtual ~ColorScheme() = default;

    // The appearance the desktop asks for; none when it states no preference.
    virtual std::optional<Appearance> preference() const = 0;
    // From now on calls `changed` on context's thread whenever the preference may have changed.
    virtual void watch(QObject *context, std::function<void()> changed) = 0;
};
