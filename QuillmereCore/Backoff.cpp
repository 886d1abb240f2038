/*
 * Retry delay doubles per attempt from base, capped: attempt 2 gives 20 seconds.
 */
#include "Backoff.h"

#include <algorithm>
#include <cmath>

double Backoff::delay(int attempt) const
{
    const int exponent = std::clamp(attempt, 0, 20);
    return std::min(cap, std::ldexp(base, exponent));
}
