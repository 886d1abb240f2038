#pragma once

#include <Profile.h>

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class PageHeader;
class QPushButton;
class PageScrollArea;
class KeyedList;
class QStackedLayout;
class RoutePanel;
class ShareStore;

// The manager window's Routes page: the header with its summary and "New Route", then one
// card per route in the store's order, or an empty state that explains routes.
class RoutesPage : public QWidget
{
    Q_OBJECT

public:
    explicit RoutesPage(ShareStore &store, QWidget *parent = nullptr);

    // "3 routes · active: Office", "1 route · none active", or the empty page's line.
    static QString summary(const QList<Profile> &routes, const std::optional<QUuid> &active);

    PageHeader *header() const { return m_header; }
    QPushButton *newRouteButton() const { return m_newRoute; }
    QPushButton *createRouteButton() const { return m_createRoute; }
    QWidget *emptyState() const { return m_empty; }
    PageScrollArea *cardList() const { return m_list; }
    RoutePanel *card(const QUuid &routeID) const;
    QList<RoutePanel *> cards() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildEmptyState();
    QWidget *buildCardList();
    void refresh();

    QPointer<ShareStore> m_store;
    PageHeader *m_header;
    QPushButton *m_newRoute;
    QPushButton *m_createRoute = nullptr;
    QStackedLayout *m_body = nullptr;
    QWidget *m_empty = nullptr;
    PageScrollArea *m_list = nullptr;
    KeyedList *m_cards = nullptr;
};
