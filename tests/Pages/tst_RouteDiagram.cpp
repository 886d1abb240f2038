// The route diagram, its curve and its placeholder: geometry, the stations and chips of
// the store's lines, toggling a line on a route with its chip's symbol swap, the computer
// column that holds its kicker, and the draw-in on activation.
#include "PagesFixture.h"

#include <Kicker.h>
#include <MotionValue.h>
#include <RouteChip.h>
#include <RouteCurve.h>
#include <RouteDiagram.h>
#include <RouteDiagramPlaceholder.h>
#include <RoutePanel.h>
#include <SideScroll.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

namespace {

// One line on each of `count` servers.
QList<ShareSpec> linesOnServers(int count)
{
    // Each line gets its own host (host0, host1, …), so `count` lines make `count` stations.
    QList<ShareSpec> shares;
    for (int i = 0; i < count; ++i)
        shares.append(makeShare(QStringLiteral("L%1").arg(i), QStringLiteral("host%1").arg(i)));
    return shares;
}

// A route card on screen over two lines on two servers: "Projects" off its route,
// "Finance" on it.
struct TwoLineCard
{
    // Members are built in declaration order and destroyed in reverse. The store is made from the
    // fixture before it, and the card, declared last, goes before the store whose pointer it
    // holds.
    StoreFixture fixture;
    std::unique_ptr<ShareStore> store = fixture.started();
    ShareSpec projects = makeShare(QStringLiteral("Projects"));
    ShareSpec finance = makeShare(QStringLiteral("Finance"), QStringLiteral("fs01"));
    // The route holds only Finance, so Projects starts off it.
    Profile route = makeRoute(QStringLiteral("Office"), {finance.id});
    std::unique_ptr<RoutePanel> card;

    TwoLineCard()
    {
        // The lines and the route are in the store before the card is built, so the card opens on
        // a route that already exists.
        store->setShares({projects, finance});
        store->setProfiles({route});
        card = std::make_unique<RoutePanel>(store.get(), route.id);
        card->resize(900, 200);
        card->show();
    }
    RouteDiagram *diagram() const { return card->diagram(); }
};

} // namespace

