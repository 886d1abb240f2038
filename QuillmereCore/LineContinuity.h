#pragma once

#include <QString>

#include <optional>

// How a line is drawn.
enum class LineContinuity { solid, dashed, broken, dotted };

namespace LineContinuities {
QString rawValue(LineContinuity continuity);
std::optional<LineContinuity> fromRawValue(const QString &raw);
} // namespace LineContinuities
