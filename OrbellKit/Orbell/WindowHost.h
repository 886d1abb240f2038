#pragma once

#include <QSize>
#include <QString>

#include <functional>

class QWidget;

// At most one floating utility window per identifier. A visible window is only brought to
// the front; a closed one is replaced by a fresh window the next time its id is shown.
namespace WindowHost {

using Content = std::function<QWidget *()>;

// `size.width()` fixes the window's width; its height follows the content.
void show(const QString &id, const QString &title, QSize size, const Content &content);
// Hides the window; nothing happens for an id never shown.
void close(const QString &id);
// The window under `id`, visible or not; none when it was never shown.
QWidget *window(const QString &id);

} // namespace WindowHost
