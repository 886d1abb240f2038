/*
 * Builds and paints the route diagram. rebuild turns the store's shares into one station per
 * server, keeps one RouteChip per share id, and drops chips and fades whose ids or hosts are gone.
 * setRoute takes the card's profile and active flag. On calls after the first, it starts a
 * per-host fade for every station that went on or off the route, and it replays the links' draw-in
 * when the route turns active. restyle then hands each chip its share's name and state, lays the
 * chips out row by row and repaints. Painting goes links, then computer, then stations, and every
 * x position follows from m_computerWidth, which is fixed at construction.
 */
#include "RouteDiagram.h"

#include "Kicker.h"
#include "MotionValue.h"
#include "PageTexts.h"
#include "RouteChip.h"
#include "RouteDrawing.h"
#include "ShareStore.h"
#include "Symbols.h"
#include "Theme.h"
#include "ThemedLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

// The link-style button of the empty diagram.
class LinkButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    // Paints only the text, in the theme's blue, left aligned and vertically centred: no bevel,
    // frame or background.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(Theme::blue.resolve(this));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Text width rounded up plus one pixel, by the font's height; an advance of 57.3 gives a
        // width of 59.
        return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 1, int(std::ceil(metrics.height())));
    }
};

// The diagram's rows: every saved line, grouped by server.
QList<RouteStation> allStations(const QList<ShareSpec> &shares)
{
    // A throwaway profile with a fresh id that lists every saved share's id, so RouteMap::stations
    // returns a row for every server and not only the route's.
    Profile all{QUuid::createUuid(), QStringLiteral("all"), QStringLiteral("folder"), {}, false};
    for (const ShareSpec &spec : shares)
        all.shareIDs.append(spec.id);
    return RouteMap::stations(all, shares);
}

} // namespace

RouteDiagram::RouteDiagram(ShareStore *store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_empty(new QWidget(this))
    , m_emptyText(new ThemedLabel(PageTexts::noLines, Theme::Typo::small(), Theme::ink3, m_empty))
    , m_addLine(new LinkButton(PageTexts::addLine, m_empty))
    , m_drawn(new MotionValue(1.0, this))
    , m_computerWidth(computerColumnWidth())
{
    // The empty diagram's row: the "no lines" text, the link button beside it, and a stretch that
    // keeps both at the left.
    auto *row = new QHBoxLayout(m_empty);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(Theme::Space::s));
    row->addWidget(m_emptyText);
    m_addLine->setFont(Theme::Typo::small());
    m_addLine->setCursor(Qt::PointingHandCursor);
    m_addLine->setAutoDefault(false);
    row->addWidget(m_addLine);
    row->addStretch();
    // Asks the store for a share editor with a fresh request id and no second value.
    connect(m_addLine, &QPushButton::clicked, this, [this] {
        // m_store is a QPointer, so the click does nothing once the store is gone.
        if (m_store)
            m_store->setEditor(ShareEditorRequest{QUuid::createUuid(), std::nullopt});
    });
    // Every step of the draw-in repaints the links.
    connect(m_drawn, &MotionValue::valueChanged, this, qOverload<>(&QWidget::update));
    if (m_store)
        connect(m_store, &ShareStore::sharesChanged, this, &RouteDiagram::rebuild);
    // Before any setRoute, m_profile is default-constructed, so restyle, run from rebuild, shows
    // every chip as off the route.
    rebuild();
}

void RouteDiagram::setRoute(const Profile &profile, bool active)
{
    const bool wasActive = m_active;
    // Recorded before the equality check, so a first call whose values match the defaults still
    // counts as the first and returns.
    const bool first = !m_hasRoute;
    m_hasRoute = true;
    if (profile == m_profile && active == m_active)
        return;
    const Profile previous = m_profile;
    m_profile = profile;
    m_active = active;
    // The first route handed over has no earlier one to compare with, so it shows at once without
    // any station fades.
    if (!first)
        changeStations(previous);
    // Only an inactive-to-active flip after the first call, and never under reduce motion: m_drawn
    // snaps to 0 and springs back to 1, so on-route links are drawn again from nothing.
    if (!first && active && !wasActive && !Motion::reduceMotion()) {
        m_drawn->setTarget(0.0, nullptr);
        const MotionSpec drawIn = Motion::springWith(0.7, 0.9);
        m_drawn->setTarget(1.0, &drawIn);
    }
    restyle();
}