class tst_RouteDiagram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::setAppearanceOverride(Appearance::light); }

    void curveLeavesAndArrivesHorizontally()
    {
        // From (92,51) to (188,17), both control points sit at the midway x of 140, one on each
        // end's y. The curve therefore starts and ends level. Its path is a move plus one cubic,
        // which makes four elements.
        const RouteCurve curve{QPointF(92, 51), QPointF(188, 17)};
        const QPainterPath path = curve.path();
        QCOMPARE(path.elementCount(), 4);
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(140, 51));
        QCOMPARE(QPointF(path.elementAt(2)), QPointF(140, 17));
        QCOMPARE(QPointF(path.elementAt(3)), QPointF(188, 17));

        // Trimming to 1 returns the whole path, and trimming to 0 stays at the start. By the
        // curve's symmetry, half its length ends near x 140.
        QCOMPARE(curve.trimmed(1.0), path);
        QCOMPARE(curve.trimmed(0.0).currentPosition(), QPointF(92, 51));
        const QPainterPath half = curve.trimmed(0.5);
        QVERIFY(qAbs(half.length() - path.length() / 2) < 0.5);
        QVERIFY(qAbs(half.currentPosition().x() - 140) < 1.0);
    }

    void placeholderScalesWithItsFrame_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("mac");
        QTest::addColumn<QList<QPointF>>("ends");
        // The computer sits 19 in, on the middle line. The three ends sit 24 short of the right
        // edge, at 18%, 50% and 82% of the height: for a height of 110 that gives 19.8, 55 and
        // 90.2, and for 56 it gives 10.08, 28 and 45.92.
        QTest::addRow("routes page") << QSizeF(320, 110) << QPointF(19, 55)
                                     << QList<QPointF>{{296, 19.8}, {296, 55}, {296, 90.2}};
        QTest::addRow("server list") << QSizeF(140, 56) << QPointF(19, 28)
                                     << QList<QPointF>{{116, 10.08}, {116, 28}, {116, 45.92}};
    }
    void placeholderScalesWithItsFrame()
    {
        QFETCH(QSizeF, size);
        QFETCH(QPointF, mac);
        QFETCH(QList<QPointF>, ends);
        QCOMPARE(RouteDiagramPlaceholder::macCentre(size), mac);
        for (int i = 0; i < 3; ++i) {
            const QPointF end = RouteDiagramPlaceholder::linkEnd(i, size);
            // The ends come from fractional products, so they are compared within 1e-9 rather than
            // exactly.
            QVERIFY2(qAbs(end.x() - ends[i].x()) < 1e-9 && qAbs(end.y() - ends[i].y()) < 1e-9, qPrintable(QString::number(i)));
        }
    }

    void placeholderDrawsLiveAndDeadStations()
    {
        // The first and third stations are live and the middle one is dead.
        RouteDiagramPlaceholder placeholder({true, false, true});
        placeholder.setFixedSize(320, 110);
        const QList<QImage> images = renderBoth(&placeholder, QStringLiteral("placeholder-live"));
        const QImage light = images.first();
        // A live node: a blue ring with a sky centre; a dead one: a grey ring, clear inside.
        QVERIFY(colourDistance(light.pixelColor(301, 20), Theme::sky.resolve(Appearance::light)) < 40);
        // The dead node's inside must match a bare corner pixel; the check against ink at the
        // computer is deliberately loose.
        QVERIFY(colourDistance(light.pixelColor(301, 55), light.pixelColor(310, 100)) < 10);
        QVERIFY(colourDistance(light.pixelColor(19, 55), Theme::ink.resolve(Appearance::light)) < 400);

        // Made with no states; rendered only for a reviewer to look at.
        RouteDiagramPlaceholder dead;
        dead.setFixedSize(320, 110);
        renderBoth(&dead, QStringLiteral("placeholder-dead"));
    }

    void stationsGroupEveryLineByServer()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        const ShareSpec a = makeShare(QStringLiteral("Projects"), QStringLiteral("NAS.local"));
        const ShareSpec b = makeShare(QStringLiteral("Office"), QStringLiteral("fs01.example.com"));
        const ShareSpec c = makeShare(QStringLiteral("Media"), QStringLiteral("nas"));
        // "NAS.local" and "nas" are expected to fall into one station, named by the first line's
        // host, with "fs01.example.com" as the second.
        store->setShares({a, b, c});
        const Profile route = makeRoute(QStringLiteral("Home"), {c.id});
        store->setProfiles({route});

        RouteDiagram diagram(store.get());
        diagram.setRoute(route, false);
        QCOMPARE(diagram.stations().size(), 2);
        QCOMPARE(diagram.stations().at(0).host, QStringLiteral("NAS.local"));
        QCOMPARE(diagram.stations().at(0).shareIDs, (QList<QUuid>{a.id, c.id}));
        // A station with one line on the route counts as on it; its chips show each line's own state.
        QVERIFY(diagram.isOnRoute(diagram.stations().at(0)));
        QVERIFY(!diagram.isOnRoute(diagram.stations().at(1)));
        QVERIFY(!diagram.chip(a.id)->isOn());
        QVERIFY(diagram.chip(c.id)->isOn());
        QCOMPARE(diagram.chip(c.id)->accessibleName(), QStringLiteral("Media, on route"));
        QCOMPARE(diagram.chip(a.id)->accessibleName(), QStringLiteral("Projects, off route"));
        QVERIFY(diagram.chip(a.id)->toolTip().contains(QStringLiteral("Put Projects on this route")));
        QVERIFY(diagram.chip(c.id)->toolTip().contains(QStringLiteral("Take Media off this route")));
        // Chips of every row start at the same x, in one row per station.
        QCOMPARE(diagram.chip(a.id)->x(), diagram.chip(b.id)->x());
        QCOMPARE(diagram.chip(a.id)->y(), diagram.chip(c.id)->y());
        QVERIFY(diagram.chip(c.id)->x() > diagram.chip(a.id)->geometry().right());
    }

    void geometryFollowsTheStationCount_data()
    {
        QTest::addColumn<int>("stations");
        QTest::addColumn<double>("height");
        QTest::addColumn<QList<double>>("ends");
        // Each station takes a 34-point row, so the height is 34 per station and the links end at
        // the row centres 17, 51 and 85.
        QTest::addRow("one") << 1 << 34.0 << QList<double>{17};
        QTest::addRow("three") << 3 << 102.0 << QList<double>{17, 51, 85};
    }
    void geometryFollowsTheStationCount()
    {
        QFETCH(int, stations);
        QFETCH(double, height);
        QFETCH(QList<double>, ends);
        StoreFixture fixture;
        auto store = fixture.make();
        const QList<ShareSpec> shares = linesOnServers(stations);
        store->setShares(shares);
        RouteDiagram diagram(store.get());
        diagram.setRoute(makeRoute(QStringLiteral("Office")), false);
        QCOMPARE(diagram.diagramHeight(), height);
        QCOMPARE(diagram.sizeHint().height(), int(height));
        // Links start after the computer column, 92 points in or further when its kicker needs it.
        QVERIFY(diagram.linkStart() >= 92);
        for (int i = 0; i < stations; ++i) {
            const RouteCurve link = diagram.link(i);
            // Every link leaves from the middle of the height and runs 96 points to its row's
            // centre; the stations begin 92 points past the links' start.
            QCOMPARE(link.from, QPointF(diagram.linkStart(), height / 2));
            QCOMPARE(link.to, QPointF(diagram.linkStart() + 96, ends[i]));
        }
        QCOMPARE(diagram.stationX(), diagram.linkStart() + 92);
    }

    void computerKickerIsWholeAndClearOfTheLinks_data()
    {
        QTest::addColumn<int>("stations");
        QTest::addRow("one station") << 1;
        QTest::addRow("three stations") << 3;
    }
    void computerKickerIsWholeAndClearOfTheLinks()
    {
        QFETCH(int, stations);
        StoreFixture fixture;
        auto store = fixture.make();
        const QList<ShareSpec> shares = linesOnServers(stations);
        store->setShares(shares);
        const Profile route = makeRoute(QStringLiteral("Office"), {shares.first().id});
        RouteDiagram diagram(store.get());
        // The diagram's first route, so no draw-in is started even though the second argument is
        // true.
        diagram.setRoute(route, true);
        diagram.resize(diagram.sizeHint());

        const QString kickerText = QStringLiteral("THIS COMPUTER");
        const QRectF kicker = diagram.kickerRect();
        // The kicker's box is exactly as wide as its full text in the kicker font, so it is not
        // cut.
        QCOMPARE(kicker.width(), QFontMetricsF(Kicker::font()).horizontalAdvance(kickerText));
        QVERIFY(kicker.top() >= 0 && kicker.bottom() <= diagram.diagramHeight());
        QVERIFY(diagram.computerWidth() >= 82);
        QVERIFY2(kicker.right() < diagram.linkStart(), qPrintable(QStringLiteral("kicker ends at %1, links start at %2")
                                                                       .arg(kicker.right()).arg(diagram.linkStart())));
        QVERIFY(!kicker.intersects(diagram.computerDotRect()));
        for (int i = 0; i < stations; ++i)
            QVERIFY(!diagram.link(i).path().intersects(kicker));

        // As painted: the kicker's ink reaches its last letter and stops before the dot and the links.
        const QImage image = renderBoth(&diagram, QStringLiteral("route-diagram-%1").arg(stations)).first();
        const QColor paper = Theme::paper.resolve(Appearance::light);
        int rightmost = -1;
        // Scans the kicker's rows, skipping the first, from x 0 to just past the links' start. Any
        // pixel more than 60 from the paper counts as ink. The rightmost ink must fall in the last
        // 10 pixels of the kicker, so its last letter is drawn and nothing else is inked before
        // the links.
        for (int y = int(std::ceil(kicker.top())) + 1; y < int(kicker.bottom()); ++y) {
            for (int x = 0; x < int(diagram.linkStart()) + 2; ++x) {
                if (colourDistance(image.pixelColor(x, y), paper) > 60)
                    rightmost = std::max(rightmost, x);
            }
        }
        QVERIFY2(rightmost > kicker.right() - 10 && rightmost <= kicker.right(), qPrintable(QString::number(rightmost)));
    }

    // A very long line name is cut in its chip, as on the board, so that the card never
    // scrolls sideways; the tooltip and the accessible name carry it whole.
    void longNamesAreCutInTheirChip()
    {
        TwoLineCard card;
        // Twenty repeats make a name far wider than the 900-wide card.
        const QString name = QStringLiteral("A line whose name goes on ") + QString(QStringLiteral("and on ")).repeated(20);
        ShareSpec spec = card.projects;
        spec.name = name;
        card.store->upsert(spec, std::nullopt);
        RouteChip *chip = card.diagram()->chip(spec.id);
        QVERIFY(chip->width() < 250);
        QVERIFY(chip->toolTip().contains(name));
        QCOMPARE(chip->accessibleName(), name + QStringLiteral(", off route"));
        // A scroll bar maximum of 0 means the diagram does not scroll sideways.
        QCOMPARE(card.card->diagramScroll()->horizontalScrollBar()->maximum(), 0);
        QVERIFY(chip->geometry().right() < card.card->diagramScroll()->viewport()->width());
    }

    void chipsToggleTheirLineOnTheRouteAndSave()
    {
        TwoLineCard card;
        const QUuid a = card.projects.id;
        const QUuid b = card.finance.id;
        RouteChip *chip = card.diagram()->chip(a);
        // Turning Projects on appends it after Finance, and the saved file holds both ids.
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(card.store->profiles().first().shareIDs, (QList<QUuid>{b, a}));
        QCOMPARE(savedRoutes(card.fixture).first().toObject().value(QStringLiteral("shareIDs")).toArray().size(), 2);
        // The card handed the new route to the same chip, which now shows it on.
        QCOMPARE(card.diagram()->chip(a), chip);
        QVERIFY(chip->isOn());
        // Toggling a route's line mounts nothing.
        QVERIFY(card.fixture.mounter->mounts.isEmpty());

        // A second click takes Projects off again, leaving Finance alone.
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(card.store->profiles().first().shareIDs, QList<QUuid>{b});
        QVERIFY(!chip->isOn());
    }

    void chipsReplaceTheirSymbolAndLookOnlyWhenItChanges_data()
    {
        addMotionRows();
    }
    void chipsReplaceTheirSymbolAndLookOnlyWhenItChanges()
    {
        QFETCH(bool, reduceMotion);
        // Scoped to this test, so motion is back on for the next one, even after a failure.
        const ReduceMotionOverride motion(reduceMotion);
        TwoLineCard card;
        ShareStore *store = card.store.get();
        ShareSpec a = card.projects;
        const ShareSpec b = card.finance;
        RouteChip *chip = card.diagram()->chip(a.id);
        RouteChip *other = card.diagram()->chip(b.id);
        // A chip's first state is not a change.
        QCOMPARE(chip->symbol(), QStringLiteral("plus"));
        QVERIFY(!chip->isSwappingSymbol() && !other->isSwappingSymbol());
        const QImage before = chip->grab().toImage();

        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(store->profiles().first().shareIDs, (QList<QUuid>{b.id, a.id}));
        QCOMPARE(chip->symbol(), QStringLiteral("checkmark"));
        QVERIFY(chip->isSwappingSymbol());
        QVERIFY(!other->isSwappingSymbol());
        QVariantAnimation *swap = chip->symbolSwap()->animation();
        // Under reduce motion the swap uses the fade's length, and otherwise the snappy one.
        QCOMPARE(swap->duration(), Motion::durationMs(reduceMotion ? Motion::fade() : Motion::snappy()));

        // The fill, border and name change with the symbol: at the start the chip still
        // wears its old look, part way both looks show, and once settled the new one alone.
        const auto look = [](const QImage &image) {
            // Inside the tag, left of the symbol: the fill or its absence.
            return image.pixelColor(4, image.height() / 2);
        };
        // Sets the animation's time by hand, so each frame is checked without waiting on a clock:
        // the start, one fifth in, and the end.
        swap->setCurrentTime(0);
        const QImage starting = chip->grab().toImage();
        QCOMPARE(look(starting), look(before));
        swap->setCurrentTime(swap->duration() / 5);
        const QImage during = chip->grab().toImage();
        if (!reduceMotion)
            renderBoth(card.card.get(), QStringLiteral("route-chip-toggling"));
        swap->setCurrentTime(swap->duration());
        QVERIFY(!chip->isSwappingSymbol());
        const QImage after = chip->grab().toImage();
        QVERIFY(during != after);
        QVERIFY(after != before);
        QVERIFY(look(after) != look(before));
        QVERIFY(look(during) != look(before) && look(during) != look(after));
        // Settled, it is drawn as a chip that was put on the route at once.
        QWidget holder;
        RouteChip still(&holder);
        still.setLine(chip->name(), true);
        still.resize(chip->size());
        QCOMPARE(still.grab().toImage(), after);

        // Republishes that keep the symbol (a renamed line, a renamed route) start nothing,
        // and do not restart a swap that is running.
        a.name = QStringLiteral("Projects 2026");
        // Same ids, new name: the symbol stays, so no swap starts.
        store->setShares({a, b});
        QVERIFY(!chip->isSwappingSymbol());
        // Finance comes off the route, and its chip starts its own swap back to the plus.
        QTest::mouseClick(other, Qt::LeftButton);
        QCOMPARE(store->profiles().first().shareIDs, QList<QUuid>{a.id});
        QCOMPARE(other->symbol(), QStringLiteral("plus"));
        QVERIFY(other->isSwappingSymbol());
        QVariantAnimation *otherSwap = other->symbolSwap()->animation();
        // Halfway through; the route rename below must leave it at half, so it is not restarted.
        otherSwap->setCurrentTime(otherSwap->duration() / 2);
        QList<Profile> renamed = store->profiles();
        renamed.first().name = QStringLiteral("Office 2");
        store->setProfiles(renamed);
        QCOMPARE(otherSwap->currentTime(), otherSwap->duration() / 2);
        QVERIFY(!chip->isSwappingSymbol());

        // Taken off again: the plus comes back with its own swap.
        QTest::mouseClick(chip, Qt::LeftButton);
        // Taking Projects off empties the route.
        QCOMPARE(chip->symbol(), QStringLiteral("plus"));
        QVERIFY(store->profiles().first().shareIDs.isEmpty());
        QVERIFY(chip->isSwappingSymbol());

        // Off screen, a change swaps at once.
        card.card->hide();
        store->toggle(a, card.route.id);
        QCOMPARE(chip->symbol(), QStringLiteral("checkmark"));
        QVERIFY(!chip->isSwappingSymbol());
    }

    void stationsChangeTheirLookWithTheChip_data() { addMotionRows(); }
    void stationsChangeTheirLookWithTheChip()
    {
        QFETCH(bool, reduceMotion);
        const ReduceMotionOverride motion(reduceMotion);
        TwoLineCard card;
        RouteDiagram *diagram = card.diagram();
        // Finds the row of the station that holds Projects. Projects and Finance are on different
        // hosts, so there are two stations and the other row is 1 - row.
        const qsizetype row = diagram->stations().indexOf(
            *std::find_if(diagram->stations().cbegin(), diagram->stations().cend(),
                          [&card](const RouteStation &station) { return station.shareIDs.contains(card.projects.id); }));
        const QString host = diagram->stations().at(row).host;
        const QString otherHost = diagram->stations().at(1 - row).host;
        RouteChip *chip = diagram->chip(card.projects.id);
        // The station's link, dot and host, left of its chips.
        const QRect station(int(diagram->linkStart()), int(row * RouteDiagram::rowHeight), chip->x() - 2 - int(diagram->linkStart()),
                            int(RouteDiagram::rowHeight));
        const QImage before = diagram->grab(station).toImage();
        // No change value exists for a station until it is toggled.
        QVERIFY(!diagram->stationChange(host));

        // Putting its only line on the route turns the dotted grey station solid along the
        // chip's animation: at its start it still looks off, part way both looks show.
        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(diagram->isOnRoute(diagram->stations().at(row)));
        MotionValue *change = diagram->stationChange(host);
        QVERIFY(change && change->isAnimating());
        // The station's change runs for the same time as the chip's swap, and only the toggled
        // host gets one.
        QCOMPARE(change->animation()->duration(), chip->symbolSwap()->animation()->duration());
        QVERIFY(!diagram->stationChange(otherHost));
        stepAnimation(change, 0.0);
        // At time 0 the station matches its old look pixel for pixel.
        QCOMPARE(diagram->grab(station).toImage(), before);
        stepAnimation(change, 0.2);
        const QImage during = diagram->grab(station).toImage();
        if (!reduceMotion) {
            // Moves the chip to the same point, so the review render shows station and chip in
            // step.
            stepAnimation(chip->symbolSwap(), 0.2);
            renderBoth(card.card.get(), QStringLiteral("route-station-toggling"));
        }
        stepAnimation(change, 1.0);
        const QImage after = diagram->grab(station).toImage();
        QVERIFY(during != before && during != after && after != before);

        // A republish that keeps the station's state starts nothing.
        QList<Profile> renamed = card.store->profiles();
        renamed.first().name = QStringLiteral("Office 2");
        card.store->setProfiles(renamed);
        // The finished change is not started again by a republish that leaves the station on.
        QVERIFY(!change->isAnimating());

        // Off screen, the change shows at once.
        card.card->hide();
        // While hidden, the toggle turns the station off with no animation.
        card.store->toggle(card.projects, card.route.id);
        QVERIFY(!diagram->isOnRoute(diagram->stations().at(row)));
        QVERIFY(!change->isAnimating());
    }

    void chipsAreKeptAcrossRepublishes()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        ShareSpec a = makeShare(QStringLiteral("Projects"));
        const ShareSpec b = makeShare(QStringLiteral("Finance"), QStringLiteral("fs01"));
        store->setShares({a, b});
        RouteDiagram diagram(store.get());
        diagram.setRoute(makeRoute(QStringLiteral("Office")), false);
        RouteChip *chip = diagram.chip(a.id);
        a.name = QStringLiteral("Renamed");
        // Reordering and renaming keep the same chip object; the stations follow the new share
        // order, so fs01 comes first.
        store->setShares({b, a});
        QCOMPARE(diagram.chip(a.id), chip);
        QCOMPARE(chip->name(), QStringLiteral("Renamed"));
        QCOMPARE(diagram.stations().first().host, QStringLiteral("fs01"));

        // Dropping a line from the store removes its chip.
        store->setShares({b});
        QVERIFY(!diagram.chip(a.id));
    }

    void noLinesOffersToAddOne()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        RouteDiagram diagram(store.get());
        diagram.setRoute(makeRoute(QStringLiteral("Office")), false);
        diagram.resize(700, 30);
        diagram.show();
        QVERIFY(diagram.stations().isEmpty());
        // With no lines, the diagram offers a button whose click opens the editor with no spec,
        // for a new line.
        QVERIFY(diagram.addLineButton()->isVisible());
        QCOMPARE(diagram.addLineButton()->text(), QStringLiteral("Add a Line…"));
        QTest::mouseClick(diagram.addLineButton(), Qt::LeftButton);
        QVERIFY(store->editor().has_value());
        QVERIFY(!store->editor()->spec.has_value());

        // The first line hides the button.
        store->setShares({makeShare(QStringLiteral("Projects"))});
        QVERIFY(!diagram.addLineButton()->isVisible());
    }

    void manyChipsScrollSidewaysInsteadOfWrapping()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        QList<ShareSpec> shares;
        // Twelve long names are far wider than an 880-wide card.
        for (int i = 0; i < 12; ++i)
            shares.append(makeShare(QStringLiteral("A long line name %1").arg(i)));
        store->setShares(shares);
        const Profile route = makeRoute(QStringLiteral("Office"), {shares[0].id});
        store->setProfiles({route});
        RoutePanel card(store.get(), route.id);
        card.resize(880, 200);
        card.show();
        // Lets the card lay out before positions are read.
        QCoreApplication::processEvents();
        RouteDiagram *diagram = card.diagram();
        const int rowY = diagram->chip(shares[0].id)->y();
        for (const ShareSpec &spec : shares)
            QCOMPARE(diagram->chip(spec.id)->y(), rowY);
        QVERIFY(diagram->width() > card.width());
        QVERIFY(card.diagramScroll()->isScrolling());
        QVERIFY(card.diagramScroll()->height() >= diagram->height());
        renderBoth(&card, QStringLiteral("route-card-scrolling"));
    }

    void activationDrawsTheLinksIn()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        const ShareSpec a = makeShare(QStringLiteral("Projects"));
        store->setShares({a});
        const Profile route = makeRoute(QStringLiteral("Office"), {a.id});
        RouteDiagram diagram(store.get());
        diagram.setRoute(route, false);
        // The first route needs no draw-in, so drawn is already 1.
        QCOMPARE(diagram.drawn(), 1.0);
        // Giving the same route again with true counts as an activation: the links restart from 0
        // and reach 1 at the end.
        diagram.setRoute(route, true);
        QVERIFY(diagram.drawnValue()->isAnimating());
        QCOMPARE(diagram.drawn(), 0.0);
        QVariantAnimation *animation = diagram.drawnValue()->animation();
        animation->setCurrentTime(animation->duration());
        QCOMPARE(diagram.drawn(), 1.0);

        // Switching away runs no draw-in; neither does anything under reduce-motion.
        diagram.setRoute(route, false);
        QVERIFY(!diagram.drawnValue()->isAnimating());
        // Reduce motion is switched on only around this call, and the diagram shows the links
        // fully drawn with no animation.
        qputenv("QUILLMERE_REDUCE_MOTION", "1");
        diagram.setRoute(route, true);
        qputenv("QUILLMERE_REDUCE_MOTION", "0");
        QVERIFY(!diagram.drawnValue()->isAnimating());
        QCOMPARE(diagram.drawn(), 1.0);

        // The first route a diagram is given is not a change.
        RouteDiagram fresh(store.get());
        // A diagram's first route does not draw in, even with true.
        fresh.setRoute(route, true);
        QVERIFY(!fresh.drawnValue()->isAnimating());
    }
};

// Creates the application object and runs each private slot, along with each row of its data
// table.
QTEST_MAIN(tst_RouteDiagram)
#include "tst_RouteDiagram.moc"
