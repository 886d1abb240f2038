#include "DemoWindowShadow.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Widths of three box blurs that together come close to a Gaussian blur of `sigma`.
std::array<int, 3> boxWidths(double sigma)
{
    constexpr int passes = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double lowerPasses = (12 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes)
        / (-4.0 * lower - 4);
    const int lowerCount = int(std::lround(lowerPasses));
    std::array<int, 3> widths{};
    for (int i = 0; i < passes; ++i)
        widths[i] = std::max(1, i < lowerCount ? lower : upper);
    return widths;
}

// One box blur of `radius` along each row; outside is 0.
void boxBlurRows(QImage &alpha, int radius)
{
    const int count = alpha.width();
    const int width = 2 * radius + 1;
    std::vector<uchar> source(count);
    for (int y = 0; y < alpha.height(); ++y) {
        uchar *line = alpha.scanLine(y);
        std::copy(line, line + count, source.begin());
        int sum = 0;
        for (int i = 0; i <= std::min(radius, count - 1); ++i)
            sum += source[i];
        for (int i = 0; i < count; ++i) {
            line[i] = uchar((sum + width / 2) / width);
            if (i + radius + 1 < count)
                sum += source[i + radius + 1];
            if (i - radius >= 0)
                sum -= source[i - radius];
        }
    }
}

// The same along each column, a row at a time to stay kind to the cache.
void boxBlurColumns(QImage &alpha, int radius)
{
    const QImage source = alpha.copy();
    const int count = alpha.height();
    const int lineWidth = alpha.width();
    const int width = 2 * radius + 1;
    std::vector<int> sums(lineWidth, 0);
    const auto add = [&](int y, int sign) {
        const uchar *line = source.constScanLine(y);
        for (int x = 0; x < lineWidth; ++x)
            sums[x] += sign * line[x];
    };
    for (int y = 0; y <= std::min(radius, count - 1); ++y)
        add(y, 1);
    for (int y = 0; y < count; ++y) {
        uchar *line = alpha.scanLine(y);
        for (int x = 0; x < lineWidth; ++x)
            line[x] = uchar((sums[x] + width / 2) / width);
        if (y + radius + 1 < count)
            add(y + radius + 1, 1);
        if (y - radius >= 0)
            add(y - radius, -1);
    }
}

void blur(QImage &alpha, double sigma)
{
    for (const int width : boxWidths(sigma)) {
        const int radius = (width - 1) / 2;
        if (radius == 0)
            continue;
        boxBlurRows(alpha, radius);
        boxBlurColumns(alpha, radius);
    }
}

bool isClear(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        if (std::any_of(line + area.left(), line + area.right() + 1, [](QRgb pixel) { return pixel != 0; }))
            return false;
    }
    return true;
}

} // namespace

DemoWindowShadow::DemoWindowShadow(const QImage &shot)
    : DemoWindowShadow(shot, Style())
{
}

DemoWindowShadow::DemoWindowShadow(const QImage &shot, const Style &style)
    : m_shotSize(shot.size())
{
    if (shot.isNull())
        return;
    const double ratio = shot.devicePixelRatio();
    const int margin = int(std::ceil((style.blurRadius + std::max(std::abs(style.offset.x()), std::abs(style.offset.y())))
                                     * ratio));
    m_margin = margin / ratio;
    const QImage shape = shot.convertToFormat(QImage::Format_Alpha8);

    // The window's shape, moved by the offset, blurred.
    QImage cast(shot.size() + QSize(2 * margin, 2 * margin), QImage::Format_Alpha8);
    if (cast.isNull())
        return;
    cast.fill(0);
    const int dx = int(std::lround(style.offset.x() * ratio));
    const int dy = int(std::lround(style.offset.y() * ratio));
    for (int y = 0; y < shape.height(); ++y)
        std::memcpy(cast.scanLine(y + margin + dy) + margin + dx, shape.constScanLine(y), size_t(shape.width()));
    blur(cast, style.blurRadius * ratio / 3);

    // Black at the blurred alpha, cut out where the window itself covers it.
    m_image = QImage(cast.size(), QImage::Format_ARGB32_Premultiplied);
    if (m_image.isNull())
        return;
    const int opacity = int(std::lround(std::clamp(style.opacity, 0.0, 1.0) * 255));
    for (int y = 0; y < cast.height(); ++y) {
        const uchar *source = cast.constScanLine(y);
        const int shapeY = y - margin;
        const uchar *covered = shapeY >= 0 && shapeY < shape.height() ? shape.constScanLine(shapeY) : nullptr;
        auto *target = reinterpret_cast<QRgb *>(m_image.scanLine(y));
        for (int x = 0; x < cast.width(); ++x) {
            const int shapeX = x - margin;
            const int cover = covered && shapeX >= 0 && shapeX < shape.width() ? covered[shapeX] : 0;
            // A pixel at least a quarter opaque is the window's own, and no shadow shows
            // through it; fainter ones, the soft rim of a rounded corner, blend into it.
            const int cut = std::min(255, 4 * cover);
            const int alpha = (source[x] * opacity * (255 - cut) + 255 * 255 / 2) / (255 * 255);
            target[x] = qRgba(0, 0, 0, alpha);
        }
    }
    m_image.setDevicePixelRatio(ratio);
    findClearMiddle(QRect(QPoint(margin, margin), shot.size()));
}

void DemoWindowShadow::findClearMiddle(const QRect &window)
{
    // Under the window, away from its corners, the shadow is cut out entirely for
    // any window that is not hollow.
    for (const int inset : {0, 4, 16, 48}) {
        const QRect middle = window.adjusted(inset, inset, -inset, -inset);
        if (middle.isEmpty())
            return;
        if (isClear(m_image, middle)) {
            m_clear = middle;
            return;
        }
    }
}

void DemoWindowShadow::draw(QPainter &painter, const QRectF &window) const
{
    if (m_image.isNull())
        return;
    const QPointF origin = window.topLeft() - QPointF(m_margin, m_margin);
    if (m_clear.isEmpty()) {
        painter.drawImage(origin, m_image);
        return;
    }
    // The rim around the clear middle: the bands above and below it, and beside it.
    const QRect all = m_image.rect();
    const QRect bands[] = {
        QRect(all.left(), all.top(), all.width(), m_clear.top()),
        QRect(all.left(), m_clear.bottom() + 1, all.width(), all.bottom() - m_clear.bottom()),
        QRect(all.left(), m_clear.top(), m_clear.left(), m_clear.height()),
        QRect(m_clear.right() + 1, m_clear.top(), all.right() - m_clear.right(), m_clear.height()),
    };
    const double ratio = m_image.devicePixelRatio();
    for (const QRect &band : bands) {
        const QRectF target(origin + QPointF(band.topLeft()) / ratio, QSizeF(band.size()) / ratio);
        painter.drawImage(target, m_image, band);
    }
}
