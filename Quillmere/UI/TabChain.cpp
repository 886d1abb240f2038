/*
 * Collects a container's Tab-focusable descendants by walking the window's focus chain once round,
 * then relinks them pairwise with setTabOrder in list order.
 */
#include "TabChain.h"

#include <QWidget>

QList<QWidget *> TabChain::stops(const QWidget *container)
{
    QList<QWidget *> found;
    QWidget *window = container->window();
    for (QWidget *widget = window->nextInFocusChain(); widget && widget != window; widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && container->isAncestorOf(widget))
            found.append(widget);
    }
    return found;
}

void TabChain::chain(const QList<QWidget *> &stops)
{
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
}
