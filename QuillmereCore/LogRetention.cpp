/*
 * Builds log pruning limits, raising any entry limit below 1 to 1.
 */
#include "LogRetention.h"

#include <QtGlobal>

LogRetention LogRetention::make(int maxEntries, std::optional<double> maxAge)
{
    return LogRetention{qMax(1, maxEntries), maxAge};
}

LogRetention LogRetention::days(int n)
{
    // For example, 7 days gives 604800 seconds.
    if (n > 0)
        return make(500, n * 86400.0);
    return make(500);
}

QList<int> LogRetention::dayChoices()
{
    return {7, 30, 90, 0};
}
