/*
 * Builds the Routes page: a header with its summary and "New Route" button above a stacked body
 * that holds an empty state and a scrolling list of route cards. The page never adds or removes
 * cards by hand. Every change to the store's profiles or active id runs refresh, which rewrites
 * the summary, hands the keyed list the route ids in store order, and fades to the empty state
 * when there are no routes or to the list otherwise. Each card is built by the factory given to
 * the keyed list, from a key read back as a route id.
 */
#include "RoutesPage.h"

#include "FadeIn.h"
#include "KeyedList.h"
#include "PageHeader.h"
#include "PageScrollArea.h"
#include "PageTexts.h"
#include "PrimaryButtonStyle.h"
#include "RouteDiagramPlaceholder.h"
#include "RoutePanel.h"
#include "ShareStore.h"
#include "Symbols.h"
#include "Theme.h"
#include "ThemedLabel.h"
#include "ThemedPalette.h"

#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Builds a primary-style button with auto-default turned off, so focusing it never makes it a
// default button.
QPushButton *primaryButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    PrimaryButtonStyle::apply(button, false);
    return button;
}

} // namespace

RoutesPage::RoutesPage(ShareStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(&store)
    , m_header(new PageHeader(PageTexts::routesTitle, QString(), this))
    , m_newRoute(primaryButton(PageTexts::newRoute, this))
{
    m_newRoute->setIcon(Symbols::icon(QStringLiteral("plus")));
    m_newRoute->setToolTip(PageTexts::newRouteHelp);
    m_header->trailingLayout()->addWidget(m_newRoute);
    // The click only asks the store for a new profile; its card arrives through refresh when the
    // store reports the change.
    connect(m_newRoute, &QPushButton::clicked, m_store, &ShareStore::addProfile);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    m_body = new QStackedLayout;
    // Page 0 is the empty state and page 1 the card list; refresh picks between them by widget,
    // not by index.
    m_body->addWidget(buildEmptyState());
    m_body->addWidget(buildCardList());
    column->addLayout(m_body, 1);

    // refresh reads m_cards, m_empty and m_list, so it is connected and first called only after
    // both body pages are built; that first call fills the page before any store signal.
    connect(m_store, &ShareStore::profilesChanged, this, &RoutesPage::refresh);
    connect(m_store, &ShareStore::activeProfileIDChanged, this, &RoutesPage::refresh);
    refresh();
}

// An empty list gives the empty page's line whatever `active` holds. Otherwise the count comes
// first, then the active route's name: three routes with the active id on "Office" give "3 routes
// · active: Office".
QString RoutesPage::summary(const QList<Profile> &routes, const std::optional<QUuid> &active)
{
    if (routes.isEmpty())
        return PageTexts::routesEmptySummary;
    QString text = QString::number(routes.size()) + (routes.size() == 1 ? QStringLiteral(" route") : QStringLiteral(" routes"));
    const auto found = std::find_if(routes.cbegin(), routes.cend(),
                                    [&active](const Profile &route) { return active && route.id == *active; });
    if (found == routes.cend())
        return text + QStringLiteral(" · none active");
    return text + QStringLiteral(" · active: ") + found->name;
}

QWidget *RoutesPage::buildEmptyState()
{
    m_empty = new QWidget(this);
    auto *column = new QVBoxLayout(m_empty);
    // The 60-pixel bottom margin lifts the block, which the stretches above and below otherwise
    // centre vertically.
    column->setContentsMargins(0, 0, 0, 60);
    column->setSpacing(int(Theme::Space::m));
    column->addStretch(1);
    auto *placeholder = new RouteDiagramPlaceholder({false, false, false}, m_empty);
    placeholder->setFixedSize(320, 110);
    column->addWidget(placeholder, 0, Qt::AlignHCenter);
    auto *title = new ThemedLabel(PageTexts::noRoutes, Theme::Typo::title(), Theme::ink, m_empty);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *body = new ThemedLabel(PageTexts::noRoutesBody, Theme::Typo::body(), Theme::ink2, m_empty);
    body->setAlignment(Qt::AlignHCenter);
    column->addWidget(body, 0, Qt::AlignHCenter);
    m_createRoute = primaryButton(PageTexts::createRoute, m_empty);
    connect(m_createRoute, &QPushButton::clicked, m_store, &ShareStore::addProfile);
    column->addSpacing(4);
    column->addWidget(m_createRoute, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_empty;
}

QWidget *RoutesPage::buildCardList()
{
    m_list = new PageScrollArea(this);

    // The content is created without a parent and handed to the scroll area by setContent.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    const int inset = int(Theme::pageInset);
    column->setContentsMargins(inset, 0, inset, inset);
    column->setSpacing(0);
    ShareStore *store = m_store;
    // Keys are route ids as strings, so the factory parses each key back with QUuid to bind the
    // new card to its route; it captures the store pointer, not the page.
    m_cards = new KeyedList([store](const QString &key) { return new RoutePanel(store, QUuid(key)); }, content);
    m_cards->setSpacing(Theme::Space::l);
    column->addWidget(m_cards);
    column->addStretch(1);
    m_list->setContent(content);
    return m_list;
}

void RoutesPage::refresh()
{
    const QList<Profile> &routes = m_store->profiles();
    m_header->setSummary(summary(routes, m_store->activeProfileID()));
    QStringList keys;
    for (const Profile &route : routes)
        keys.append(route.id.toString());
    m_cards->setKeys(keys);
    // With no routes the empty state is shown; with any route, the card list.
    QWidget *shown = routes.isEmpty() ? static_cast<QWidget *>(m_empty) : m_list;
    showWithFade(m_body, shown);
}

RoutePanel *RoutesPage::card(const QUuid &routeID) const
{
    // qobject_cast yields null when the row is not a RoutePanel or there is no row.
    return qobject_cast<RoutePanel *>(m_cards->row(routeID.toString()));
}

QList<RoutePanel *> RoutesPage::cards() const
{
    QList<RoutePanel *> list;
    // The result follows the list's key order, which refresh sets to the store's order.
    for (const QString &key : m_cards->keys())
        list.append(qobject_cast<RoutePanel *>(m_cards->row(key)));
    return list;
}

void RoutesPage::paintEvent(QPaintEvent *)
{
    // Draws nothing itself; each paint only lets ThemedPalette follow the current theme.
    ThemedPalette::followInPaint(this);
}
