/*
 * Maps each line style to the text stored for it and back.
 */
#include "LineContinuity.h"

namespace LineContinuities {

QString rawValue(LineContinuity continuity)
{
    switch (continuity) {
    case LineContinuity::solid: return QStringLiteral("solid");
    case LineContinuity::dashed: return QStringLiteral("dashed");
    case LineContinuity::broken: return QStringLiteral("broken");
    case LineContinuity::dotted: return QStringLiteral("dotted");
    }
    return {};
}

std::optional<LineContinuity> fromRawValue(const QString &raw)
{
    // Tries every style in turn; text that matches none, even one differing only in letter case,
    // gives none.
    for (auto continuity : {LineContinuity::solid, LineContinuity::dashed, LineContinuity::broken,
                            LineContinuity::dotted}) {
        if (rawValue(continuity) == raw)
            return continuity;
    }
    return std::nullopt;
}

} // namespace LineContinuities
