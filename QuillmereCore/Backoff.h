#pragma once

// Retry delays: base × 2^k seconds for attempt k (k clamped to 0...20), at most cap.
struct Backoff
{
    double base = 5.0;
    double cap = 300.0;

    double delay(int attempt) const;

    bool operator==(const Backoff &) const = default;
};
