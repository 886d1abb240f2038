/*
 * Copies the Active brush of every palette role onto the Inactive group, at construction and after
 * each palette change, so losing the focus does not change the window's colours.
 */
#include "DemoKeyWindow.h"

#include <QEvent>

DemoKeyWindow::DemoKeyWindow(QWidget *parent)
    : QWidget(parent)
{
    drawAsActive();
}

void DemoKeyWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // An application palette change, such as a desktop theme switch, brings new Inactive colours,
    // which are overwritten again here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        drawAsActive();
}

void DemoKeyWindow::drawAsActive()
{
    QPalette active = palette();
    bool changed = false;
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colourRole = QPalette::ColorRole(role);
        const QBrush brush = active.brush(QPalette::Active, colourRole);
        if (active.brush(QPalette::Inactive, colourRole) != brush) {
            active.setBrush(QPalette::Inactive, colourRole, brush);
            changed = true;
        }
    }
    // Setting the palette sends another change event; only a real change sets it.
    if (changed)
        setPalette(active);
}
