/*
 * Wraps the desktop style and changes only scroll bars. It sets a fixed bar thickness and a
 * minimum handle length, and makes a click on the track jump to that spot. It works out its own
 * geometry, in which the groove is the whole bar and there are no arrow buttons. subControlRect
 * supplies the handle's place both for hit testing and for drawComplexControl, which paints only a
 * rounded handle. The handle is ink3 at rest and ink2 under the mouse or while pressed.
 */
#include "ScrollBarStyle.h"

#include "Theme.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>

namespace {

constexpr int extent = 10;
constexpr int minimumHandle = 24;
constexpr double handleInset = 2.5;

} // namespace

ScrollBarStyle::ScrollBarStyle() = default;

int ScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return extent;
    case PM_ScrollBarSliderMin:
        return minimumHandle;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int ScrollBarStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                              QStyleHintReturn *returnData) const
{
    // A click on the track jumps there, as on most Linux desktops.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
        return true;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect ScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                     SubControl subControl, const QWidget *widget) const
{
    // For any other control or option type, the cast yields null and the wrapped style answers
    // instead.
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    const QRect track = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? track.width() : track.height();
    // The range is computed in 64 bits, so maximum minus minimum cannot overflow, even for a full
    // int range.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    // The handle length is the page's share of the whole. For example, a length of 300, a range of
    // 900 and a page step of 100 give 300 × 100 / 1000 = 30. It is kept at 24 or more, unless the
    // track is shorter than 24, and never longer than the track.
    const int handle = range <= 0
        ? length
        : std::clamp(int(qint64(length) * bar->pageStep / (range + bar->pageStep)), std::min(minimumHandle, length),
                     length);
    // Maps the position into the free space beside the handle, from 0 to length minus handle;
    // upsideDown reverses the direction.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle,
                                              bar->upsideDown);
    auto along = [&](int from, int size) {
        return horizontal ? QRect(track.x() + from, track.y(), size, track.height())
                          : QRect(track.x(), track.y() + from, track.width(), size);
    };
    switch (subControl) {
    case SC_ScrollBarGroove:
        return track;
    case SC_ScrollBarSlider:
        return along(start, handle);
    case SC_ScrollBarSubPage:
        // The page areas fill the track on either side of the handle, so a click there lands in
        // one of them.
        return along(0, start);
    case SC_ScrollBarAddPage:
        return along(start + handle, length - start - handle);
    // Arrow buttons and every other subcontrol get an empty rect, so hit testing never finds them.
    default:
        return {};
    }
}

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                        QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // A bar with nothing to scroll paints nothing at all, not even the track.
    if (bar->maximum <= bar->minimum)
        return;
    const Appearance appearance = Theme::appearance(widget);
    const bool active = bar->state & (State_MouseOver | State_Sunken);
    // Insets the handle 2.5 points on every side. On a 10-point bar the handle is 5 points thick,
    // and a radius of half that makes it a pill.
    const QRectF handle =
        QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)).adjusted(handleInset, handleInset,
                                                                                     -handleInset, -handleInset);
    const double radius = std::min(handle.width(), handle.height()) / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush((active ? Theme::ink2 : Theme::ink3).resolve(appearance));
    painter->drawRoundedRect(handle, radius, radius);
    painter->restore();
}
