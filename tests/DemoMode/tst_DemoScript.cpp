/*
 * Plays the whole demo script in-process on demo data, in manual time, and checks both the files
 * it records and the state it leaves the store in. A fixed 1440 × 900 stage at the origin holds a
 * menu-bar panel, an invisible card and the main key window. The views other than the bar are not
 * built here, so their anchors are reported at made-up rectangles and the script still finds every
 * target. play() starts the script detached and polls a flag until `settle` marks it done. The
 * second test removes a line and a route to show that steps needing them are skipped, not failed.
 */
#include "../OrbellKit/DemoTestSupport.h"
#include "Patience.h"
#include "../Store/FakeServices.h"

#include "DemoAnchors.h"
#include "DemoOutput.h"
#include "DemoKeyWindow.h"
#include "DemoMode.h"
#include "DemoScript.h"
#include "FakeMenuBar.h"
#include "PopoverCard.h"
#include "Theme.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The click fractions in events.json are relative to this rectangle.
const QRect stage(0, 0, 1440, 900);

// The layout reparents `content` into the panel; the caller owns the returned top-level panel.
QWidget *panelWith(QWidget *content, const QRect &geometry)
{
    auto *panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    panel->setGeometry(geometry);
    return panel;
}

// The bar, the card and the main window on a stage at the origin.
struct Windows
{
    std::unique_ptr<QWidget> bar;
    std::unique_ptr<QWidget> card;
    DemoKeyWindow main;

    // The card exists from the start but at opacity 0 and not shown, so the script can reveal it
    // later.
    explicit Windows(ShareStore &store)
        : bar(panelWith(new FakeMenuBar(store), QRect(0, 0, 1440, FakeMenuBar::height)))
        , card(panelWith(new PopoverCard(new QWidget), QRect(973, 38, 380, 300)))
    {
        card->setWindowOpacity(0);
        main.setGeometry(36, 74, 1260, 790);
        bar->show();
        main.show();
    }
};

// Plays the script on `store`; the views beyond the bar stand in as fixed anchors.
int play(ShareStore &store, Windows &windows, const QString &folder)
{
    // -1 marks a harness failure, apart from any status the script returns.
    if (!QTest::qWaitForWindowExposed(&windows.main))
        return -1;
    const QStringList anchors{QStringLiteral("board-Projects"), QStringLiteral("board-Finance"),
                              QStringLiteral("route-Home"),     QStringLiteral("addLine"),
                              QStringLiteral("addressBar"),     QStringLiteral("saveConnect"),
                              QStringLiteral("page-activity")};
    // Anchor i sits at (100 + 40i, 200 + 30i), from (100, 200) for the first to (340, 380) for the
    // seventh, so no two overlap.
    for (qsizetype i = 0; i < anchors.size(); ++i)
        DemoAnchors::shared().report(anchors.at(i), QRectF(100 + 40 * i, 200 + 30 * i, 80, 24));

    DemoScript::Stage played{&windows.main, folder, stage, &store, windows.card.get(), nullptr, {}};
    // A manual clock keeps the recording's timings independent of wall time.
    played.recording.clock = std::make_shared<ManualClock>();
    played.recording.frameClock = false;
    bool done = false;
    std::optional<int> status;
    // `settle` stores the script's result in `status` and then sets `done`. Dereferencing `status`
    // below relies on that order.
    startDetached(settle(DemoScript::play(played), &status, &done));
    if (!QTest::qWaitFor([&done] { return done; }, Patience::ms))
        return -1;
    return *status;
}

} // namespace

