// The Routes page and its cards as a user drives them: adding routes, renaming, the icon,
// the eject option, switching and a confirmed delete, each saved to "shares.json"; cards
// bound to their route by id.
#include "PagesFixture.h"
#include "Patience.h"

#include <DemoAnchors.h>
#include <Kicker.h>
#include <MotionValue.h>
#include <PageHeader.h>
#include <RouteDiagram.h>
#include <RoutePanel.h>
#include <PageScrollArea.h>
#include <RoutesPage.h>

#include <QAction>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

namespace {

// Finds one route in the saved routes file by matching its "id" field, and returns an empty object
// when none matches so that a later `.value(...)` fails the comparison instead of crashing.
QJsonObject savedRoute(const StoreFixture &fixture, const QUuid &id)
{
    for (const QJsonValue &value : savedRoutes(fixture)) {
        if (value.toObject().value(QStringLiteral("id")).toString() == id.toString(QUuid::WithoutBraces).toUpper())
            return value.toObject();
    }
    return {};
}

} // namespace

class tst_RoutesPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every test in the class, so each fixture below starts under the same paths
    // and appearance.
    void initTestCase()
    {
        // QStandardPaths test mode points the standard locations at test folders, so the settings
        // and data the fixtures write never reach the user's real ones.
        QStandardPaths::setTestModeEnabled(true);
        Theme::setAppearanceOverride(Appearance::light);
    }

    // Each row gives the route names, the index of the active route (-1 for none) and the expected
    // header text. An index past the end stands for an active id that belongs to no route.
    void summaryCountsRoutesAndNamesTheActiveOne_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("active");
        QTest::addColumn<QString>("summary");
        QTest::addRow("none") << QStringList{} << -1 << "Sets of lines you connect in one go";
        QTest::addRow("one, none active") << QStringList{"Office"} << -1 << "1 route · none active";
        QTest::addRow("two, Home active") << QStringList{"Office", "Home"} << 1 << "2 routes · active: Home";
        QTest::addRow("active id of no route") << QStringList{"Office", "Home"} << 7 << "2 routes · none active";
    }
    void summaryCountsRoutesAndNamesTheActiveOne()
    {
        QFETCH(QStringList, names);
        QFETCH(int, active);
        QFETCH(QString, summary);
        QList<Profile> routes;
        for (const QString &name : names)
            routes.append(makeRoute(name));
        std::optional<QUuid> activeID;
        // Leaving activeID empty models "no active route" as distinct from "an id that matches
        // nothing".
        if (active >= 0)
            activeID = active < routes.size() ? routes[active].id : QUuid::createUuid();
        QCOMPARE(RoutesPage::summary(routes, activeID), summary);
    }

    // The first route comes from the empty state's create button and five more from the header's
    // new-route button. Names follow a fixed list of five and then "Route N" for the Nth route, so
    // the sixth is "Route 6". Creating never makes a route active.
    void newRoutesAreNamedInTurnAndSaved()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        RoutesPage page(*store);
        page.resize(1080 - 196, 640);
        page.show();
        QVERIFY(page.emptyState()->isVisible());
        renderBoth(&page, QStringLiteral("routes-empty"));
        QTest::mouseClick(page.createRouteButton(), Qt::LeftButton);
        QVERIFY(!page.emptyState()->isVisible());
        QVERIFY(page.cardList()->isVisible());
        // The list fades in with the store's change, and drops its effect once it has.
        QVERIFY(page.cardList()->graphicsEffect());
        // Polls until the effect is gone, giving up after Patience::ms.
        QTRY_VERIFY_WITH_TIMEOUT(!page.cardList()->graphicsEffect(), Patience::ms);
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(page.newRouteButton(), Qt::LeftButton);
        QStringList names;
        // cards() is in route order, so the collected names also check the order in which new
        // routes are appended.
        for (RoutePanel *card : page.cards())
            names.append(card->nameField()->text());
        QCOMPARE(names, (QStringList{"Office", "Home", "VPN", "Studio", "Travel", "Route 6"}));
        QCOMPARE(savedRoutes(fixture).size(), 6);
        QCOMPARE(page.header()->summary(), QStringLiteral("6 routes · none active"));
        QVERIFY(!store->activeProfileID());
        QCOMPARE(page.newRouteButton()->toolTip(), QStringLiteral("A route is a set of lines you connect together"));
    }

    // Edits go to the route whose id the card holds, not to a list position, so they survive other
    // routes being removed in between.
    void typingRenamesItsOwnRouteByID()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const Profile office = makeRoute(QStringLiteral("Office"));
        const Profile home = makeRoute(QStringLiteral("Home"));
        const Profile vpn = makeRoute(QStringLiteral("VPN"));
        store->setProfiles({office, home, vpn});
        store->setActiveProfileID(home.id);
        RoutesPage page(*store);
        page.resize(900, 640);
        page.show();
        RoutePanel *card = page.card(home.id);
        QLineEdit *field = card->nameField();
        field->setFocus();
        // With the cursor after "Ho", typing X gives "Hoxme"; Home is the second route, hence
        // at(1).
        field->setCursorPosition(2);
        QTest::keyClick(field, Qt::Key_X);
        QCOMPARE(store->profiles().at(1).name, QStringLiteral("Hoxme"));
        QCOMPARE(savedRoute(fixture, home.id).value(QStringLiteral("name")).toString(), QStringLiteral("Hoxme"));
        QCOMPARE(page.header()->summary(), QStringLiteral("3 routes · active: Hoxme"));

        // Another route goes away between two keystrokes (a delete from elsewhere): the
        // next keystroke still renames this route, no other, and the same card takes it.
        store->deleteProfile(office.id);
        // The same card object must survive the republish; a rebuilt card would lose the field's
        // focus and cursor.
        QCOMPARE(page.card(home.id), card);
        // The cursor is still after "Hox" (3), not at the end (5) where QLineEdit::setText would
        // leave it. So the field's text was not reset by the republish.
        QCOMPARE(field->cursorPosition(), 3);
        QTest::keyClick(field, Qt::Key_Y);
        QCOMPARE(field->cursorPosition(), 4);
        // Y lands at position 3: "Hoxme" becomes "Hoxyme", now stored at index 0 because Office is
        // gone.
        QCOMPARE(store->profiles().at(0).name, QStringLiteral("Hoxyme"));
        QCOMPARE(store->profiles().at(1).name, QStringLiteral("VPN"));
        QCOMPARE(store->profiles().size(), 2);

        // The "Switch to …" title and its anchor follow the name of a route not active.
        RoutePanel *other = page.card(vpn.id);
        other->nameField()->setFocus();
        // Selecting all makes the first keystroke replace "VPN". Each later keystroke renames
        // again, ending with "Travel".
        other->nameField()->selectAll();
        QTest::keyClicks(other->nameField(), QStringLiteral("Travel"));
        QCOMPARE(other->actionButton()->text(), QStringLiteral("Switch to Travel"));
        // The demo anchor for a switch button is keyed by "switch-" plus the route's current name,
        // so the rename must re-register it.
        QVERIFY(DemoAnchors::shared().frame(QStringLiteral("switch-Travel")).has_value());
        QCOMPARE(savedRoute(fixture, vpn.id).value(QStringLiteral("name")).toString(), QStringLiteral("Travel"));
    }

    // A long name gives way on the page's default width: no card grows wider than the list,
    // the switch button shows its whole (cut) title, and the tooltips carry the full name.
    // Editing still works on the whole name.
    void longNamesAreCutNotWideningTheCards_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addRow("inactive") << false;
        QTest::addRow("active") << true;
    }
    // Checked both with the long-named route inactive, where its button reads "Switch to …", and
    // active, where it reads "Reconnect".
    void longNamesAreCutNotWideningTheCards()
    {
        QFETCH(bool, active);
        const QString name = QStringLiteral("Remote Office North Wing Building C");
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec line = makeShare(QStringLiteral("Projects"), QStringLiteral("nas.local"), QStringLiteral("projects"));
        // The route below lists this line's id, so the line is stored first.
        store->upsert(line, std::nullopt);
        const Profile remote = makeRoute(name, {line.id});
        const Profile home = makeRoute(QStringLiteral("Home"));
        store->setProfiles({remote, home});
        store->setActiveProfileID(active ? remote.id : home.id);
        RoutesPage page(*store);
        // The page beside the widest sidebar in the window's default size.
        page.resize(1080 - 240, 680);
        page.show();
        // Waits until the window is exposed so the layout has run and the widths measured below
        // are real.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The viewport width is the room a card may take inside the scrolling list.
        const int room = page.cardList()->viewport()->width();
        for (RoutePanel *card : page.cards()) {
            QVERIFY2(card->width() <= room, qPrintable(QStringLiteral("%1 > %2").arg(card->width()).arg(room)));
            QPushButton *button = card->actionButton();
            // A button at least as wide as its size hint shows its full title; any shortening is
            // done in the text, not by clipping the button.
            QVERIFY(button->width() >= button->sizeHint().width());
            // The button's rectangle, mapped into card coordinates, must sit wholly inside the
            // card.
            QVERIFY(card->rect().contains(QRect(button->mapTo(card, QPoint()), button->size())));
        }

        RoutePanel *card = page.card(remote.id);
        QLineEdit *field = card->nameField();
        QCOMPARE(field->text(), name);
        // Cut, the field names the route in its tooltip; the quiet "Reconnect" leaves the
        // active route's name room enough.
        const bool cut = field->width() < field->sizeHint().width();
        // Only the inactive card is cut: the longer "Switch to …" button takes the room the field
        // would need.
        QCOMPARE(cut, !active);
        QCOMPARE(field->toolTip().contains(name), cut);
        if (!active) {
            QVERIFY(card->actionButton()->text().startsWith(QStringLiteral("Switch to Remote")));
            // The cut title ends in U+2026 (the horizontal ellipsis).
            QVERIFY(card->actionButton()->text().endsWith(QChar(0x2026)));
            QVERIFY(card->actionButton()->toolTip().contains(QStringLiteral("Switch to ") + name));
        }
        // While it is edited, the field holds the name whole.
        field->setFocus();
        // end(false) moves the cursor to the end without selecting. The typed text is appended to
        // the full name, not to a cut display text.
        field->end(false);
        QTest::keyClicks(field, QStringLiteral(" East"));
        // The long-named route was set first, so it is at index 0.
        QCOMPARE(store->profiles().at(0).name, name + QStringLiteral(" East"));
    }

    void iconAndEjectOptionAreSaved()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const Profile office = makeRoute(QStringLiteral("Office"));
        store->setProfiles({office});
        RoutesPage page(*store);
        page.resize(900, 640);
        page.show();
        RoutePanel *card = page.card(office.id);
        QCOMPARE(card->iconButton()->toolTip(), QStringLiteral("Choose an icon"));
        QStringList choices;
        // The icon menu lists one action per entry of RoutePanel::symbols(), in the same order.
        for (QAction *action : card->iconMenu()->actions())
            choices.append(action->text());
        QCOMPARE(choices, RoutePanel::symbols());
        // The second action saves the symbol "house"; the name stored is the symbol string, not
        // the menu position.
        card->iconMenu()->actions().at(1)->trigger();
        QCOMPARE(savedRoute(fixture, office.id).value(QStringLiteral("symbol")).toString(), QStringLiteral("house"));

        QTest::mouseClick(card->ejectBox(), Qt::LeftButton);
        QVERIFY(store->profiles().first().unmountOthers);
        QCOMPARE(savedRoute(fixture, office.id).value(QStringLiteral("unmountOthers")).toBool(), true);
        // Ticking the eject option only saves the flag. No mount call is made at that moment.
        QVERIFY(fixture.mounter->plainCalls.isEmpty());
    }

    void switchingMovesTheActiveMarks()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const Profile office = makeRoute(QStringLiteral("Office"));
        const Profile home = makeRoute(QStringLiteral("Home"));
        store->setProfiles({office, home});
        store->setActiveProfileID(office.id);
        RoutesPage page(*store);
        page.resize(900, 640);
        page.show();
        RoutePanel *officeCard = page.card(office.id);
        RoutePanel *homeCard = page.card(home.id);
        QVERIFY(officeCard->activeKicker()->isVisible());
        QCOMPARE(officeCard->activeKicker()->color(), Theme::blue);
        QCOMPARE(officeCard->actionButton()->text(), QStringLiteral("Reconnect"));
        QCOMPARE(officeCard->actionButton()->toolTip(), QStringLiteral("Connect any line on this route that isn’t connected"));
        QCOMPARE(homeCard->actionButton()->text(), QStringLiteral("Switch to Home"));
        QVERIFY(!homeCard->activeKicker()->isVisible());
        renderBoth(&page, QStringLiteral("routes-two"));

        // Clicking "Switch to Home" makes Home active in the store and saves it to the file at
        // once.
        QTest::mouseClick(homeCard->actionButton(), Qt::LeftButton);
        QCOMPARE(store->activeProfileID(), std::optional<QUuid>(home.id));
        QCOMPARE(savedActiveRoute(fixture), home.id.toString(QUuid::WithoutBraces).toUpper());
        QVERIFY(homeCard->isActive());
        QVERIFY(homeCard->activeKicker()->isVisible());
        // The marks fade across with the spring: the old card's are on their way out.
        QVERIFY(officeCard->activenessValue()->isAnimating());
        // Right after the switch, the old card's activeness still reads 1.0; only its animation
        // has started.
        QCOMPARE(officeCard->activeness(), 1.0);
        for (RoutePanel *card : {officeCard, homeCard}) {
            // Each card's animation is jumped to its end rather than waited on in real time. The
            // end state is then checked the same way whatever the spring's duration.
            QVariantAnimation *animation = card->activenessValue()->animation();
            animation->setCurrentTime(animation->duration());
        }
        QCOMPARE(officeCard->activeness(), 0.0);
        QCOMPARE(homeCard->activeness(), 1.0);
        // The old card's kicker hides only once its activeness has reached 0.
        QVERIFY(!officeCard->activeKicker()->isVisible());
        QCOMPARE(officeCard->actionButton()->text(), QStringLiteral("Switch to Office"));
        QCOMPARE(store->toast()->text, QStringLiteral("Route: Home"));
        QCOMPARE(store->events().first().message, QStringLiteral("Switched to the Home route"));
        QVERIFY(homeCard->diagram()->isActive());
    }

    void deleteAsksFirstAndRemovesOnlyThatRoute()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec line = makeShare(QStringLiteral("Projects"));
        store->setShares({line});
        const Profile office = makeRoute(QStringLiteral("Office"), {line.id});
        const Profile home = makeRoute(QStringLiteral("Home"));
        store->setProfiles({office, home});
        store->setActiveProfileID(office.id);
        RoutesPage page(*store);
        page.resize(900, 640);
        page.show();
        RoutePanel *card = page.card(office.id);
        QCOMPARE(card->deleteButton()->toolTip(), QStringLiteral("Delete route"));

        // The first click opens a confirmation; Cancel must leave both routes in place.
        QTest::mouseClick(card->deleteButton(), Qt::LeftButton);
        QMessageBox *box = card->deleteConfirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Delete the “Office” route?"));
        QCOMPARE(box->informativeText(), QStringLiteral("Only the route is removed. Its lines stay saved and connected."));
        QTest::mouseClick(messageButton(box, QStringLiteral("Cancel")), Qt::LeftButton);
        // Flushes queued events, so any work the cancelled box might have queued has run before
        // the count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(store->profiles().size(), 2);

        QTest::mouseClick(card->deleteButton(), Qt::LeftButton);
        box = card->deleteConfirmation();
        QTest::mouseClick(messageButton(box, QStringLiteral("Delete Route")), Qt::LeftButton);
        // The deletion runs on a later turn of the loop.
        QCOMPARE(store->profiles().size(), 2);
        // The deletion then lands within Patience::ms.
        QTRY_COMPARE_WITH_TIMEOUT(store->profiles().size(), 1, Patience::ms);
        QCOMPARE(store->profiles().first().id, home.id);
        // Deleting the active route also clears the active id, in memory and in the saved file.
        QVERIFY(!store->activeProfileID());
        QVERIFY(savedActiveRoute(fixture).isEmpty());
        QCOMPARE(savedRoutes(fixture).size(), 1);
        QCOMPARE(page.header()->summary(), QStringLiteral("1 route · none active"));
        // The route's line is kept: only the route is removed, as the box's text says.
        QCOMPARE(store->shares().size(), 1);
        QCOMPARE(store->toast()->text, QStringLiteral("Deleted the “Office” route"));
    }

    void cardsComeAndGoWithTheirTransition_data()
    {
        // The rows supply the reduceMotion flag read below.
        addMotionRows();
    }
    void cardsComeAndGoWithTheirTransition()
    {
        QFETCH(bool, reduceMotion);
        // Kept alive for the whole test, so each transition below is built under the chosen motion
        // setting.
        const ReduceMotionOverride motion(reduceMotion);
        // Cards travel 8 points on entry and exit, or not at all when motion is reduced.
        const double travel = reduceMotion ? 0.0 : 8.0;
        StoreFixture fixture;
        auto store = fixture.started();
        store->setProfiles({makeRoute(QStringLiteral("Office"))});
        RoutesPage page(*store);
        page.resize(900, 640);
        page.show();
        RoutePanel *office = page.cards().first();
        // A card present when the page is shown gets no entry transition.
        QVERIFY(!rowTransition(office));

        // A new card fades in while rising the last 8 points into its place.
        QTest::mouseClick(page.newRouteButton(), Qt::LeftButton);
        QCOMPARE(page.cards().size(), 2);
        RoutePanel *home = page.cards().last();
        QCOMPARE(home->nameField()->text(), QStringLiteral("Home"));
        MotionValue *entry = rowTransition(home);
        QVERIFY(entry);
        QCOMPARE(entry->animation()->duration(),
                 Motion::durationMs(reduceMotion ? Motion::fade() : Motion::spring()));
        // QRect::bottom() is top + height - 1, so +1 gives the first row below Office, and the
        // spacing follows. Example: Office at y 0–99 puts the new card's resting y at 100 +
        // Theme::Space::l.
        const int restingY = office->geometry().bottom() + 1 + int(Theme::Space::l);
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(home->graphicsEffect());
        QVERIFY(fade);
        QCOMPARE(fade->opacity(), 0.0);
        // The entry starts below its resting place by the travel distance and fully transparent.
        QCOMPARE(home->y(), restingY + int(travel));
        QVERIFY(!rowTransition(office));
        // At 20% of the animation, the opacity and the position must both be strictly between
        // their start and end values.
        stepAnimation(entry, 0.2);
        QVERIFY(fade->opacity() > 0.0 && fade->opacity() < 1.0);
        QVERIFY(home->y() >= restingY && home->y() <= restingY + int(travel));
        stepAnimation(entry, 1.0);
        QCOMPARE(home->y(), restingY);
        QVERIFY(!home->graphicsEffect());

        // A republish that changes nothing starts nothing.
        store->setProfiles(store->profiles());
        QVERIFY(!rowTransition(office) && !rowTransition(home));
        QVERIFY(!office->graphicsEffect() && !home->graphicsEffect());

        // A deleted card fades out where it was, sinking 8 points, and is then gone.
        QPointer<RoutePanel> leaving = home;
        QTest::mouseClick(home->deleteButton(), Qt::LeftButton);
        QTest::mouseClick(messageButton(home->deleteConfirmation(), QStringLiteral("Delete Route")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(store->profiles().size(), 1, Patience::ms);
        // The card leaves cards() at once, but its widget stays up for the exit fade. It ignores
        // the mouse meanwhile, so clicks reach whatever is under it.
        QCOMPARE(page.cards(), QList<RoutePanel *>{office});
        QVERIFY(leaving);
        QVERIFY(leaving->testAttribute(Qt::WA_TransparentForMouseEvents));
        MotionValue *exit = rowTransition(leaving);
        QVERIFY(exit);
        stepAnimation(exit, 0.2);
        QVERIFY(qobject_cast<QGraphicsOpacityEffect *>(leaving->graphicsEffect())->opacity() < 1.0);
        QVERIFY(leaving->y() >= restingY && leaving->y() <= restingY + int(travel));
        stepAnimation(exit, 1.0);
        // The exit ends at the resting y plus the travel distance: the card sinks as it fades.
        QCOMPARE(leaving->y(), restingY + int(travel));
        // Runs pending deleteLater requests. A null pointer afterwards proves the card deleted
        // itself once its exit ended.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!leaving);

        // Deleting the last route fades the empty state in; the list it replaces is off
        // screen, so its last card goes at once rather than fading where nobody sees it.
        leaving = office;
        QTest::mouseClick(office->deleteButton(), Qt::LeftButton);
        QTest::mouseClick(messageButton(office->deleteConfirmation(), QStringLiteral("Delete Route")), Qt::LeftButton);
        // With no routes left, the page switches to its empty state.
        QTRY_VERIFY_WITH_TIMEOUT(store->profiles().isEmpty(), Patience::ms);
        QVERIFY(page.emptyState()->isVisible());
        QVERIFY(!page.cardList()->isVisible());
        // Here the card is gone after a single deferred-delete pass, with no exit animation
        // stepped first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!leaving);
        MotionValue *emptyIn = rowTransition(page.emptyState());
        QVERIFY(emptyIn);
        QVERIFY(page.emptyState()->graphicsEffect());
        // The list fades out over it: a picture of it, taken as it went, on top.
        QPointer<QWidget> listLeaving = page.findChild<QWidget *>(QStringLiteral("leavingPicture"));
        QVERIFY(listLeaving && listLeaving->isVisible());
        QCOMPARE(listLeaving->geometry(), page.emptyState()->geometry());
        MotionValue *listOut = rowTransition(listLeaving);
        QVERIFY(listOut);
        // The picture's fade-out and the empty state's fade-in share one duration, so they cross
        // over together.
        QCOMPARE(listOut->animation()->duration(), emptyIn->animation()->duration());
        stepAnimation(emptyIn, 1.0);
        stepAnimation(listOut, 1.0);
        QVERIFY(!page.emptyState()->graphicsEffect());
        // After both animations end, the picture deletes itself through deleteLater.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!listLeaving);

        // Off screen, the list comes back at once, with nothing left to fade.
        page.hide();
        // On a hidden page, creating a route shows the list with no fade and no leftover picture.
        page.createRouteButton()->click();
        QCOMPARE(store->profiles().size(), 1);
        // isHidden reads the list's own hidden flag; isVisible would be false anyway because the
        // page itself is hidden.
        QVERIFY(!page.cardList()->isHidden());
        QVERIFY(!page.cardList()->graphicsEffect());
        QVERIFY(!page.findChild<QWidget *>(QStringLiteral("leavingPicture")));
    }

    void demoRoutesShowTheirDiagrams()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        store->loadDemo();
        RoutesPage page(*store);
        page.resize(884, 680);
        page.show();
        // The demo data has three routes, with Studio active and listed first.
        QCOMPARE(page.header()->summary(), QStringLiteral("3 routes · active: Studio"));
        QStringList names;
        for (RoutePanel *card : page.cards())
            names.append(card->nameField()->text());
        QCOMPARE(names, (QStringList{"Studio", "Home", "VPN"}));
        RouteDiagram *diagram = page.cards().first()->diagram();
        QCOMPARE(diagram->stations().size(), 4);
        QCOMPARE(diagram->diagramHeight(), 136.0);
        QVERIFY(page.cards().first()->isActive());
    }
};

QTEST_MAIN(tst_RoutesPage)
#include "tst_RoutesPage.moc"
