#pragma once

#include <QString>

class QWidget;
class ShareStore;

// The application's views that the demo stage shows, each reached through one function.
//
// INTEGRATION SEAM: the manager window, the tray popup and the share editor land on their
// own branches. Until they are connected here, the stage shows plain stand-ins (a panel of
// the right size) and typing reaches no editor; the script itself does not change.
namespace DemoViews {

// The manager window's root view (ManagerView) on `store`: its pages, toast overlay and the
// sheets it presents for `ShareStore::editor`.
QWidget *managerContent(ShareStore &store);

// The tray popup's content (PopoverView) on `store`, 380 wide.
QWidget *popoverContent(ShareStore &store);

// Hands `text` to the open share editor's typing handler (ShareEditor::demoTyping), as if
// the user had typed it into the address field; nothing when no editor listens.
void typeAddress(const QString &text);

} // namespace DemoViews
