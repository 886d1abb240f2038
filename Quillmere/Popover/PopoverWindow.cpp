#include "PopoverWindow.h"

#include "PopoverPlacement.h"
#include "PopoverView.h"
#include "ShareStore.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// A press outside the popup closes it before the tray sees the click; the click that
// follows must not open it again.
constexpr qint64 ReopenGuardMs = 300;

Qt::WindowFlags popoverFlags()
{
    return (PopoverWindow::ownWindow() ? Qt::Window : Qt::Popup) | Qt::FramelessWindowHint;
}

} // namespace

bool PopoverWindow::ownWindow()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

PopoverWindow::PopoverWindow(ShareStore &store, PopoverActions actions, QWidget *parent)
    : QWidget(parent, popoverFlags())
    , m_store(store)
    , m_view(new PopoverView(store, std::move(actions), this))
{
    setWindowTitle(QStringLiteral("Quillmere"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_view);
    m_store.popoverWindow = this;
    connect(m_view, &PopoverView::contentResized, this, [this] {
        if (isVisible())
            place();
    });
}

void PopoverWindow::toggle(const QRect &anchor)
{
    if (isVisible()) {
        close();
        return;
    }
    if (m_sinceOutsideClick.isValid() && m_sinceOutsideClick.elapsed() < ReopenGuardMs)
        return;
    open(anchor);
}

void PopoverWindow::open(const QRect &anchor)
{
    m_anchor = anchor.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : anchor;
    show();
    place();
    raise();
    activateWindow();
}

void PopoverWindow::place()
{
    adjustSize();
    const QScreen *screen = QGuiApplication::screenAt(m_anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    setGeometry(PopoverPlacement::place(m_anchor, sizeHint(), screen->availableGeometry()));
}

bool PopoverWindow::event(QEvent *event)
{
    // A window of its own closes when the user turns elsewhere, as a popup does on an
    // outside click; a click on the tray icon that took the focus must not reopen it.
    if (event->type() == QEvent::WindowDeactivate && ownWindow() && isVisible() && !m_closing) {
        m_sinceOutsideClick.start();
        close();
    }
    return QWidget::event(event);
}

void PopoverWindow::closeEvent(QCloseEvent *event)
{
    m_closing = true;
    QWidget::closeEvent(event);
}

void PopoverWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PopoverWindow::showEvent(QShowEvent *event)
{
    m_closing = false;
    QWidget::showEvent(event);
    Q_EMIT visibilityChanged(true);
}

void PopoverWindow::mousePressEvent(QMouseEvent *event)
{
    // A popup sees the press that closes it; one on the tray icon must not reopen it.
    if (!rect().contains(event->position().toPoint()))
        m_sinceOutsideClick.start();
    QWidget::mousePressEvent(event);
}

void PopoverWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    Q_EMIT visibilityChanged(false);
}
