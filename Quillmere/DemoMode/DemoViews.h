#pragma once

#include <QString>

class QWidget;
class ShareStore;

// The application's views that the demo stage shows, each reached through its surface's
// entry point, so the stage needs nothing of their insides.
namespace DemoViews {

// The manager window's root view (ManagerView) on `store`, which also presents the share
// editor as a sheet whenever the store asks for one (`ShareStore::editor`).
QWidget *managerContent(ShareStore &store);

// The tray popup's content (PopoverView) on `store`, 380 wide. Its controls are never
// pressed in the demo, so it asks nothing of the rest of the application.
QWidget *popoverContent(ShareStore &store);

// Hands `text` to the open share editor's typing handler (ShareEditor::demoTyping), as if
// the user had typed it into the address field; nothing when no editor listens.
void typeAddress(const QString &text);

} // namespace DemoViews
