/*
 * Builds a network path signature; for example, satisfied with eth0 and wlan0 gives
 * "satisfied|eth0,wlan0".
 */
#include "SystemEvents.h"

QString SystemEvents::pathSignature(bool satisfied, const QStringList &interfaces)
{
    return (satisfied ? QStringLiteral("satisfied") : QStringLiteral("unsatisfied")) + QLatin1Char('|')
        + interfaces.join(QLatin1Char(','));
}
