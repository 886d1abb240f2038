#include "ScrollToFocus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollArea>

namespace {

constexpr const char *followsProperty = "quillmere.followsFocus";
// Enough room around the widget to show the label or the heading just above it.
constexpr int contextMargin = 40;

bool revealsFor(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        return true;
    default:
        return false;
    }
}

// One filter for the whole application: only it sees every widget take the focus, with
// the reason, whichever window or area the widget lies in.
class FocusWatcher : public QObject
{
public:
    using QObject::QObject;

    static void install()
    {
        static QPointer<FocusWatcher> watcher;
        if (watcher || !qApp)
            return;
        watcher = new FocusWatcher(qApp);
        qApp->installEventFilter(watcher);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()
            && revealsFor(static_cast<QFocusEvent *>(event)->reason()))
            reveal(static_cast<QWidget *>(watched));
        return false;
    }

private:
    // Innermost area first: an outer area then scrolls to where the inner one put the widget.
    static void reveal(QWidget *focused)
    {
        for (QWidget *up = focused->parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget()) {
            auto *area = qobject_cast<QScrollArea *>(up);
            if (area && area->property(followsProperty).toBool() && area->widget()
                && area->widget()->isAncestorOf(focused))
                area->ensureWidgetVisible(focused, contextMargin, contextMargin);
        }
    }
};

} // namespace

void ScrollToFocus::follow(QScrollArea *area)
{
    area->setProperty(followsProperty, true);
    FocusWatcher::install();
}
