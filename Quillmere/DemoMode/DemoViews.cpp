/*
 * Builds the application's manager and popover views for the stage and feeds demo typing into the
 * share editor. The manager view gets its own SheetHost that follows ShareStore::editorChanged: a
 * request with a new id presents an editor sheet, a dropped request dismisses it, and a sheet
 * closed from its own side clears the store's request.
 */
#include "DemoViews.h"

#include <ManagerSheets.h>
#include <ManagerView.h>
#include <PopoverView.h>
#include <SheetHost.h>
#include <ShareEditor.h>
#include <ShareStore.h>

#include <QDialog>
#include <QPointer>

namespace {

const QString editorSheet = QStringLiteral("editor");

// The stage's main window is not the application's manager window, so it presents the
// editor sheet itself: opened for each new request, closed when the store drops it.
void presentEditorSheets(ShareStore &store, QWidget *view)
{
    auto *sheets = new SheetHost(view);
    // The id of the request on screen, shared by both lambdas; a repeated editorChanged for the
    // same request presents nothing new.
    auto shown = std::make_shared<QUuid>();
    QObject::connect(&store, &ShareStore::editorChanged, sheets, [&store, sheets, shown] {
        const std::optional<ShareEditorRequest> request = store.editor();
        if (!request) {
            sheets->dismiss(editorSheet);
            return;
        }
        if (*shown == request->id)
            return;
        *shown = request->id;
        const std::optional<ShareSpec> original = request->spec;
        sheets->present({editorSheet,
                         [&store, original](QWidget *window) {
                             return ManagerSheets::buildEditor(store, original, window);
                         },
                         [&store, sheets, shown] {
                             *shown = QUuid();
                             // When the sheet closed on its own, the store's request is cleared.
                             // When the store had dropped it first, editor() is already empty and
                             // nothing is sent back.
                             if (!sheets->has(editorSheet) && store.editor())
                                 store.setEditor(std::nullopt);
                         }});
    });
}

} // namespace

namespace DemoViews {

QWidget *managerContent(ShareStore &store)
{
    auto *view = new ManagerView(store);
    presentEditorSheets(store, view);
    return view;
}

QWidget *popoverContent(ShareStore &store)
{
    // Default PopoverActions: the demo never presses the popover's controls.
    return new PopoverView(store, PopoverActions{});
}

void typeAddress(const QString &text)
{
    if (ShareEditor::demoTyping)
        ShareEditor::demoTyping(text);
}

} // namespace DemoViews
