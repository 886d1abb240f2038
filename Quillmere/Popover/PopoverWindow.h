#pragma once

#include "PopoverActions.h"

#include <QElapsedTimer>
#include <QWidget>

class PopoverView;
class ShareStore;

// The frameless popup that hosts the popover at the tray icon. It opens at the icon (or
// at the pointer where the host gives no geometry), upwards from a bottom panel, stays on
// screen, and closes on an outside click, on Esc and when the manager window opens.
//
// On Wayland a popup belongs to another window of the application, and the compositor
// places it inside that window; an application cannot place a window of its own either.
// There the popover is a small frameless window of its own, placed by the compositor, and
// closes when it loses focus as well.
class PopoverWindow : public QWidget
{
    Q_OBJECT

public:
    PopoverWindow(ShareStore &store, PopoverActions actions, QWidget *parent = nullptr);

    PopoverView *view() const { return m_view; }

    // Opens at `anchor` (global coordinates; an empty rectangle stands for the pointer), or
    // closes when open. A click on the icon that itself closed the popup does not reopen it.
    void toggle(const QRect &anchor);
    void open(const QRect &anchor);

    // Whether the popover is a window of its own rather than a popup (on Wayland).
    static bool ownWindow();

Q_SIGNALS:
    void visibilityChanged(bool visible);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void place();

    ShareStore &m_store;
    PopoverView *m_view;
    QRect m_anchor;
    QElapsedTimer m_sinceOutsideClick;
    // Between a close and the next show: the focus leaving then is the close's own doing.
    bool m_closing = false;
};
