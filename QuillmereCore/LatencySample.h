#pragma once

#include <QDateTime>

#include <optional>

// One probe result.
struct LatencySample
{
    QDateTime date;
    std::optional<double> ms; // none: the probe got no answer

    bool operator==(const LatencySample &) const = default;
};
