#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// System symbol names as the views and the saved routes use them ("trash", "building.2"),
// drawn with the desktop's freedesktop icons, Adwaita where the current theme has none.
namespace Symbols {

// The freedesktop icon name standing for `symbol`; empty for a name not in the table.
QString iconName(const QString &symbol);
// Every symbol name the table knows.
QStringList names();

// The themed icon for `symbol`; a null icon when neither the table nor the themes know it.
QIcon icon(const QString &symbol);

// The symbol's glyph at `pixelSize`, in `color` throughout, as symbols are drawn: a template
// whose shape takes the colour of the text around it.
QPixmap pixmap(const QString &symbol, int pixelSize, const QColor &color, qreal devicePixelRatio = 1.0);
QPixmap tinted(const QIcon &icon, int pixelSize, const QColor &color, qreal devicePixelRatio = 1.0);

// Draws the symbol centred in `rect`, as large as fits, in `color`.
void paint(QPainter *painter, const QRectF &rect, const QString &symbol, const QColor &color);

// The glyph size that sits with text of `points` design points.
int pixelSize(double points);

} // namespace Symbols
