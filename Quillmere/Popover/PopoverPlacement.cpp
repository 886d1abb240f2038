#include "PopoverPlacement.h"

#include <algorithm>

namespace PopoverPlacement {

QRect place(const QRect &anchor, const QSize &size, const QRect &available)
{
    const int middle = anchor.x() + anchor.width() / 2;
    const bool upwards = anchor.y() + anchor.height() / 2 > available.y() + available.height() / 2;
    int y = upwards ? anchor.top() - Gap - size.height() : anchor.bottom() + 1 + Gap;
    int x = middle - size.width() / 2;
    // Kept on screen; a popover taller or wider than the screen keeps its top-left corner in view.
    x = std::max(available.left(), std::min(x, available.right() + 1 - size.width()));
    y = std::max(available.top(), std::min(y, available.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

int maximumListHeight(std::optional<int> availableHeight)
{
    if (!availableHeight)
        return 620;
    return std::max(std::min(*availableHeight - 240, 620), 300);
}

} // namespace PopoverPlacement