// Stations whose lines went on or off the route change their link, dot and host along
// the animated change that did it; a change made without one, or off screen, shows at once.
void RouteDiagram::changeStations(const Profile &previous)
{
    // A hidden diagram, or a change made outside an animation, gets no fade.
    const MotionSpec *animation = isVisible() ? Motion::current() : nullptr;
    for (const RouteStation &station : std::as_const(m_stations)) {
        // The station's old state: on when any of its lines was in the previous profile.
        const bool wasOn = std::any_of(station.shareIDs.cbegin(), station.shareIDs.cend(),
                                       [&previous](const QUuid &id) { return previous.shareIDs.contains(id); });
        if (wasOn == isOnRoute(station))
            continue;
        if (!animation) {
            // Without an animation, a fade already running is jumped to its end so the new look
            // shows at once; a station with no fade has nothing to settle.
            if (MotionValue *running = stationChange(station.host))
                running->setTarget(1.0, nullptr);
            continue;
        }
        // operator[] creates the entry the first time this host flips; its value starts settled at
        // 1.
        StationChange &change = m_changes[station.host];
        if (!change.progress) {
            change.progress = new MotionValue(1.0, this);
            connect(change.progress, &MotionValue::valueChanged, this, qOverload<>(&QWidget::update));
        }
        change.wasOn = wasOn;
        // A flip during a running fade restarts it from 0 with the latest old look, so rapid
        // on-off-on clicks never blend from a stale state.
        change.progress->replay(0.0, 1.0, animation);
    }
}

MotionValue *RouteDiagram::stationChange(const QString &host) const
{
    // value() of a missing host gives a default StationChange, so a station that never changed
    // returns null.
    return m_changes.value(host).progress;
}

double RouteDiagram::drawn() const
{
    return m_drawn->value();
}

bool RouteDiagram::hasLine(const QUuid &id) const
{
    return m_profile.shareIDs.contains(id);
}

bool RouteDiagram::isOnRoute(const RouteStation &station) const
{
    return std::any_of(station.shareIDs.cbegin(), station.shareIDs.cend(), [this](const QUuid &id) { return hasLine(id); });
}

double RouteDiagram::diagramHeight() const
{
    // At least one row tall even with no stations; three stations give 102.
    return std::max(rowHeight, m_stations.size() * rowHeight);
}

RouteCurve RouteDiagram::link(int station) const
{
    // Every link starts at the diagram's vertical middle and ends curveWidth to the right at its
    // row's middle; station 1 of 3 runs from y 51 to y 51 (34 + 17).
    return RouteCurve{QPointF(linkStart(), diagramHeight() / 2),
                      QPointF(linkStart() + curveWidth, station * rowHeight + rowHeight / 2)};
}

// The computer's dot sits 15 points before the links start, reaching 9 points back into
// the computer column; the kicker keeps a small gap before it.
double RouteDiagram::computerColumnWidth()
{
    const double kicker = QFontMetricsF(Kicker::font()).horizontalAdvance(PageTexts::thisComputer.toUpper());
    // 15 + 4 - 10 = 9: how far the dot's left edge reaches back into the computer column.
    const double dotReach = 15 + 4 - dotColumnWidth;
    // Never under 82; a kicker 80.2 wide asks for 81 + xs + 9, and that wins whenever it is
    // larger.
    return std::max(macWidth - dotColumnWidth, std::ceil(kicker) + Theme::Space::xs + dotReach);
}

QRectF RouteDiagram::kickerRect() const
{
    const QFontMetricsF metrics(Kicker::font());
    const double symbol = Symbols::pixelSize(15);
    const double blockHeight = symbol + 2 + metrics.height();
    // The symbol, a 2-pixel gap and the kicker are centred as one block on the diagram's middle;
    // the rect starts below the symbol and its gap.
    const double top = diagramHeight() / 2 - blockHeight / 2 + symbol + 2;
    return QRectF(0, top, metrics.horizontalAdvance(PageTexts::thisComputer.toUpper()), metrics.height());
}

QRectF RouteDiagram::computerDotRect() const
{
    // An 8-by-8 dot centred on the diagram's middle, with its centre 15 before linkStart.
    return QRectF(linkStart() - 15 - 4, diagramHeight() / 2 - 4, 8, 8);
}

