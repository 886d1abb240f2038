/*
 * Builds the surfaces that snapshot steps capture. The popup sits in a frameless top-level window
 * that is shown without being activated and is fixed to the popup's size. The Settings window is
 * opened on a given tab. Editor typing goes through the editor's own demo hook. The steps keep
 * what these functions return and close it in their after-calls.
 */
#include "SnapshotSurfaces.h"

// Each surface adds its include here, on a line of its own.
#include "PopoverView.h"
#include "SettingsWindow.h"
#include "ShareEditor.h"

#include <QVBoxLayout>

namespace SnapshotSurfaces {

QWidget *popover(SnapshotContext &context)
{
    auto *window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // SetFixedSize makes the window take the popup's size hint, so the PNG holds just the popup
    // with no margin around it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new PopoverView(context.store, {}, window));
    window->move(40, 80);
    window->show();
    return window;
}

QWidget *settingsTab(SnapshotContext &context, int index)
{
    Q_UNUSED(context);
    auto *window = new SettingsWindow({});
    window->open(index);
    return window;
}

void typeIntoEditor(SnapshotContext &context, const QString &address)
{
    Q_UNUSED(context);
    if (ShareEditor::demoTyping)
        ShareEditor::demoTyping(address);
}

} // namespace SnapshotSurfaces
