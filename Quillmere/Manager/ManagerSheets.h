#pragma once

#include <ShareSpec.h>

#include <optional>

class QDialog;
class QWidget;
class ShareStore;

// The sheets the manager window presents through its SheetHost, one builder per sheet.
// Each builder returns a QDialog child of `window` (the host makes it window-modal and
// opens it), or null while the surface does not exist yet. A builder must not open the
// dialog itself. An editor that holds typed input sets the dynamic property "hasInput"
// (SheetHost::hasInputProperty): a new editor request then brings it forward instead of
// replacing it. Closing the dialog (accept or reject) clears the store's request.
namespace ManagerSheets {

// The share editor: `original` none adds a new line, a spec edits that line.
QDialog *buildEditor(ShareStore &store, const std::optional<ShareSpec> &original, QWidget *window);

// The welcome guide, opened at `startPage` (0...3).
QDialog *buildWelcome(ShareStore &store, int startPage, QWidget *window);

// Whether the welcome guide opens by itself when the window appears: the guide's own rule
// (not in the developer modes, not once it has been seen).
bool welcomeDue(ShareStore &store);

// The page the welcome guide opens at; set only by the snapshot mode.
inline std::optional<int> welcomeSnapshotPage;

} // namespace ManagerSheets
