/*
 * Keeps a card on the host in step with the store's current toast. refresh runs at construction,
 * on every store change and when the watched popover shows, hides or is exposed; it dismisses the
 * card when there is no toast or a top-edge overlay is suppressed, and replaces it only when the
 * toast id changes. Each card carries its own presence MotionValue as a dynamic property. place
 * maps presence from 0, beyond the edge, to 1, settled. A leaving card stays a child widget until
 * it is deleted, so for a moment old and new cards can both be on the host.
 */
#include "ToastOverlay.h"

#include "Motion.h"
#include "MotionValue.h"
#include "ToastView.h"

#include <ShareStore.h>

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace {

constexpr double SideInset = 16;

} // namespace

ToastOverlay::ToastOverlay(QWidget *host, ShareStore &store, Edge edge, double padding)
    : QObject(host)
    , m_host(host)
    , m_store(store)
    , m_edge(edge)
    , m_padding(padding)
{
    // The host filter re-places the card on resize and raises cards when a widget is added.
    host->installEventFilter(this);
    connect(&store, &ShareStore::changed, this, &ToastOverlay::refresh);
    refresh();
}

std::optional<Toast> ToastOverlay::shownToast() const
{
    // m_card is a QPointer, so it reads null once the card is deleted.
    if (!m_card)
        return std::nullopt;
    return m_card->toast();
}

bool ToastOverlay::popoverVisible() const
{
    QObject *popover = m_store.popoverWindow.data();
    // The popover may be a QWidget or a QWindow; anything else, or nothing, counts as hidden.
    if (auto *widget = qobject_cast<QWidget *>(popover))
        return widget->isVisible();
    if (auto *window = qobject_cast<QWindow *>(popover))
        return window->isVisible();
    return false;
}

void ToastOverlay::watchPopover()
{
    QObject *popover = m_store.popoverWindow.data();
    // The filter moves only when the store's popover object changes; the old one stops reporting
    // to this overlay.
    if (popover == m_watchedPopover)
        return;
    if (m_watchedPopover)
        m_watchedPopover->removeEventFilter(this);
    m_watchedPopover = popover;
    if (popover)
        popover->installEventFilter(this);
}

void ToastOverlay::refresh()
{
    // Only a top-edge overlay gives way to the popover, so only it watches one.
    if (m_edge == Edge::top)
        watchPopover();
    const std::optional<Toast> &toast = m_store.toast();
    const bool suppressed = m_edge == Edge::top && popoverVisible();
    if (!toast || suppressed) {
        hideCard();
        return;
    }
    // The same toast id is already on screen, so the card is kept and its entrance and bounce do
    // not restart.
    if (m_card && m_card->toast().id == toast->id)
        return;
    show(*toast);
}

void ToastOverlay::show(const Toast &toast)
{
    // The outgoing card starts leaving before the new one is made, so both animate together.
    hideCard();
    auto *card = new ToastView(toast, m_host);
    // For example, a 400-pixel host allows a 368-pixel card; a 100-pixel host still allows 80.
    card->setMaximumCardWidth(qMax(80.0, m_host->width() - 2 * SideInset));
    auto *presence = new MotionValue(0.0, card);
    // Kept on the card so hideCard can find the animation after m_card has been cleared.
    card->setProperty("quillmere.presence", QVariant::fromValue<QObject *>(presence));
    // The lambda captures the store, not the overlay, and uses the store as its context object.
    connect(card, &ToastView::clicked, &m_store, [store = &m_store] {
        withMotion(Motion::spring(), [store] { store->setToast(std::nullopt); });
    });
    m_card = card;
    // Placed at presence 0 before showing, so the card first appears beyond the edge rather than
    // at the host's origin.
    place(card, 0.0);
    card->show();
    card->raise();
    animate(card, presence, 1.0, false);
}

void ToastOverlay::hideCard()
{
    ToastView *card = m_card;
    if (!card)
        return;
    // Cleared before the exit animation, so card() and shownToast() report an empty overlay at
    // once.
    m_card = nullptr;
    auto *presence = qobject_cast<MotionValue *>(card->property("quillmere.presence").value<QObject *>());
    animate(card, presence, 0.0, true);
}

void ToastOverlay::animate(ToastView *card, MotionValue *presence, double target, bool deleteAtEnd)
{
    const MotionSpec *animation = Motion::current();
    // Outside a motion change, or without a presence value, the card jumps: removed at once or
    // placed at its target.
    if (!presence || !animation) {
        if (deleteAtEnd) {
            card->hide();
            card->deleteLater();
        } else {
            place(card, target);
        }
        return;
    }
    if (deleteAtEnd)
        card->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(presence, &MotionValue::valueChanged, card, [this, card, presence](double value) {
        place(card, value);
        // Checking the target as well keeps an entering card whose value is still 0 from being
        // deleted.
        if (value <= 0.0 && presence->target() <= 0.0)
            card->deleteLater();
    });
    presence->animateTo(target, *animation);
    if (deleteAtEnd && !presence->isAnimating() && presence->value() <= 0.0)
        card->deleteLater(); // it had not come in yet
}

void ToastOverlay::place(ToastView *card, double presence)
{
    // The width is refreshed on every placement, so a resized host reflows the text.
    card->setMaximumCardWidth(qMax(80.0, m_host->width() - 2 * SideInset));
    const QSize size = card->sizeHint();
    const QMargins shadow = ToastView::shadowMargins();
    const int x = (m_host->width() - size.width()) / 2;
    // Off screen beyond the edge when absent; the slide is skipped under reduce motion.
    const double travel = Motion::reduceMotion() ? 0.0 : (1.0 - presence) * (card->cardRect().height() + m_padding);
    double y = 0;
    if (m_edge == Edge::top)
        y = m_padding - shadow.top() - travel;
    else
        y = m_host->height() - m_padding - card->cardRect().height() - shadow.top() + travel;
    card->setGeometry(x, int(std::lround(y)), size.width(), size.height());
    card->setPresence(presence);
}

// A widget added to the host later (a page replacing another) would otherwise cover the
// cards and take their clicks.
void ToastOverlay::raiseCards()
{
    for (ToastView *card : m_host->findChildren<ToastView *>(Qt::FindDirectChildrenOnly)) {
        // Leaving cards are raised first and the current card last, so the current one ends up on
        // top.
        if (card != m_card)
            card->raise();
    }
    if (m_card)
        m_card->raise();
}

bool ToastOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize) {
        if (m_card)
            place(m_card, m_card->presence());
    } else if (watched == m_host && event->type() == QEvent::ChildAdded) {
        if (static_cast<QChildEvent *>(event)->child()->isWidgetType())
            raiseCards();
    } else if (watched == m_watchedPopover && watched != m_host) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Expose:
            refresh();
            break;
        default:
            break;
        }
    }
    // QObject's filter returns false, so every event still reaches its target.
    return QObject::eventFilter(watched, event);
}
