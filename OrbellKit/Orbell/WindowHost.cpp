/*
 * Keeps one floating tool window per id in a table of QPointers, so a deleted window reads as
 * null. show() brings a visible window forward, or else builds a fresh one from the content
 * factory with a fixed width and a height that an event filter refits on each layout request.
 */
#include "WindowHost.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace WindowHost {

namespace {

QHash<QString, QPointer<QWidget>> &windows()
{
    // A function-local static, made on first use.
    static QHash<QString, QPointer<QWidget>> table;
    return table;
}

// Keeps a fixed-width window as tall as its content wants, as the content changes.
class HeightFollower : public QObject
{
public:
    using QObject::QObject;

    static void fit(QWidget *window)
    {
        const int width = window->width();
        // Uses height-for-width when the window supports it, else its size hint, and never goes
        // below the minimum size hint.
        const int height = window->hasHeightForWidth() ? window->heightForWidth(width)
                                                       : window->sizeHint().height();
        window->setFixedHeight(std::max(height, window->minimumSizeHint().height()));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A layout request comes when the content's size needs change; returning false lets the
        // layout handle it as usual.
        if (event->type() == QEvent::LayoutRequest)
            fit(static_cast<QWidget *>(watched));
        return false;
    }
};

void bringForward(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget *build(const QString &title, QSize size, const Content &content)
{
    // No parent, so it is top-level; the customize hint leaves only the title and close button.
    auto *window = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint
                                            | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(title);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content());
    window->setFixedWidth(size.width());
    HeightFollower::fit(window);
    // The filter is the window's child and is deleted with it.
    window->installEventFilter(new HeightFollower(window));
    // Centres the window on the primary screen's available area; skipped when there is no screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    return window;
}

} // namespace

void show(const QString &id, const QString &title, QSize size, const Content &content)
{
    // operator[] inserts a null entry for a new id.
    QPointer<QWidget> &entry = windows()[id];
    if (entry && entry->isVisible()) {
        bringForward(entry);
        return;
    }
    // A hidden window is not reused: it is deleted later and its content built afresh.
    if (entry)
        entry->deleteLater();
    entry = build(title, size, content);
    bringForward(entry);
}

void close(const QString &id)
{
    // A deleted window reads as null here, so nothing is closed.
    if (QWidget *window = windows().value(id))
        window->close();
}

QWidget *window(const QString &id)
{
    return windows().value(id);
}

} // namespace WindowHost
