/*
 * Shows the store's current page and swaps it when the store's page changes, building each page
 * through ManagerPages::build or, failing that, a header-only placeholder. One MotionValue,
 * m_entry, drives the entry: its value sets the new page's opacity effect and, through place(),
 * how far below its resting place the page sits. When the change is animated and the old page is
 * on screen, a LeavingPicture of the old page is stacked under the new one; the old widget itself
 * is hidden and deleted later. Hiding the host ends any entry under way at once.
 */
#include "PageHost.h"

#include "ManagerPages.h"

#include <LeavingPicture.h>
#include <Motion.h>
#include <MotionValue.h>
#include <PageHeader.h>
#include <ShareStore.h>
#include <Theme.h>

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// How far below its resting place, in points, a new page starts; place() scales it by what is left
// of the entry, so at entry 0.5 the page sits 4 points low.
constexpr double EntryTravel = 8;

// A page whose surface does not exist yet: its header alone.
QWidget *placeholder(ManagerPage page, QWidget *parent)
{
    // The view belongs to `parent`, so it is destroyed along with the host.
    auto *view = new QWidget(parent);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageHeader(ManagerPages::title(page), QString(), view));
    layout->addStretch(1);
    return view;
}

} // namespace

PageHost::PageHost(ShareStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_page(store.page())
    , m_entry(new MotionValue(1.0, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A spring may carry the value past 1, so the opacity is clamped; from 1 on, the effect is
    // removed so that the settled page paints without it. place() then follows the value with the
    // vertical offset.
    connect(m_entry, &MotionValue::valueChanged, this, [this](double value) {
        if (m_view) {
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_view->graphicsEffect()))
                effect->setOpacity(qBound(0.0, value, 1.0));
            if (value >= 1.0)
                m_view->setGraphicsEffect(nullptr);
        }
        place();
    });
    // Only a real change rebuilds the page, and it moves only while the host is visible.
    connect(&store, &ShareStore::pageChanged, this, [this] {
        if (m_store.page() != m_page)
            showPage(m_store.page(), isVisible());
    });
    // The first page appears without motion.
    showPage(m_page, false);
}

void PageHost::showPage(ManagerPage page, bool animated)
{
    m_page = page;
    // One spec is shared by the leaving picture and the entry, so both move on the same spring.
    const MotionSpec transition = Motion::effective(Motion::springWith(0.25, 1.0));
    LeavingPicture *leaving = nullptr;
    if (m_view) {
        // The old page leaves as a picture, fading and sliding down under the new one.
        if (animated && m_view->isVisible())
            leaving = new LeavingPicture(m_view, transition, Motion::reduceMotion() ? 0.0 : EntryTravel);
        // The old page is hidden at once and deleted by the event loop; a leaving picture, when
        // one was made, stands in for it on screen.
        m_view->hide();
        m_view->deleteLater();
    }
    QWidget *view = ManagerPages::build(page, m_store, this);
    // A null result means the page has no surface yet.
    if (!view)
        view = placeholder(page, this);
    view->setObjectName(QStringLiteral("page-") + ManagerPages::rawValue(page));
    m_view = view;
    // Below the new page, so the new page fades in over the picture.
    if (leaving)
        leaving->stackUnder(view);
    // The new page starts transparent, with the entry replayed from 0 to 1.
    if (animated) {
        auto *effect = new QGraphicsOpacityEffect(view);
        effect->setOpacity(0.0);
        view->setGraphicsEffect(effect);
        m_entry->replay(0.0, 1.0, &transition);
    } else {
        // Without motion the entry is set to 1 with no spec, which also leaves place() with no
        // offset.
        m_entry->setTarget(1.0, nullptr);
    }
    // Placed before it is shown, so an animated page first appears at its start offset rather than
    // at rest.
    place();
    view->show();
}

void PageHost::place()
{
    if (!m_view)
        return;
    // Under reduce motion the page never moves and only fades. For example, at entry 0.25 the
    // offset is 8 × 0.75 = 6 points; an overshoot to 1.1 gives −0.8, which rounds to −1.
    const double offset = Motion::reduceMotion() ? 0.0 : EntryTravel * (1.0 - m_entry->value());
    m_view->setGeometry(0, int(std::lround(offset)), width(), height());
}

void PageHost::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A page change under way ends at once; the leaving picture goes with the hide.
    m_entry->setTarget(1.0, nullptr);
}

void PageHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void PageHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is resolved for this widget at each paint, so it follows the current appearance.
    painter.fillRect(rect(), Theme::paper.resolve(this));
}
