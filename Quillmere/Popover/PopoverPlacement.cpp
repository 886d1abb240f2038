#include "PopoverPlacement.h"

#include <algorithm>

namespace PopoverPlacement {

QRect place(const QRect &anchor, const QSize &size, const QRect &available)
{
    const bool upwards = anchor.center().y() > available.center().y();
    int y = upwards ? anchor.top() - Gap - size.height() : anchor.bottom() + 1 + Gap;
    int x = anchor.center().x() - size.width() / 2;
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