void RouteDiagram::rebuild()
{
    // With the store gone, the list is empty: every chip is deleted and the empty row shows.
    const QList<ShareSpec> shares = m_store ? m_store->shares() : QList<ShareSpec>{};
    m_stations = allStations(shares);
    // Fades of hosts that no longer have a station are dropped, and their values deleted later.
    for (auto change = m_changes.begin(); change != m_changes.end();) {
        const bool stays = std::any_of(m_stations.cbegin(), m_stations.cend(),
                                       [&change](const RouteStation &station) { return station.host == change.key(); });
        if (stays) {
            ++change;
        } else {
            change->progress->deleteLater();
            change = m_changes.erase(change);
        }
    }
    m_empty->setVisible(m_stations.isEmpty());

    // Reused chips are taken out of m_chips, so whatever is left afterwards belongs to lines no
    // longer saved and is deleted.
    QHash<QUuid, RouteChip *> kept;
    for (const RouteStation &station : std::as_const(m_stations)) {
        for (const QUuid &id : station.shareIDs) {
            RouteChip *chip = m_chips.take(id);
            if (!chip) {
                chip = new RouteChip(this);
                // The click holds only the id and looks up the current spec when clicked, toggling
                // it for whatever route is current then; an id no longer saved does nothing.
                connect(chip, &QAbstractButton::clicked, this, [this, id] {
                    if (!m_store)
                        return;
                    for (const ShareSpec &spec : m_store->shares()) {
                        if (spec.id == id) {
                            m_store->toggle(spec, m_profile.id);
                            return;
                        }
                    }
                });
                // A child created after its parent is shown stays hidden until shown itself.
                chip->show();
            }
            kept.insert(id, chip);
        }
    }
    qDeleteAll(m_chips);
    m_chips = kept;
    restyle();
}

void RouteDiagram::restyle()
{
    if (m_store) {
        for (const ShareSpec &spec : m_store->shares()) {
            // Shares without a chip are skipped; chips whose share has no match keep their last
            // look.
            if (RouteChip *chip = m_chips.value(spec.id))
                chip->setLine(spec.name, hasLine(spec.id));
        }
    }
    // A new name or state can change a chip's size, so the chips are laid out again and the new
    // size hint is announced.
    layoutChips();
    updateGeometry();
    update();
}

void RouteDiagram::layoutChips()
{
    // Chips go left to right from chipsX, chipSpacing apart, each centred in its row; a chip 22
    // high in row 2 lands at y 68 + 6 = 74.
    for (qsizetype row = 0; row < m_stations.size(); ++row) {
        double x = chipsX();
        for (const QUuid &id : m_stations.at(row).shareIDs) {
            RouteChip *chip = m_chips.value(id);
            if (!chip)
                continue;
            const QSize size = chip->sizeHint();
            chip->setGeometry(int(std::round(x)), int(std::round(row * rowHeight + (rowHeight - size.height()) / 2)),
                              size.width(), size.height());
            x += size.width() + chipSpacing;
        }
    }
}

double RouteDiagram::contentWidth() const
{
    // Never narrower than chipsX; the spacing after a row's last chip is taken off.
    double widest = chipsX();
    for (const RouteStation &station : m_stations) {
        double x = chipsX();
        for (const QUuid &id : station.shareIDs) {
            if (RouteChip *chip = m_chips.value(id))
                x += chip->sizeHint().width() + chipSpacing;
        }
        widest = std::max(widest, x - chipSpacing);
    }
    return widest;
}

QSize RouteDiagram::sizeHint() const
{
    // With no stations, only the empty row counts.
    if (m_stations.isEmpty())
        return m_empty->sizeHint();
    return QSize(int(std::ceil(contentWidth())), int(std::ceil(diagramHeight())));
}

void RouteDiagram::resizeEvent(QResizeEvent *)
{
    // The empty row covers the whole diagram; it is hidden while there are stations.
    m_empty->setGeometry(rect());
}

void RouteDiagram::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Fades jump to their end on hiding, so the diagram never shows a half-finished blend when
    // shown again.
    for (const StationChange &change : std::as_const(m_changes))
        change.progress->setTarget(1.0, nullptr);
}

