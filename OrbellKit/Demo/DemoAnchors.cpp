/*
 * Keeps one table of screen rectangles for the whole process, keyed by anchor id. Marking a widget
 * stores the id in a dynamic property and attaches a single child reporter, which is found again
 * later by its object name. The reporter filters events on the widget and on its top-level window
 * and writes the widget's global frame into the shared table. Moves, resizes, shows, layout
 * requests and parent changes all trigger a write. refresh finds every reporter below a window and
 * has each one report again.
 */
#include "DemoAnchors.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Dynamic property that holds the widget's anchor id; report does nothing while it is empty.
const char *const anchorProperty = "orbell.demoAnchor";
// Reporters are found by name: they carry no meta-object of their own.
const QString reporterName = QStringLiteral("orbell-anchor-reporter");

// Reports the widget's frame whenever it or its window is laid out or moved.
class AnchorReporter : public QObject
{
public:
    explicit AnchorReporter(QWidget *widget)
        : QObject(widget)
        , m_widget(widget)
    {
        setObjectName(reporterName);
        widget->installEventFilter(this);
        // Also filters the top-level window's events, because moving the window moves the widget
        // on screen without any event reaching the widget.
        watchWindow();
    }

    void report()
    {
        // A widget whose window was never created has no place on the screen yet.
        if (!m_widget || !m_widget->window()->windowHandle())
            return;
        const QString id = m_widget->property(anchorProperty).toString();
        if (id.isEmpty())
            return;
        // The frame is the widget's top-left mapped to global coordinates plus its size, both in
        // logical points rather than device pixels.
        const QPoint topLeft = m_widget->mapToGlobal(QPoint(0, 0));
        DemoAnchors::shared().report(id, QRectF(topLeft, QSizeF(m_widget->size())));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::LayoutRequest:
            report();
            break;
        case QEvent::ParentChange:
            // Reparenting the widget can put it under another top-level window, so the window
            // filter is moved before the new position is reported.
            if (watched == m_widget)
                watchWindow();
            report();
            break;
        default:
            break;
        }
        // Returns false so every event still reaches the widget and its window as usual.
        return false;
    }

private:
    void watchWindow()
    {
        QWidget *window = m_widget->window();
        // Nothing changes while the widget stays in the same window, so the filter is installed
        // there only once.
        if (window == m_window)
            return;
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        // A widget that is its own window already has the widget filter, so no second filter is
        // added.
        if (m_window && m_window != m_widget)
            m_window->installEventFilter(this);
    }

    // QPointer fields read null once their widget is destroyed; report then returns early.
    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_window;
};

} // namespace

DemoAnchors &DemoAnchors::shared()
{
    // Function-local static, created on first use and shared by every caller.
    static DemoAnchors anchors;
    return anchors;
}

std::optional<QRectF> DemoAnchors::frame(const QString &id) const
{
    const auto found = m_frames.constFind(id);
    if (found == m_frames.constEnd())
        return std::nullopt;
    return *found;
}

void DemoAnchors::mark(QWidget *widget, const QString &id)
{
    widget->setProperty(anchorProperty, id);
    // The cast relies on the reporter name being given only to AnchorReporter objects; direct
    // children only, so a reporter belonging to a child widget is never reused.
    auto *reporter = static_cast<AnchorReporter *>(widget->findChild<QObject *>(reporterName, Qt::FindDirectChildrenOnly));
    if (!reporter)
        reporter = new AnchorReporter(widget);
    // Reports at once under the new id. An entry under a previous id stays in the table.
    reporter->report();
}

void DemoAnchors::refresh(QWidget *window)
{
    // findChildren searches recursively, so this reaches the reporters of all marked descendants,
    // since each reporter is a child of its own widget.
    const auto reporters = window->findChildren<QObject *>(reporterName);
    for (QObject *reporter : reporters)
        static_cast<AnchorReporter *>(reporter)->report();
}
