// The Lines board read back as a user sees it: the demo lines' figures, the page summary,
// the row menu, removing a line, and saving a volume mounted elsewhere.
#include "ManagerTesting.h"
#include "Patience.h"

#include <BoardHeader.h>
#include <BoardLine.h>
#include <BusySpinner.h>
#include <CapacityRule.h>
#include <ControlSwap.h>
#include <ElsewhereRow.h>
#include <EmptyLines.h>
#include <Fmt.h>
#include <HoldToggle.h>
#include <KeyedList.h>
#include <LineActionButton.h>
#include <LinesPage.h>
#include <PageHeader.h>
#include <PlainText.h>
#include <SignalLine.h>
#include <ThemedLabel.h>
#include <Theme.h>

#include <QHelpEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Bundles a store fixture, the share store it makes and a page that exists only after build().
// Members are initialised in declaration order, so the fixture exists before make() runs. They are
// destroyed in reverse, so the page goes first, then the store it refers to, then the fixture.
struct PageFixture
{
    StoreFixture store;
    // Made from the fixture at construction. Tests may seed it (loadDemo, upsert, settings) before
    // build(), or replace it as long as no page still refers to the old store.
    std::unique_ptr<ShareStore> shares = store.make();
    // Stays null until build(). Declared last so it is destroyed before the store it was built on.
    std::unique_ptr<LinesPage> page;

    // Each call replaces any earlier page with a new one over the current store. Callers that swap
    // the store reset the page first, as the relaunch case does.
    void build()
    {
        page = std::make_unique<LinesPage>(*shares);
        // A fixed size gives every test the same layout, so row widths and tooltip positions
        // repeat from run to run.
        page->resize(884, 660);
        page->show();
    }
};

// The manager view's ground: the page sits on the paper it paints.
class PaperWindow : public QWidget
{
protected:
    // Fills the whole window with the theme's paper for this widget's appearance. Any pixel the
    // page leaves unpainted therefore shows paper, whatever the application palette holds.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::paper.resolve(this)); }
};

// Returns the first message box found among the window's children, or null if there is none.
// Callers must make sure only one box is alive when they look.
QMessageBox *openBox(QWidget *window)
{
    return window->findChild<QMessageBox *>();
}

} // namespace

