#pragma once

#include <QHashFunctions>

#include <optional>

// Hashing helpers for the value types' qHash functions.
namespace Hashing {

// An absent value hashes apart from every present one.
template<typename T>
size_t optional(const std::optional<T> &value, size_t seed)
{
    using ::qHash;
    return value ? qHashMulti(seed, true, *value) : qHash(false, seed);
}

} // namespace Hashing
