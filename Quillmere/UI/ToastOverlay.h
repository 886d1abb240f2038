#pragma once

#include <Toast.h>

#include <QObject>
#include <QPointer>

#include <optional>

class MotionValue;
class QWidget;
class ShareStore;
#include "ToastView.h"

// Shows the store's current toast over `host`, hanging from its top or bottom edge at
// `padding` points, centred, at most the host's width less 16 points on each side.
//
//   new ToastOverlay(detailColumn, store, ToastOverlay::Edge::top, 12);    // manager window
//   new ToastOverlay(popupContent, store, ToastOverlay::Edge::bottom, 52); // tray popup
//
// One card at a time: a new toast (a new id) replaces the card, which enters from its edge
// while fading in and bounces its symbol once; the old one leaves the same way. Inside a
// withMotion() change the card moves with that animation (a fade alone under reduce
// motion); outside one it comes and goes at once. Clicking the card clears the toast
// (withMotion(Motion::spring())). A top-edge overlay stays empty while the tray popup's
// window (ShareStore::popoverWindow, a QWidget or QWindow) is visible: the popup shows the
// toast itself. That is checked whenever the store publishes and whenever that window
// shows or hides.
//
// The overlay is a child QObject of `host`; its cards are child widgets of `host`, kept
// above its other children, those added later included.
class ToastOverlay : public QObject
{
    Q_OBJECT

public:
    enum class Edge { top, bottom };

    ToastOverlay(QWidget *host, ShareStore &store, Edge edge, double padding);

    // The card shown now (entering or settled); null when the overlay is empty.
    ToastView *card() const { return m_card; }
    // The toast the overlay shows now, if any.
    std::optional<Toast> shownToast() const;

    // Brings the overlay in line with the store now.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool popoverVisible() const;
    void watchPopover();
    void show(const Toast &toast);
    void hideCard();
    void raiseCards();
    void place(ToastView *card, double presence);
    void animate(ToastView *card, MotionValue *presence, double target, bool deleteAtEnd);

    QWidget *m_host;
    ShareStore &m_store;
    Edge m_edge;
    double m_padding;
    QPointer<ToastView> m_card;
    QPointer<QObject> m_watchedPopover;
};
