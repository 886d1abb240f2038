#pragma once

#include <QString>

// The one name the desktop knows Quillmere by: the desktop entry's and the icon's file
// names, the autostart entry and the session-bus name of the running instance.
namespace AppIdentity {

inline QString id()
{
    return QStringLiteral("org.quillmere.Quillmere");
}

} // namespace AppIdentity
