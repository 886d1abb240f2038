#pragma once

#include <QList>

class QWidget;

// Putting a surface's Tab stops in reading order. Rows and chips made after the rest of a
// window join its focus chain at the end, wherever they stand on screen: the surface that
// owns them lines them up again after each change.
namespace TabChain {

// The widgets inside `container` that Tab stops at, in the order the window's chain holds
// them now (hidden ones included: Tab passes over them by itself).
QList<QWidget *> stops(const QWidget *container);

// Makes Tab go from each of `stops` to the next, in this order.
void chain(const QList<QWidget *> &stops);

} // namespace TabChain