// Each slot builds its own fixture, so no test depends on state left by another. Row-level checks
// go through the BoardLine accessors rather than raw child widgets.
class tst_LinesPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Test mode keeps standard paths in a test location. The C locale makes figures such as "3.5
    // ms" and "3.1 TB" use a dot, whatever the machine's locale.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale::c());
    }

    // One row per demo line. A percentUsed of -1 means no capacity rule is expected, and an empty
    // spaceHelp goes with lines that are not mounted.
    void demoFigures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("latency");
        QTest::addColumn<QString>("average");
        QTest::addColumn<QString>("space");
        QTest::addColumn<QString>("spaceHelp");
        QTest::addColumn<int>("percentUsed");
        QTest::addColumn<bool>("stamped");
        QTest::addColumn<bool>("mounted");
        QTest::addRow("connected") << "Projects" << "LIVE" << "3.5 ms" << "avg 2.5" << "3.1 TB free"
                                   << "3.1 TB free of 8 TB" << 61 << false << true;
        QTest::addRow("nearly full") << "Media Library" << "LIVE" << "3.5 ms" << "avg 2.5" << "900 GB free"
                                     << "900 GB free of 8 TB" << 89 << false << true;
        QTest::addRow("server down") << "Finance" << "SERVER DOWN" << "—" << "avg 39" << "not mounted" << ""
                                     << -1 << true << false;
        QTest::addRow("stale") << "Cold Archive" << "NOT RESPONDING" << "8.4 ms" << "avg 6.2" << "6 TB free"
                               << "6 TB free of 20 TB" << 70 << true << true;
        QTest::addRow("not mounted") << "Client Drop" << "NOT MOUNTED" << "101 ms" << "avg 85" << "not mounted" << ""
                                     << -1 << false << false;
    }

    // Checks the figures, button visibility, help texts and row menu of one demo line against a
    // row of the table above.
    void demoFigures()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, latency);
        QFETCH(QString, average);
        QFETCH(QString, space);
        QFETCH(QString, spaceHelp);
        QFETCH(int, percentUsed);
        QFETCH(bool, stamped);
        QFETCH(bool, mounted);
        PageFixture f;
        f.shares->loadDemo();
        f.build();
        BoardLine *line = f.page->line(name);
        QVERIFY(line);
        QCOMPARE(line->values().caption, caption);
        QCOMPARE(line->latencyText(), latency);
        QCOMPARE(line->averageText(), average);
        QCOMPARE(line->spaceText(), space);
        QCOMPARE(line->spaceHelp(), spaceHelp);
        // isVisibleTo(line) judges visibility relative to the row itself. The rule must show
        // exactly when the row expects a percent.
        QCOMPARE(line->capacityRule()->isVisibleTo(line), percentUsed >= 0);
        if (percentUsed >= 0)
            QCOMPARE(CapacityRule::percent(line->capacityRule()->used()), percentUsed);
        // A stamp is present only on lines that dropped, here the server-down and stale rows. Its
        // text is a down arrow followed by the clock time of the store's drop stamp.
        const std::optional<QString> stamp = line->signalLine()->params().stamp;
        QCOMPARE(stamp.has_value(), stamped);
        if (stamped) {
            // Dereferences the lookup unchecked, so the name must be a demo line.
            const ShareSpec spec = *f.shares->share(name);
            QCOMPARE(*stamp, QStringLiteral("▼ ") + Fmt::clock(*f.shares->dropStamp(spec)));
        }
        // Open and Eject show together and only while mounted. Connect shows in their place
        // otherwise.
        QCOMPARE(line->openButton()->isVisibleTo(line), mounted);
        QCOMPARE(line->ejectButton()->isVisibleTo(line), mounted);
        QCOMPARE(line->connectButton()->isVisibleTo(line), !mounted);
        QCOMPARE(line->openButton()->help(), QStringLiteral("Open ") + name + QStringLiteral(" in the file manager"));
        QCOMPARE(line->connectButton()->help(), QStringLiteral("Connect ") + name);
        // A line that is not responding gets a help text about a forced eject instead of the plain
        // "Eject <name>".
        QCOMPARE(line->ejectButton()->help(), caption == QLatin1String("NOT RESPONDING")
                                                  ? QStringLiteral("Not responding; Quillmere will force the eject")
                                                  : QStringLiteral("Eject ") + name);

        // A null parent leaves the menu unowned; the unique_ptr deletes it when the test ends.
        std::unique_ptr<QMenu> menu(line->buildMenu(nullptr));
        // Force Eject is added only for mounted lines. The "-" entry separates the line's actions
        // from Remove.
        QStringList expected = {QStringLiteral("Edit…"), QStringLiteral("Keep Connected"), QStringLiteral("Copy Address")};
        if (mounted)
            expected.append(QStringLiteral("Force Eject"));
        expected += {QStringLiteral("-"), QStringLiteral("Remove from Quillmere…")};
        QCOMPARE(menuTexts(menu.get()), expected);
        // The Keep Connected action's check state mirrors the saved spec's flag.
        QCOMPARE(menuAction(menu.get(), QStringLiteral("Keep Connected"))->isChecked(), line->values().spec.keepConnected);
    }

    // Latency figures from single probes: one decimal below 10, none from 10 up; a failed
    // last probe shows "—" while the average stays.
    void latencyFigures()
    {
        // Builds one fresh line and feeds it single probes, checking how latency and average are
        // formatted after each.
        PageFixture f;
        f.shares->loadDemo();
        // Loading and then clearing the demo leaves only the line added below on the board, while
        // demoProbe can still feed it figures.
        f.shares->clearDemo();
        // The path is empty and the port is unset.
        const ShareSpec spec = ShareSpec::make(QUuid::createUuid(), QStringLiteral("Scans"), ShareProtocol::smb,
                                               QStringLiteral("scan.local"), std::nullopt, QString(),
                                               QStringLiteral("ann"), false, false);
        f.shares->upsert(spec, std::nullopt);
        f.build();
        BoardLine *line = f.page->line(QStringLiteral("Scans"));
        // An empty path is shown as the root "/".
        QCOMPARE(line->pathText(), QStringLiteral("/"));
        // Before any probe, both figures show a dash and the line has no drop stamp.
        QCOMPARE(line->latencyText(), QStringLiteral("—"));
        QCOMPARE(line->averageText(), QStringLiteral("avg —"));
        QCOMPARE(line->values().caption, QStringLiteral("NOT MOUNTED"));
        QVERIFY(!line->signalLine()->params().stamp);

        // 9.96 is below 10, so it keeps one decimal and rounds to "10.0". With a single probe the
        // average is the same value.
        f.shares->demoProbe(spec, 9.96);
        QCOMPARE(line->latencyText(), QStringLiteral("10.0 ms"));
        QCOMPARE(line->averageText(), QStringLiteral("avg 10.0"));
        // 10.84 is 10 or more, so it drops the decimal and shows "11". The average (9.96 + 10.84)
        // / 2 = 10.4 likewise shows as "10".
        f.shares->demoProbe(spec, 10.84);
        QCOMPARE(line->latencyText(), QStringLiteral("11 ms"));
        QCOMPARE(line->averageText(), QStringLiteral("avg 10")); // 10.4
        // A failed probe blanks the last latency but does not enter the average, which stays at
        // 10.4, shown as "10".
        f.shares->demoProbe(spec, std::nullopt);
        QCOMPARE(line->latencyText(), QStringLiteral("—"));
        QCOMPARE(line->averageText(), QStringLiteral("avg 10"));
    }

    // Counts of lines in each state, plus an optional active route name, and the summary text they
    // should produce.
    void summary_data()
    {
        QTest::addColumn<int>("connected");
        QTest::addColumn<int>("idle");
        QTest::addColumn<int>("down");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("expected");
        // With no lines at all the summary is a fixed phrase, not "0 of 0 live".
        QTest::addRow("nothing saved") << 0 << 0 << 0 << QString() << QStringLiteral("No lines yet");
        // Idle lines count toward the total but not as live. The active route's name is appended
        // after a middle dot.
        QTest::addRow("all idle, a route") << 0 << 2 << 0 << QStringLiteral("Home")
                                           << QStringLiteral("0 of 2 live · route Home");
        // Live is 2 of the 4 lines. Only the stale line counts as needing attention; the idle one
        // does not.
        QTest::addRow("attention") << 2 << 1 << 1 << QString() << QStringLiteral("2 of 4 live · 1 need attention");
    }

    // Seeds a demo-cleared store with generated lines, drives each into its state, then checks the
    // summary text.
    void summary()
    {
        QFETCH(int, connected);
        QFETCH(int, idle);
        QFETCH(int, down);
        QFETCH(QString, route);
        QFETCH(QString, expected);
        StoreFixture fixture;
        auto store = fixture.make();
        store->loadDemo();
        store->clearDemo();
        QList<ShareSpec> shares;
        // Lines are named L0, L1, … on hosts h0.local, h1.local, … in order. The first `connected`
        // lines, then the `idle` ones, then the `down` ones are used below by index.
        for (int i = 0; i < connected + idle + down; ++i) {
            shares.append(makeShare(QStringLiteral("L%1").arg(i), QStringLiteral("h%1.local").arg(i)));
            store->upsert(shares.last(), std::nullopt);
        }
        // Connected lines are first given a demo mount and then receive a mount-appeared event,
        // which together leave them connected.
        for (int i = 0; i < connected; ++i)
            store->demoMounted(shares.at(i), 1, 1);
        for (int i = 0; i < connected; ++i)
            store->apply(LinkMachine::Event::mountAppeared(), shares.at(i).id);
        // The last `down` lines appear and then go stale, which puts them among those needing
        // attention.
        for (int i = connected + idle; i < shares.size(); ++i) {
            store->apply(LinkMachine::Event::mountAppeared(), shares.at(i).id);
            store->apply(LinkMachine::Event::mountStale(), shares.at(i).id);
        }
        // The route is created and made active only when the row names one.
        if (!route.isEmpty()) {
            const Profile profile{QUuid::createUuid(), route, QStringLiteral("house"), {}, false};
            store->setProfiles({profile});
            store->setActiveProfileID(profile.id);
        }
        QCOMPARE(LinesPage::summaryOf(*store), expected);
        // An active id that names no route adds nothing.
        store->setActiveProfileID(QUuid::createUuid());
        QVERIFY(!LinesPage::summaryOf(*store).contains(QStringLiteral("route")));
    }

    // With nothing saved, the page shows its empty state and Connect All is disabled.
    void emptyState()
    {
        PageFixture f;
        f.build();
        QVERIFY(f.page->showsEmptyState());
        QCOMPARE(f.page->header()->summary(), QStringLiteral("No lines yet"));
        QVERIFY(!f.page->connectAllButton()->isEnabled());
        // The Add button carries no shortcut of its own. Its tooltip still names Ctrl+N.
        QVERIFY(f.page->addLineButton()->shortcut().isEmpty());
        QCOMPARE(f.page->addLineButton()->toolTip(), QStringLiteral("Add a file server share (Ctrl+N)"));
        QCOMPARE(f.page->connectAllButton()->toolTip(),
                 QStringLiteral("Connect every saved share that isn’t mounted (Ctrl+Shift+K)"));
        // Add from the empty state opens the editor on a draft with no spec, meaning a new line.
        // The header's Add then opens another draft with a different id.
        QTest::mouseClick(f.page->emptyState()->addButton(), Qt::LeftButton);
        const QUuid first = f.shares->editor()->id;
        QVERIFY(!f.shares->editor()->spec);
        QTest::mouseClick(f.page->addLineButton(), Qt::LeftButton);
        QVERIFY(f.shares->editor()->id != first);
    }

    // Lines that could not be read are said where the user looks: above the empty state,
    // until the lines are saved anew.
    void unreadableLinesAreSaidOnThePage()
    {
        // Writes a broken shares.json before the store starts, so the start-up read fails.
        PageFixture f;
        QDir().mkpath(f.store.dataFolder());
        QFile broken(f.store.dataFile(QStringLiteral("shares.json")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{ this is not json");
        broken.close();
        // The warning must be emitted. QTest fails the test if an expected ignored message never
        // arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn’t read shares.json")));
        // started() makes a store that reads the data folder, replacing the one the fixture built.
        // No page exists yet, so nothing still refers to the old store.
        f.shares = f.store.started();
        f.build();
        QVERIFY(f.page->showsEmptyState());
        QVERIFY(f.page->startNote()->isVisible());
        // The page shows the store's own start note word for word.
        QCOMPARE(f.page->startNote()->text(), *f.shares->startNote());
        QVERIFY(f.page->startNote()->text().startsWith(
            QStringLiteral("Couldn’t read shares.json (not JSON at character 3: unterminated object), so Quillmere "
                           "started without it. The file is kept as shares.json.unreadable-")));
        // Plain text keeps file names in the note from being read as markup.
        QCOMPARE(f.page->startNote()->textFormat(), Qt::PlainText);

        // Saving a line writes the lines anew, and the note disappears.
        f.shares->upsert(makeShare(QStringLiteral("Projects")), std::nullopt);
        QVERIFY(!f.page->startNote()->isVisible());
    }

    // Each row matches forty probe intervals rounded to the nearest minute. For example, 10 s
    // gives 400 s, about 6.7 min, shown as 7.
    void boardHeaderSpan_data()
    {
        QTest::addColumn<double>("interval");
        QTest::addColumn<QString>("span");
        QTest::addRow("default") << 15.0 << QStringLiteral("LAST 10 MIN");
        QTest::addRow("fastest") << 5.0 << QStringLiteral("LAST 3 MIN");
        QTest::addRow("ten seconds") << 10.0 << QStringLiteral("LAST 7 MIN");
        QTest::addRow("a minute") << 60.0 << QStringLiteral("LAST 40 MIN");
    }

    void boardHeaderSpan()
    {
        QFETCH(double, interval);
        QFETCH(QString, span);
        PageFixture f;
        // The interval is written to the settings file before the page is built. The span shown
        // proves the page reads it.
        StoreSettings(f.store.settingsFile()).setProbeInterval(interval);
        f.shares->loadDemo();
        f.build();
        BoardHeader *header = f.page->boardHeader();
        // At a width of 1000 the header shows three signal labels.
        header->resize(1000, header->height());
        QCOMPARE(header->signalLabels(), (QStringList{QStringLiteral("THIS COMPUTER"), span, QStringLiteral("SERVER")}));
        // At 480 it turns compact, shows two labels and shortens the first to "COMPUTER".
        header->resize(480, header->height());
        QVERIFY(header->isCompact());
        QCOMPARE(header->signalLabels().size(), 2);
        QCOMPARE(header->signalLabels().first(), QStringLiteral("COMPUTER"));
    }

    // The board's rows: a rule before each line; rows stay the same widgets as the store
    // republishes, and a changed row repaints alone.
    void rowsStayAndRepaintAlone()
    {
        PageFixture f;
        f.shares->loadDemo();
        f.build();
        // The board holds one key per demo line: six, and five after a removal in removeFlow.
        QCOMPARE(f.page->board()->keys().size(), 6);
        BoardLine *projects = f.page->line(QStringLiteral("Projects"));
        BoardLine *finance = f.page->line(QStringLiteral("Finance"));
        // Waits for a first paint so that the counts read next are a real baseline.
        QTRY_VERIFY_WITH_TIMEOUT(projects->paintCount() > 0, Patience::ms);
        const int projectsPaints = projects->paintCount();
        const int financePaints = finance->paintCount();
        // Only Finance gets a new figure.
        f.shares->demoProbe(*f.shares->share(QStringLiteral("Finance")), 41.0);
        // The store republished, yet the lookup returns the same widget, so rows are kept rather
        // than rebuilt.
        QCOMPARE(f.page->line(QStringLiteral("Projects")), projects);
        // Finance must repaint while Projects' paint count stays unchanged.
        QTRY_VERIFY_WITH_TIMEOUT(finance->paintCount() > financePaints, Patience::ms);
        QCOMPARE(projects->paintCount(), projectsPaints);
    }

    // Under each line, its server: with the port where another line reaches the same host
    // through another one, as plain as saved once that line is gone.
    void serversOnOneHostShowTheirPorts()
    {
        PageFixture f;
        // Every line here is SMB with its path equal to its name. Only host and port vary.
        const auto line = [](const QString &name, const QString &host, std::optional<int> port) {
            return ShareSpec::make(QUuid::createUuid(), name, ShareProtocol::smb, host, port, name, QStringLiteral("quser"),
                                   false, true);
        };
        const ShareSpec alpha = line(QStringLiteral("alpha"), QStringLiteral("127.0.0.1"), 4460);
        const ShareSpec beta = line(QStringLiteral("beta"), QStringLiteral("127.0.0.1"), 4999);
        const ShareSpec gamma = line(QStringLiteral("gamma"), QStringLiteral("nas.local"), std::nullopt);
        for (const ShareSpec &spec : {alpha, beta, gamma})
            f.shares->upsert(spec, std::nullopt);
        f.build();
        // alpha and beta share a host on different ports, so both show their port. gamma is alone
        // and has no port.
        QCOMPARE(f.page->line(alpha.name)->hostText(), QStringLiteral("127.0.0.1:4460"));
        QCOMPARE(f.page->line(beta.name)->hostText(), QStringLiteral("127.0.0.1:4999"));
        QCOMPARE(f.page->line(gamma.name)->hostText(), QStringLiteral("nas.local"));

        // Once beta is gone, alpha is the only line on its host and drops the port. The update may
        // come later, hence the polling compare.
        f.shares->deleteShare(beta);
        QTRY_COMPARE_WITH_TIMEOUT(f.page->line(alpha.name)->hostText(), QStringLiteral("127.0.0.1"), Patience::ms);
    }

    // Two lines on one share. However the second came to rest, its row says which line
    // holds the share, as a note: the line is no line in trouble and its log has no failure.
    void aLineHeldOutSaysWhy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("Connect All") << QStringLiteral("connect all");
        QTest::addRow("its own Connect") << QStringLiteral("own connect");
        QTest::addRow("an outage and its return") << QStringLiteral("outage");
        QTest::addRow("a relaunch") << QStringLiteral("relaunch");
    }

    void aLineHeldOutSaysWhy()
    {
        QFETCH(QString, how);
        PageFixture f;
        StoreFixture &fixture = f.store;
        // The fake probe answers for nas.local, so the lines are seen as reachable.
        fixture.probe->answers = QHash<QString, double>{{QStringLiteral("nas.local"), 2.0}};
        // The store starts before the lines are added.
        f.shares->start();
        const ShareSpec first = makeShare(QStringLiteral("alpha"));
        // A second line on the same share as the first.
        const ShareSpec second = anotherLineOn(first, QStringLiteral("beta"));
        f.shares->upsert(first, std::nullopt);
        f.shares->upsert(second, std::nullopt);
        f.build();
        const QString mountPoint = QStringLiteral("/media/team");
        // Asserts that exactly one mount was requested, and that it was for the first line. It
        // then puts the volume in the fake mount table and completes that mount. It is reused
        // whenever the first line mounts.
        const auto firstMounts = [&] {
            QCOMPARE(fixture.mounter->mounts.size(), 1);
            QCOMPARE(fixture.mounter->mounts.first().spec.id, first.id);
            fixture.mountTable->volumes = {volumeFor(first, mountPoint)};
            fixture.mounter->completeMount(MountOutcome::mounted(mountPoint));
        };

        // Connect All requests a mount for only one of the two lines, as firstMounts checks.
        if (how == u"connect all") {
            f.shares->mountAll();
            firstMounts();
        } else {
            f.shares->mount(first);
            firstMounts();
            // The second line's own Connect also completes as mounted at the same point, yet it
            // must still end idle.
            f.shares->mount(second);
            fixture.mounter->completeMount(MountOutcome::mounted(mountPoint));
        }
        if (how == u"outage") {
            // The share leaves the table, the first line retries, and the share is back.
            fixture.mountTable->publish({});
            // Advancing the fake clock lets the first line's retry fire.
            fixture.clock->advance(6);
            firstMounts();
            QVERIFY(fixture.staleCheck->answer(mountPoint, VolumeHealth::healthy(1000, 400)));
        } else if (how == u"relaunch") {
            // The page goes before its store. The new store comes from the same fixture and so
            // reads what the old one saved.
            f.page.reset();
            f.shares = fixture.make();
            f.shares->start();
            f.build();
        }

        ShareStore &store = *f.shares;
        // The first line holds the share and the second rests idle.
        QCOMPARE(store.status(first).kind, ShareStatus::Kind::connected);
        QCOMPARE(store.status(second).kind, ShareStatus::Kind::idle);
        const QString why = QStringLiteral("The line “alpha” already holds this share.");
        BoardLine *row = f.page->line(second.name);
        // The second row carries the reason as its error text, yet its caption stays "NOT
        // MOUNTED". It adds nothing to the attention count, and no failed event is logged for it.
        QTRY_COMPARE_WITH_TIMEOUT(row->values().error, std::optional<QString>(why), Patience::ms);
        QCOMPARE(row->values().caption, QStringLiteral("NOT MOUNTED"));
        QCOMPARE(f.page->line(first.name)->values().error, std::nullopt);
        QCOMPARE(store.attentionCount(), 0);
        for (const ActivityEvent &event : store.events())
            QVERIFY2(event.shareName != second.name || event.kind != ActivityEvent::Kind::failed,
                     qPrintable(event.message));
    }

    // Backups starts with Keep Connected off. Clicking the switch saves the flag and updates the
    // switch's state, its accessible description and its tooltip.
    void keepConnectedSwitch()
    {
        PageFixture f;
        f.shares->loadDemo();
        f.build();
        BoardLine *backups = f.page->line(QStringLiteral("Backups"));
        QVERIFY(!backups->holdToggle()->isOn());
        QCOMPARE(backups->holdToggle()->toolTip(), HoldToggle::helpText(false));
        QCOMPARE(backups->holdToggle()->accessibleDescription(), QStringLiteral("Off"));
        QTest::mouseClick(backups->holdToggle(), Qt::LeftButton);
        QVERIFY(f.shares->share(QStringLiteral("Backups"))->keepConnected);
        QVERIFY(backups->holdToggle()->isOn());
        QCOMPARE(backups->holdToggle()->accessibleDescription(), QStringLiteral("On"));
        QCOMPARE(backups->holdToggle()->toolTip(),
                 QStringLiteral("Keep connected is on: Quillmere reconnects this line after drops, sleep and network changes"));
    }

    // Each menu action acts on the line the menu was built for.
    void menuActions()
    {
        PageFixture f;
        f.shares->loadDemo();
        f.build();
        BoardLine *projects = f.page->line(QStringLiteral("Projects"));
        std::unique_ptr<QMenu> menu(projects->buildMenu(nullptr));
        // Edit opens the editor on the existing spec.
        menuAction(menu.get(), QStringLiteral("Edit…"))->trigger();
        QCOMPARE(f.shares->editor()->spec->name, QStringLiteral("Projects"));
        // Copy Address confirms with a toast.
        menuAction(menu.get(), QStringLiteral("Copy Address"))->trigger();
        QCOMPARE(f.shares->toast()->text, QStringLiteral("Address copied"));
        // Projects starts with Keep Connected on, so triggering the action turns it off.
        menuAction(menu.get(), QStringLiteral("Keep Connected"))->trigger();
        QVERIFY(!f.shares->share(QStringLiteral("Projects"))->keepConnected);
    }

    // The message differs by mount state. A mounted line is left mounted, and the keyring password
    // is kept.
    void removeFlow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addRow("mounted") << QStringLiteral("Backups")
                                 << QStringLiteral("It stays mounted for now, but Quillmere stops watching and "
                                                   "reconnecting it. Its saved password is kept in your keyring.");
        QTest::addRow("not mounted") << QStringLiteral("Finance")
                                     << QStringLiteral("Quillmere stops watching and reconnecting it. Nothing on the "
                                                       "server is touched.");
    }

    // Cancel keeps the line; a second attempt with Remove deletes it, shows a toast and drops its
    // key from the board.
    void removeFlow()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        PageFixture f;
        f.shares->loadDemo();
        f.build();
        BoardLine *line = f.page->line(name);
        std::unique_ptr<QMenu> menu(line->buildMenu(nullptr));

        menuAction(menu.get(), QStringLiteral("Remove from Quillmere…"))->trigger();
        // Triggering the action leaves a dialog on the page, found without waiting.
        QMessageBox *box = openBox(f.page.get());
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Remove “") + name + QStringLiteral("” from Quillmere?"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->informativeText(), message);
        // Cancel leaves the saved line in place.
        QTest::mouseClick(boxButton(box, QStringLiteral("Cancel")), Qt::LeftButton);
        QVERIFY(f.shares->share(name));

        // The same menu is triggered again.
        menuAction(menu.get(), QStringLiteral("Remove from Quillmere…"))->trigger();
        // Waits until only one box is left, so that openBox finds the new dialog rather than the
        // cancelled one.
        QTRY_COMPARE_WITH_TIMEOUT(f.page->findChildren<QMessageBox *>().size(), 1, Patience::ms);
        box = openBox(f.page.get());
        QTest::mouseClick(boxButton(box, QStringLiteral("Remove")), Qt::LeftButton);
        QVERIFY(!f.shares->share(name));
        QCOMPARE(f.shares->toast()->text, QStringLiteral("Removed “") + name + QStringLiteral("” from Quillmere"));
        // The key leaves the board at once; the row widget may go later, hence the polling check.
        QCOMPARE(f.page->board()->keys().size(), 5);
        QTRY_VERIFY_WITH_TIMEOUT(!f.page->line(name), Patience::ms);
    }

    // With names made at run time, the row menu's Keep Connected and Remove act on their
    // own line even though the store replaces the list the menu found it in: the removed
    // line leaves its route and the toast names it.
    void menuActionsOnLinesNamedAtRunTime()
    {
        // Names and hosts carry random tags, so nothing can depend on fixed demo names.
        PageFixture f;
        QList<ShareSpec> lines;
        for (int i = 0; i < 3; ++i) {
            const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
            lines.append(makeShare(QStringLiteral("Line ") + tag, QStringLiteral("nas-") + tag + QStringLiteral(".local")));
            f.shares->upsert(lines.last(), std::nullopt);
        }
        // Creates a route and puts all three lines on it, in order.
        f.shares->addProfile();
        Profile route = f.shares->profiles().first();
        route.shareIDs = {lines.at(0).id, lines.at(1).id, lines.at(2).id};
        f.shares->setProfiles({route});
        f.build();
        // The middle line, so that a neighbour on each side can show it was left alone.
        const ShareSpec target = lines.at(1);

        std::unique_ptr<QMenu> menu(f.page->line(target.name)->buildMenu(nullptr));
        menuAction(menu.get(), QStringLiteral("Keep Connected"))->trigger();
        // Only the target changed. It is now off, the line after it keeps its flag, and the
        // runtime state machine follows the saved spec.
        QCOMPARE(f.shares->shares().size(), 3);
        QVERIFY(!f.shares->shares().at(1).keepConnected);
        QVERIFY(f.shares->shares().at(2).keepConnected);
        QVERIFY(!f.shares->runtime().value(target.id).machine.keepConnected);

        menuAction(menu.get(), QStringLiteral("Remove from Quillmere…"))->trigger();
        QMessageBox *box = openBox(f.page.get());
        QVERIFY(box);
        QTest::mouseClick(boxButton(box, QStringLiteral("Remove")), Qt::LeftButton);
        // The remaining lines keep their order. The route loses exactly the removed id.
        QCOMPARE(f.shares->shares(), (QList<ShareSpec>{lines.at(0), lines.at(2)}));
        QCOMPARE(f.shares->profiles().first().shareIDs, (QList<QUuid>{lines.at(0).id, lines.at(2).id}));
        QCOMPARE(f.shares->toast()->text, QStringLiteral("Removed “%1” from Quillmere").arg(target.name));
        QTRY_VERIFY_WITH_TIMEOUT(!f.page->line(target.name), Patience::ms);
    }

    // A name that looks like markup is shown as typed in the dialog.
    void removeDialogShowsNamesAsTyped()
    {
        // The name contains markup characters and an ampersand.
        PageFixture f;
        const ShareSpec spec = makeShare(QStringLiteral("<b>R&D</b>"));
        f.shares->upsert(spec, std::nullopt);
        f.build();
        // confirmRemove returns the dialog without running it. reject() closes it so no box is
        // left open.
        QMessageBox *box = f.page->line(spec.name)->confirmRemove();
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), QStringLiteral("Remove “<b>R&D</b>” from Quillmere?"));
        box->reject();
    }

    // "Save to Quillmere" turns a volume mounted elsewhere into a kept line that claims it.
    void saveToQuillmere()
    {
        // The volume is in the fake mount table before the store starts, so the start finds it
        // mounted elsewhere.
        PageFixture f;
        const MountedVolume volume =
            MountedVolume::make(QStringLiteral("/media/Media"), QStringLiteral("smbfs"), QStringLiteral("//ann@nas.local/Media"));
        f.store.mountTable->volumes = {volume};
        f.shares->start();
        f.build();
        // The elsewhere row alone keeps the empty state hidden. The summary still counts no lines,
        // and Connect All stays disabled.
        QVERIFY(!f.page->showsEmptyState());
        QCOMPARE(f.page->header()->summary(), QStringLiteral("No lines yet"));
        QVERIFY(!f.page->connectAllButton()->isEnabled());
        QCOMPARE(f.page->elsewhere()->keys(), QStringList{QStringLiteral("/media/Media")});
        auto *row = static_cast<ElsewhereRow *>(f.page->elsewhere()->row(QStringLiteral("/media/Media")));
        // The source is shown without the scheme and without the user part before "@".
        QCOMPARE(row->sourceText(), QStringLiteral("nas.local/Media"));

        // Open hands the mount point to the fake desktop.
        QTest::mouseClick(row->openButton(), Qt::LeftButton);
        QCOMPARE(f.store.desktop->opened, QStringList{QStringLiteral("/media/Media")});

        // Saving parses the source into a spec: SMB, the host, the path after the host, and the
        // user before "@". It sets no port, turns Keep Connected on and does not ask for the
        // password every time.
        QTest::mouseClick(row->saveButton(), Qt::LeftButton);
        const std::optional<ShareSpec> saved = f.shares->share(QStringLiteral("Media"));
        QVERIFY(saved);
        QCOMPARE(saved->proto, ShareProtocol::smb);
        QCOMPARE(saved->host, QStringLiteral("nas.local"));
        QCOMPARE(saved->path, QStringLiteral("Media"));
        QCOMPARE(saved->user, QStringLiteral("ann"));
        QVERIFY(!saved->port);
        QVERIFY(saved->keepConnected);
        QVERIFY(!saved->askEveryTime);
        // The new line claims the existing mount, so it counts as mounted. The elsewhere list
        // empties, and the summary reads one live line.
        QVERIFY(f.shares->isMounted(*saved));
        QCOMPARE(f.shares->toast()->text, QStringLiteral("Added “Media”"));
        QVERIFY(f.page->elsewhere()->isEmpty());
        QVERIFY(f.page->line(QStringLiteral("Media")));
        QCOMPARE(f.page->header()->summary(), QStringLiteral("1 of 1 live"));
    }

    // Hovering the name shows the whole address; the free space shows the total too.
    void tooltips()
    {
        PageFixture f;
        f.shares->loadDemo();
        f.build();
        BoardLine *line = f.page->line(QStringLiteral("Projects"));
        // Sends a tooltip help event at a point in the row and returns the tooltip then shown, or
        // an empty string if none appears.
        const auto tipAt = [line](QPoint at) {
            QHelpEvent help(QEvent::ToolTip, at, line->mapToGlobal(at));
            QApplication::sendEvent(line, &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        const int middle = line->height() / 2;
        // A point left of centre and just above the middle lands on the name.
        QCOMPARE(tipAt(QPoint(90, middle - 6)), PlainText::tooltip(QStringLiteral("smb://maya@studio-nas.local/Projects")));
        // The figures column is found by subtracting fixed widths from the row's right edge, so
        // the point follows the row width.
        const int figures = line->width() - 16 - 112 - 16 - 106;
        QCOMPARE(tipAt(QPoint(figures + 10, middle + 6)), PlainText::tooltip(QStringLiteral("3.1 TB free of 8 TB")));
        QCOMPARE(line->holdToggle()->toolTip(), HoldToggle::helpText(true));
        QCOMPARE(line->menuButton()->toolTip(), QStringLiteral("More actions"));
    }

    void hoverShadesTheRow()
    {
        PageFixture f;
        f.shares->loadDemo();
        f.build();
        BoardLine *line = f.page->line(QStringLiteral("Projects"));
        // Enter and leave events are sent directly, so no real cursor is needed.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), line->mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(line, &enter);
        QVERIFY(line->isHovered());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(line, &leave);
        QVERIFY(!line->isHovered());
    }

    void busyShowsTheSpinner()
    {
        // Connecting a line that is not mounted swaps its main control to the spinner.
        PageFixture f;
        f.shares->loadDemo();
        f.build();
        const ShareSpec drop = *f.shares->share(QStringLiteral("Client Drop"));
        f.shares->mount(drop); // demo mode: the machine goes to mounting
        BoardLine *line = f.page->line(QStringLiteral("Client Drop"));
        QCOMPARE(line->mainControl()->current(), line->spinner());
        // settle() ends the fade, so visibility can be checked on the final state.
        line->mainControl()->settle(); // the connect button fades out
        QVERIFY(line->spinner()->isVisibleTo(line));
        QVERIFY(!line->connectButton()->isVisibleTo(line));
    }

    // Under a short board the page shows the paper of its appearance, whatever the
    // application's palette says.
    void groundUnderTheBoardIsThePaper()
    {
        // The scope guard restores the appearance even when a failed QCOMPARE returns early.
        Theme::setAppearanceOverride(Appearance::dark);
        const auto restore = qScopeGuard([] { Theme::setAppearanceOverride(std::nullopt); });
        StoreFixture fixture;
        std::unique_ptr<ShareStore> shares = fixture.make();
        shares->loadDemo();
        PaperWindow window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The window parents the page, so the page is deleted with it.
        auto *page = new LinesPage(*shares, &window);
        layout->addWidget(page);
        // The window is taller than the demo board, leaving ground below the last row.
        window.resize(884, 1400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!page->showsEmptyState());

        const QImage shot = window.grab().toImage();
        const QColor paper = Theme::paper.resolve(Appearance::dark);
        // Pixels near the bottom left and bottom middle must be the dark paper, resolved from the
        // appearance rather than from a widget.
        QCOMPARE(QColor(shot.pixel(40, shot.height() - 40)), paper);
        QCOMPARE(QColor(shot.pixel(shot.width() / 2, shot.height() - 10)), paper);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_LinesPage)
#include "tst_LinesPage.moc"
