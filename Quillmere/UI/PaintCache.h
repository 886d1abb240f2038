#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

// Still drawings kept as pixmaps: a control whose look depends on a few values (its state
// and the appearance) draws once per distinct look and copies the result afterwards. Looks
// are shared between widgets: fifty rows with the same badge draw it once.
//
//   PaintCache::paint(&painter, {0, 0}, size(), key, [&](QPainter *p) { /* draw at 0,0 */ });
//
// `key` must name everything the drawing depends on, the appearance included; the size and
// the device's pixel ratio are added to it here.
namespace PaintCache {

void paint(QPainter *painter, const QPointF &at, const QSizeF &size, const QString &key,
           const std::function<void(QPainter *)> &draw);

} // namespace PaintCache
