#pragma once

#include <QColor>
#include <QList>

// The application's brand colours, as the kit's views use them.
namespace BrandStore {

// The colours given at the kit's start; until then the desktop's accent colour twice.
QList<QColor> colors();
void setColors(const QList<QColor> &colors);

} // namespace BrandStore