void RouteDiagram::paintEvent(QPaintEvent *)
{
    // With no stations, only the empty row's widgets show.
    if (m_stations.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Links first, so the computer's dot and the station nodes are painted over their ends.
    paintLinks(&painter);
    paintComputer(&painter);
    paintStations(&painter);
}

void RouteDiagram::paintLinks(QPainter *painter)
{
    const Appearance appearance = Theme::appearance(this);
    // No brush, so the curve paths are stroked and never filled.
    painter->setBrush(Qt::NoBrush);
    for (qsizetype i = 0; i < m_stations.size(); ++i)
        paintChanging(painter, i, [&](bool on) { paintLink(painter, i, on, appearance); });
}

void RouteDiagram::paintLink(QPainter *painter, qsizetype station, bool on, Appearance appearance) const
{
    const RouteCurve curve = link(int(station));
    // Off-route links are always dotted and whole; on-route links are trimmed by the draw-in, live
    // when the route is active and plain ink otherwise.
    if (!on) {
        painter->setPen(RouteDrawing::dottedPen(Theme::ink3.resolve(appearance), 1.4, 4));
        painter->drawPath(curve.path());
    } else if (m_active) {
        painter->setPen(RouteDrawing::solidPen(RouteDrawing::liveBrush(width(), appearance), 1.8));
        painter->drawPath(curve.trimmed(drawn()));
    } else {
        painter->setPen(RouteDrawing::solidPen(Theme::ink2.resolve(appearance), 1.3));
        painter->drawPath(curve.trimmed(drawn()));
    }
}

// Paints one station's part with `paint`: in its look now, or mid-change in both looks,
// the old one fading out as the new one fades in.
void RouteDiagram::paintChanging(QPainter *painter, qsizetype station, const std::function<void(bool on)> &paint) const
{
    const bool on = isOnRoute(m_stations.at(station));
    const auto change = m_changes.constFind(m_stations.at(station).host);
    // No fade for the host, or one that has settled, paints the current look alone.
    const double progress = change == m_changes.constEnd() ? 1.0 : change->progress->value();
    if (progress >= 1.0) {
        paint(on);
        return;
    }
    // Clamped against spring overshoot: at 0.3, the old look paints at opacity 0.7 and the new at
    // 0.3.
    const double in = std::clamp(progress, 0.0, 1.0);
    painter->setOpacity(1.0 - in);
    paint(change->wasOn);
    painter->setOpacity(in);
    paint(on);
    // Reset so later painting is not faded.
    painter->setOpacity(1.0);
}

void RouteDiagram::paintComputer(QPainter *painter)
{
    const Appearance appearance = Theme::appearance(this);
    const QRectF kicker = kickerRect();
    const int symbol = Symbols::pixelSize(15);
    // The laptop symbol sits 2 pixels above the kicker's top, at the column's left edge.
    Symbols::paint(painter, QRectF(0, kicker.top() - 2 - symbol, symbol, symbol), QStringLiteral("laptopcomputer"),
                   Theme::ink2.resolve(appearance));
    const QFont kickerFont = Kicker::font();
    painter->setFont(kickerFont);
    painter->setPen(Theme::ink3.resolve(appearance));
    painter->drawText(QPointF(kicker.left(), kicker.top() + QFontMetricsF(kickerFont).ascent()),
                      PageTexts::thisComputer.toUpper());

    painter->setPen(Qt::NoPen);
    painter->setBrush(Theme::ink2.resolve(appearance));
    painter->drawEllipse(computerDotRect());
}

void RouteDiagram::paintStations(QPainter *painter)
{
    const Appearance appearance = Theme::appearance(this);
    for (qsizetype i = 0; i < m_stations.size(); ++i)
        paintChanging(painter, i, [&](bool on) { paintStation(painter, i, on, appearance); });
}

void RouteDiagram::paintStation(QPainter *painter, qsizetype station, bool on, Appearance appearance) const
{
    // The node sits on the row's middle: row 1 gives y 51.
    const double middle = station * rowHeight + rowHeight / 2;
    if (!on)
        RouteDrawing::paintNode(painter, QPointF(stationX(), middle), Theme::ink3.resolve(appearance), std::nullopt);
    else if (m_active)
        RouteDrawing::paintNode(painter, QPointF(stationX(), middle), Theme::blue.resolve(appearance),
                                Theme::sky.resolve(appearance));
    else
        RouteDrawing::paintNode(painter, QPointF(stationX(), middle), Theme::ink2.resolve(appearance), std::nullopt);

    const QFont hostFont = Theme::Typo::address();
    painter->setFont(hostFont);
    // Host text is full ink on the route and faint off it, cut in the middle to hostWidth.
    painter->setPen((on ? Theme::ink : Theme::ink3).resolve(appearance));
    painter->drawText(QRectF(hostX(), station * rowHeight, hostWidth, rowHeight),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetricsF(hostFont).elidedText(m_stations.at(station).host, Qt::ElideMiddle, hostWidth));
}
