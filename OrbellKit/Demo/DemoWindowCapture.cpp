/*
 * Films the application's own top-level windows into a painter, bottom to top, each with its drop
 * shadow. An application-wide event filter watches every window: showing or activating one stamps
 * it with a rising sequence number that orders it within its layer, while repaints and resizes
 * mark its cached grab dirty. draw() asks stack() for the windows over the region, then for each
 * takes a cached or fresh grab from shotOf() and a shadow cached per pixel size, painting the
 * shadow first so the window covers it.
 */
#include "DemoWindowCapture.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

DemoWindowCapture::DemoWindowCapture()
{
    // Filtering on the application sees the events of every object, so windows made later are
    // watched too.
    qApp->installEventFilter(this);
}

int DemoWindowCapture::layer(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    // Higher layers sort above lower ones; for example a tool tip (2) is above a stay-on-top
    // window (1), which is above a normal one (0).
    if (type == Qt::ToolTip || type == Qt::Popup || type == Qt::SplashScreen)
        return 2;
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return 1;
    return 0;
}

void DemoWindowCapture::raised(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    track(window);
    // Pre-incrementing makes the first stamp 1, above the 0 that value() gives windows never
    // raised.
    m_raisedAt.insert(window, ++m_sequence);
}

void DemoWindowCapture::track(QWidget *window)
{
    // Connects only once per window, whichever of the two tables sees it first.
    if (m_raisedAt.contains(window) || m_shots.contains(window))
        return;
    connect(window, &QObject::destroyed, this, [this, window] {
        m_raisedAt.remove(window);
        m_shots.remove(window);
    });
}

bool DemoWindowCapture::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowActivate:
    case QEvent::UpdateRequest:
    case QEvent::Resize:
        break;
    default:
        return false;
    }
    if (!watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!window->isWindow())
        return false;
    // Repaints and resizes only mark windows already filmed; a window without a shot starts dirty
    // anyway.
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)
        raised(window);
    else if (auto shot = m_shots.find(window); shot != m_shots.end())
        shot->dirty = true;
    // Never consumes an event, so the windows behave as usual.
    return false;
}

QList<QWidget *> DemoWindowCapture::stack(const QRect &region) const
{
    QList<QWidget *> windows;
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget *window : all) {
        if (window->isVisible() && !window->isMinimized() && window->windowType() != Qt::Desktop
            && window->windowOpacity() > 0 && window->geometry().intersects(region))
            windows.append(window);
    }
    // topLevelWidgets() lists windows in creation order; a stable sort keeps it among
    // windows that were never raised while we watched.
    std::stable_sort(windows.begin(), windows.end(), [this](const QWidget *a, const QWidget *b) {
        const int layerA = layer(a);
        const int layerB = layer(b);
        if (layerA != layerB)
            return layerA < layerB;
        // Never-raised windows compare as 0, so they sit below raised ones in the same layer.
        return m_raisedAt.value(const_cast<QWidget *>(a)) < m_raisedAt.value(const_cast<QWidget *>(b));
    });
    return windows;
}

bool DemoWindowCapture::hasWindowsIn(const QRect &region) const
{
    return !stack(region).isEmpty();
}

bool DemoWindowCapture::castsShadow(const QWidget *window)
{
    return !window->windowFlags().testFlag(Qt::NoDropShadowWindowHint);
}

DemoWindowCapture::Shot *DemoWindowCapture::shotOf(QWidget *window)
{
    auto shot = m_shots.find(window);
    if (shot == m_shots.end()) {
        track(window);
        shot = m_shots.insert(window, Shot{});
    }
    // Grabs again when the window repainted or its size in points no longer matches the cached
    // grab.
    if (shot->dirty || shot->pixmap.deviceIndependentSize() != QSizeF(window->size())) {
        shot->pixmap = window->grab();
        // A failed grab stays dirty and is tried again on the next frame.
        shot->dirty = shot->pixmap.isNull();
    }
    return shot->pixmap.isNull() ? nullptr : &*shot;
}

const DemoWindowShadow &DemoWindowCapture::shadowOf(Shot &shot)
{
    if (shot.shadow.isNull() || shot.shadow.shotSize() != shot.pixmap.size())
        shot.shadow = DemoWindowShadow(shot.pixmap.toImage());
    return shot.shadow;
}

bool DemoWindowCapture::draw(QPainter &painter, const QRect &region)
{
    const QList<QWidget *> windows = stack(region);
    for (QWidget *window : windows) {
        Shot *shot = shotOf(window);
        // One failed grab abandons the whole frame and reports false.
        if (!shot)
            return false;
        painter.setOpacity(window->windowOpacity());
        if (castsShadow(window))
            shadowOf(*shot).draw(painter, window->geometry());
        // The source is in device pixels and the target in points, so a high-DPI grab is scaled
        // into the window's place.
        painter.drawPixmap(QRectF(window->geometry()), shot->pixmap, QRectF(shot->pixmap.rect()));
    }
    // Resets the opacity so later painting is not faded.
    painter.setOpacity(1.0);
    return true;
}