// The whole script on the demo data, in manual time: what it records and what it leaves
// the store showing.
class tst_DemoScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode redirects standard paths away from the user's real locations.
        QStandardPaths::setTestModeEnabled(true);
        // A fixed light appearance keeps rendering independent of the system theme.
        Theme::setAppearanceOverride(Appearance::light);
    }

    void playsTheFiveScenes()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        // Finance gets a probe and a mount before the script runs.
        store->loadDemo();
        const ShareSpec finance = *store->share(QStringLiteral("Finance"));
        store->demoProbe(finance, 36);
        store->demoMounted(finance, 2.0, 0.74);

        QTemporaryDir folder;
        Windows windows(*store);
        QCOMPARE(play(*store, windows, folder.filePath(QStringLiteral("demo"))), 0);

        const QString out = folder.filePath(QStringLiteral("demo"));
        const QJsonObject events = readDemoFile(out, QStringLiteral("events.json")).object();
        QCOMPARE(events.value(QStringLiteral("cursor")).toArray().size(), 172);
        QCOMPARE(events.value(QStringLiteral("clicks")).toArray().size(), 6);
        // The first click lands on our icon in the bar: 277 left of the stage's right edge.
        const QJsonArray iconClick = events.value(QStringLiteral("clicks")).toArray().first().toArray();
        QCOMPARE(iconClick.at(1).toDouble(), (1440.0 - FakeMenuBar::iconInset) / 1440);
        QCOMPARE(iconClick.at(2).toDouble(), 15.0 / 900);
        QCOMPARE(demoCaptions(out), tourCaptions);
        QCOMPARE(readDemoFile(out, QStringLiteral("project.json")).object().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Quillmere demo"));

        using Kind = ShareStatus::Kind;
        // Dereferences `share(name)` directly, so each name passed must exist.
        const auto status_of = [&store](const QString &name) { return store->status(*store->share(name)).kind; };
        // Finance came back in the second scene and was ejected with the switch to Home.
        QCOMPARE(status_of(QStringLiteral("Finance")), Kind::idle);
        QCOMPARE(store->activeProfileID(), store->profiles().at(1).id);
        QCOMPARE(status_of(QStringLiteral("Client Drop")), Kind::connected);
        QCOMPARE(status_of(QStringLiteral("Media Library")), Kind::connected);
        const std::optional<ShareSpec> renders = store->share(QStringLiteral("Renders"));
        QVERIFY(renders);
        QCOMPARE(renders->host, QStringLiteral("studio-nas.local"));
        QCOMPARE(status_of(QStringLiteral("Renders")), Kind::connected);
        QVERIFY(renders->keepConnected);

        // The lines mounted before the switch and off the new route, ejected in the lines' order.
        QStringList ejected;
        // Only ejections stamped with the clock's current time count. Prepending reverses the
        // stored order, which must come out in the lines' order.
        for (const ActivityEvent &event : store->events()) {
            if (event.kind == ActivityEvent::Kind::unmounted && event.message == QLatin1String("Ejected")
                && event.date == fixture.clock->current)
                ejected.prepend(event.shareName.value_or(QString()));
        }
        QCOMPARE(ejected, (QStringList{QStringLiteral("Projects"), QStringLiteral("Finance"), QStringLiteral("Backups"),
                                       QStringLiteral("Cold Archive")}));

        // By the end the script has returned every temporary state: the activity page is shown, no
        // editor is open, no server is quiet, the icon is not highlighted, and the card is hidden.
        QCOMPARE(store->page(), ManagerPage::activity);
        QVERIFY(!store->editor());
        QVERIFY(DemoMode::quiet.isEmpty());
        QVERIFY(!FakeMenuBar::highlighted());
        // The card may hide only after the script has settled, so it is polled.
        QTRY_VERIFY_WITH_TIMEOUT(!windows.card->isVisible(), Patience::ms);
    }

    void stepsNeedingAMissingLineOrRouteAreSkipped()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        store->loadDemo();
        QList<ShareSpec> lines = store->shares();
        lines.removeIf([](const ShareSpec &line) { return line.name == QLatin1String("Finance"); });
        store->setShares(lines);
        QList<Profile> routes = store->profiles();
        routes.removeIf([](const Profile &route) { return route.name == QLatin1String("Home"); });
        store->setProfiles(routes);
        // Remembered to show that the route switch never happened.
        const std::optional<QUuid> route = store->activeProfileID();
        const qsizetype eventsBefore = store->events().size();

        QTemporaryDir folder;
        Windows windows(*store);
        QCOMPARE(play(*store, windows, folder.filePath(QStringLiteral("demo"))), 0);

        const QJsonObject events =
            readDemoFile(folder.filePath(QStringLiteral("demo")), QStringLiteral("events.json")).object();
        // No glide to the Finance row; every click is still recorded.
        QCOMPARE(events.value(QStringLiteral("cursor")).toArray().size(), 172 - 24);
        QCOMPARE(events.value(QStringLiteral("clicks")).toArray().size(), 6);
        QCOMPARE(store->activeProfileID(), route);
        // The loop indexes from the front of the list, so it relies on events() holding the newest
        // entries first.
        for (qsizetype i = 0; i < store->events().size() - eventsBefore; ++i)
            QVERIFY(store->events().at(i).kind != ActivityEvent::Kind::unmounted);
        // The add-a-line scene needs neither removed item, so Renders is still added.
        QVERIFY(store->share(QStringLiteral("Renders")));
        QVERIFY(DemoMode::quiet.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!windows.card->isVisible(), Patience::ms);
    }
};

QTEST_MAIN(tst_DemoScript)
#include "tst_DemoScript.moc"
