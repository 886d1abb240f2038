#pragma once

#include "RouteCurve.h"
#include "Theme.h"

#include <Profile.h>
#include <RouteMap.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class MotionValue;
class QPushButton;
class RouteChip;
class ShareStore;
class ThemedLabel;

// Where a route's lines are chosen: this computer on the left, one station per server of
// every saved line on the right, a link to each, and a chip per line that puts it on the
// route or takes it off. Chips are kept per line id, so a republish moves and restyles
// them without rebuilding them. The chips of a row never wrap: the diagram is as wide as
// its longest row, and its card scrolls sideways when that is wider than the card.
class RouteDiagram : public QWidget
{
    Q_OBJECT

public:
    static constexpr double rowHeight = 34;
    // Where links start when the computer's kicker fits its column.
    static constexpr double macWidth = 92;
    static constexpr double curveWidth = 96;
    static constexpr double dotColumnWidth = 10;
    static constexpr double hostWidth = 150;
    static constexpr double chipSpacing = 6;

    explicit RouteDiagram(ShareStore *store, QWidget *parent = nullptr);

    const Profile &profile() const { return m_profile; }
    bool isActive() const { return m_active; }
    // The card hands over its route's current value; a change of `active` to true draws
    // the route's links in again.
    void setRoute(const Profile &profile, bool active);

    const QList<RouteStation> &stations() const { return m_stations; }
    bool isOnRoute(const RouteStation &station) const;
    RouteChip *chip(const QUuid &shareID) const { return m_chips.value(shareID); }
    QPushButton *addLineButton() const { return m_addLine; }
    // The part of each on-route link that is drawn, 0…1.
    double drawn() const;
    MotionValue *drawnValue() const { return m_drawn; }
    // The change of look of the station `host` after a line of it went on or off the route
    // inside an animated change, 1 when settled; none when it has not changed.
    MotionValue *stationChange(const QString &host) const;

    RouteCurve link(int station) const;
    double diagramHeight() const;

    // The computer column: 82 points, or wider when "THIS COMPUTER" and the computer's dot
    // after it need more; everything to its right moves along with it.
    double computerWidth() const { return m_computerWidth; }
    double linkStart() const { return m_computerWidth + dotColumnWidth; }
    // Where the station rows, their host texts and their chips start.
    double stationX() const { return linkStart() + curveWidth - 4; }
    double hostX() const { return stationX() + 10 + 8; }
    double chipsX() const { return hostX() + hostWidth + 8; }
    // Where the computer's kicker and its dot are painted.
    QRectF kickerRect() const;
    QRectF computerDotRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // A station going on or off the route: its old look fades out as its new one fades in.
    struct StationChange
    {
        bool wasOn = false;
        MotionValue *progress = nullptr;
    };

    static double computerColumnWidth();
    void rebuild();
    void restyle();
    void layoutChips();
    double contentWidth() const;
    bool hasLine(const QUuid &id) const;
    void changeStations(const Profile &previous);
    void paintLinks(QPainter *painter);
    void paintLink(QPainter *painter, qsizetype station, bool on, Appearance appearance) const;
    void paintComputer(QPainter *painter);
    void paintStations(QPainter *painter);
    void paintStation(QPainter *painter, qsizetype station, bool on, Appearance appearance) const;
    void paintChanging(QPainter *painter, qsizetype station, const std::function<void(bool on)> &paint) const;

    QPointer<ShareStore> m_store;
    Profile m_profile;
    bool m_active = false;
    bool m_hasRoute = false;
    QList<RouteStation> m_stations;
    QHash<QUuid, RouteChip *> m_chips;
    QWidget *m_empty;
    ThemedLabel *m_emptyText;
    QPushButton *m_addLine;
    MotionValue *m_drawn;
    QHash<QString, StationChange> m_changes; // by host
    const double m_computerWidth;
};
