#pragma once

#include <ManagerPage.h>

#include <QString>

class QWidget;
class ShareStore;

// The manager window's pages: their titles, symbols and anchors, and the table that builds
// each page's view.
namespace ManagerPages {

QString title(ManagerPage page);  // "Lines", "Routes", "Signal Log", "Settings"
QString symbol(ManagerPage page); // the sidebar's symbol name
QString anchor(ManagerPage page); // "page-" + raw value

// The page's view, or null while that page's surface does not exist yet; the page host then
// shows the page's header alone. Pages take the store and are built once per window.
QWidget *build(ManagerPage page, ShareStore &store, QWidget *parent);

} // namespace ManagerPages
