#pragma once

#include <QList>

#include <optional>

// How much of the signal log survives pruning.
struct LogRetention
{
    int maxEntries = 1;            // never below 1
    std::optional<double> maxAge;  // seconds; none means no age limit

    static LogRetention make(int maxEntries, std::optional<double> maxAge = std::nullopt);
    // 500 entries, and n days when n > 0.
    static LogRetention days(int n);
    // 7, 30, 90, 0 (0 = no age limit)
    static QList<int> dayChoices();

    bool operator==(const LogRetention &) const = default;
};
