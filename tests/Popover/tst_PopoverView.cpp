/*
 * Drives the popover view and its static helpers through a QTest suite, each test building its own
 * store from the fake services and a PopoverView over it. User actions leave the view through a
 * PopoverActions set whose callbacks only record into this object's members, so a test clicks or
 * triggers something and then checks those records. Data-driven tests check the pure helpers
 * (summary text, row figure, placement, list height) row by row. Because QTest reuses one object
 * for every slot, init() clears the records before each test.
 */
#include "FakeServices.h"
#include "Patience.h"

#include "BusySpinner.h"
#include "ControlSwap.h"
#include "LineActionButton.h"
#include "MotionValue.h"
#include "PlainText.h"
#include "PopoverButton.h"
#include "PopoverLine.h"
#include "PopoverPlacement.h"
#include "PopoverView.h"
#include "RouteSwitch.h"
#include "SignalLine.h"
#include "ThemeText.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QVariantAnimation>

// QTest columns and QFETCH can only carry types known to the meta-type system, so each non-builtin
// column type used below is declared here.
Q_DECLARE_METATYPE(std::optional<ReachabilityTracker>)
Q_DECLARE_METATYPE(ShareStatus)
Q_DECLARE_METATYPE(std::optional<int>)

// The popover as a user meets it: its summary, its rows and their figures, the route
// switch, "Also mounted", the footer and the menus.
class tst_PopoverView : public QObject
{
    Q_OBJECT

    struct Call
    {
        // One recorded showManager call; an empty page means the manager window was asked for
        // without choosing a page, as the window button does.
        std::optional<ManagerPage> page;
        bool addShare = false;
        std::optional<ShareSpec> edit;
    };

    // Filled by the callbacks from recorder(), in the order the view calls them, so tests can
    // index calls by position.
    QList<Call> m_calls;
    int m_updateChecks = 0;
    int m_quits = 0;

    // The lambdas capture this, so each view built with these actions must not outlive the test
    // object; every view here is a local of one test.
    PopoverActions recorder()
    {
        PopoverActions actions;
        actions.showManager = [this](std::optional<ManagerPage> page, bool addShare,
                                     const std::optional<ShareSpec> &edit) { m_calls.append({page, addShare, edit}); };
        actions.checkForUpdates = [this] { ++m_updateChecks; };
        actions.quit = [this] { ++m_quits; };
        return actions;
    }

    // A separator is written as "—" so a whole menu layout, separators included, compares as one
    // string list.
    static QStringList actionTexts(QMenu *menu)
    {
        QStringList texts;
        for (QAction *action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
        return texts;
    }

private Q_SLOTS:
    // Qt's test mode points standard paths at test locations, so stores started here do not read
    // or write the user's real data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs before each test function, because the recorded calls would otherwise carry over from
    // the test before.
    void init()
    {
        m_calls.clear();
        m_updateChecks = 0;
        m_quits = 0;
    }

    // Shares, connected lines and lines needing attention, as counts. The "down" part appears only
    // when attention is above zero: 4 shares, 1 connected and 0 attention give just "1/4 live".
    // Zero shares give "no lines" instead of "0/0 live".
    void summary_data()
    {
        QTest::addColumn<int>("shares");
        QTest::addColumn<int>("connected");
        QTest::addColumn<int>("attention");
        QTest::addColumn<QString>("text");
        QTest::addRow("nothing saved") << 0 << 0 << 0 << QStringLiteral("no lines");
        QTest::addRow("one down") << 3 << 2 << 1 << QStringLiteral("2/3 live · 1 down");
        QTest::addRow("idle lines count in neither") << 4 << 1 << 0 << QStringLiteral("1/4 live");
        QTest::addRow("all down") << 2 << 0 << 2 << QStringLiteral("0/2 live · 2 down");
    }

    void summary()
    {
        QFETCH(int, shares);
        QFETCH(int, connected);
        QFETCH(int, attention);
        QFETCH(QString, text);
        QCOMPARE(PopoverView::summary(shares, connected, attention), text);
    }

    // A fixed UTC now keeps every probe age and retry countdown the same on each run.
    void figure_data()
    {
        const QDateTime now(QDate(2026, 3, 2), QTime(9, 5), Qt::UTC);
        ReachabilityTracker answering(2, 40);
        answering.record(12.4, now.addSecs(-15));
        ReachabilityTracker fast(2, 40);
        fast.record(3.46, now.addSecs(-15));
        ReachabilityTracker silent(2, 40);
        silent.record(12.0, now.addSecs(-30));
        // The newest probe got no answer, so this tracker stands for a server that has gone quiet
        // even though it answered earlier.
        silent.record(std::nullopt, now.addSecs(-15));
        using Tracker = std::optional<ReachabilityTracker>;

        QTest::addColumn<ShareStatus>("status");
        QTest::addColumn<Tracker>("tracker");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("figure");
        const auto of = [](ShareStatus::Kind kind) { return ShareStatus::of(kind); };
        using K = ShareStatus::Kind;
        // The expected figures show the rounding: 3.46 ms is shown with one decimal as 3.5, while
        // 12.4 ms is shown as 12.
        QTest::addRow("connected, fast") << of(K::connected) << Tracker(fast) << now << QStringLiteral("3.5 ms");
        QTest::addRow("connected, slow") << of(K::connected) << Tracker(answering) << now << QStringLiteral("12 ms");
        QTest::addRow("connected, no tracker") << of(K::connected) << Tracker() << now << QStringLiteral("—");
        // A connected line whose last probe was lost shows the dash, not the older 12 ms reading.
        QTest::addRow("connected, last probe lost") << of(K::connected) << Tracker(silent) << now << QStringLiteral("—");
        QTest::addRow("idle, server answers") << of(K::idle) << Tracker(answering) << now << QStringLiteral("12 ms");
        // An idle line shows a time only while its server still answers; with no tracker, or with
        // the last probe lost, it shows "off".
        QTest::addRow("idle, never probed") << of(K::idle) << Tracker() << now << QStringLiteral("off");
        QTest::addRow("idle, server silent") << of(K::idle) << Tracker(silent) << now << QStringLiteral("off");
        QTest::addRow("waiting") << ShareStatus::waiting(now.addSecs(42)) << Tracker() << now
                                 << QStringLiteral("retry in 42s");
        QTest::addRow("waiting, no date") << ShareStatus::waiting(std::nullopt) << Tracker() << now
                                          << QStringLiteral("retry soon");
        // A retry date 3 s in the past reads "retry in 0s", so the countdown never goes negative.
        QTest::addRow("waiting, overdue") << ShareStatus::waiting(now.addSecs(-3)) << Tracker() << now
                                          << QStringLiteral("retry in 0s");
        // Failed, connecting, server down and stale lines show their state even when a tracker has
        // a fresh time to offer.
        QTest::addRow("failed") << ShareStatus::failed(QStringLiteral("Denied.")) << Tracker(answering) << now
                                << QStringLiteral("failed");
        QTest::addRow("connecting") << of(K::connecting) << Tracker(answering) << now << QStringLiteral("connecting");
        QTest::addRow("server down") << of(K::serverDown) << Tracker() << now << QStringLiteral("server down");
        QTest::addRow("stale") << of(K::stale) << Tracker(answering) << now << QStringLiteral("not responding");
    }

    void figure()
    {
        using Tracker = std::optional<ReachabilityTracker>;
        QFETCH(ShareStatus, status);
        QFETCH(Tracker, tracker);
        QFETCH(QDateTime, now);
        QFETCH(QString, figure);
        QCOMPARE(PopoverLine::figure(status, tracker, now), figure);
    }

    void demoLinesShowTheirState()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        // The demo store is expected to hold six lines, three of them connected and two needing
        // attention, which is what the summary below reads.
        store->loadDemo();
        PopoverView view(*store, recorder());
        view.show();

        QCOMPARE(view.summaryText(), QStringLiteral("3/6 live · 2 down"));
        QVERIFY(!view.showsEmptyState());
        QVERIFY(view.routeSwitch()->isVisibleTo(&view));
        const QList<PopoverLine *> rows = view.lines();
        QCOMPARE(rows.size(), store->shares().size());
        // Rows follow the store's order of lines, and the separator sits between rows only.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i]->spec().id, store->shares()[i].id);
            QCOMPARE(rows[i]->hasSeparator(), i + 1 < rows.size()); // the last row has none
        }

        const auto row = [&](const QString &name) { return view.line(store->share(name)->id); };
        QCOMPARE(row(QStringLiteral("Projects"))->figureText(), QStringLiteral("3.5 ms"));
        QCOMPARE(row(QStringLiteral("Projects"))->action(), PopoverLine::Action::eject);
        QCOMPARE(row(QStringLiteral("Projects"))->actionButton()->help(), QStringLiteral("Eject Projects"));
        QCOMPARE(row(QStringLiteral("Finance"))->figureText(), QStringLiteral("server down"));
        QCOMPARE(row(QStringLiteral("Finance"))->action(), PopoverLine::Action::connect);
        QCOMPARE(row(QStringLiteral("Finance"))->actionButton()->help(), QStringLiteral("Connect Finance"));
        QCOMPARE(row(QStringLiteral("Finance"))->signalLine()->params().continuity, LineContinuity::broken);
        // A broken line carries a stamp that starts with the down marker; the dotted line of
        // Client Drop carries none.
        QVERIFY(row(QStringLiteral("Finance"))->signalLine()->params().stamp.value_or(QString()).startsWith(u"▼ "));
        QCOMPARE(row(QStringLiteral("Cold Archive"))->figureText(), QStringLiteral("not responding"));
        QCOMPARE(row(QStringLiteral("Cold Archive"))->actionButton()->help(), QStringLiteral("Force eject Cold Archive"));
        QCOMPARE(row(QStringLiteral("Client Drop"))->figureText(), QStringLiteral("101 ms"));
        QCOMPARE(row(QStringLiteral("Client Drop"))->signalLine()->params().continuity, LineContinuity::dotted);
        QVERIFY(!row(QStringLiteral("Client Drop"))->signalLine()->params().stamp);

        // Public is mounted but owned by no line, so it is listed under "Also mounted" with its
        // own save and open buttons.
        QVERIFY(view.saveButton(QStringLiteral("/media/Public")));
        QCOMPARE(view.openButton(QStringLiteral("/media/Public"))->toolTip(),
                 PlainText::tooltip(QStringLiteral("Open in the file manager")));
    }

    void nothingSaved()
    {
        StoreFixture fixture;
        // A volume mounted outside the app while no line is saved tests the empty state with
        // something still listed under "Also mounted".
        fixture.mountTable->volumes = {MountedVolume::make(QStringLiteral("/media/Public"), QStringLiteral("smbfs"),
                                                           QStringLiteral("//den-pc.local/Public"))};
        auto store = fixture.started();
        QCOMPARE(store->otherVolumes().size(), 1);
        PopoverView view(*store, recorder());
        view.show();

        QCOMPARE(view.summaryText(), QStringLiteral("no lines"));
        QVERIFY(view.showsEmptyState());
        QVERIFY(!view.routeSwitch()->isVisibleTo(&view)); // no routes: no switch and no room for it
        QVERIFY(!view.footerButton(QStringLiteral("Connect All"))->isEnabled());
        // The button exists but stays hidden, because the list that holds "Also mounted" gives way
        // to the empty state.
        QVERIFY(!view.saveButton(QStringLiteral("/media/Public"))->isVisibleTo(&view)); // lives in the list

        // The empty state's add button opens the manager on the shares page, asking it to add a
        // line.
        QTest::mouseClick(view.addLineButton(), Qt::LeftButton);
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls[0].page, ManagerPage::shares);
        QVERIFY(m_calls[0].addShare);
    }

    void routeSwitchActivatesAnotherRouteOnce()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        store->loadDemo();
        PopoverView view(*store, recorder());
        view.show();
        // Waiting for the window to be exposed gives the route switch real geometry, which the
        // highlight rectangle and the chip positions below depend on.
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const Profile active = *std::find_if(store->profiles().cbegin(), store->profiles().cend(),
                                             [&](const Profile &p) { return p.id == store->activeProfileID(); });
        const Profile other = *std::find_if(store->profiles().cbegin(), store->profiles().cend(),
                                            [&](const Profile &p) { return p.id != active.id; });
        RouteSwitch *routes = view.routeSwitch();
        QCOMPARE(routes->chip(active.id)->toolTip(), PlainText::tooltip(active.name + QStringLiteral(" is the active route")));
        QCOMPARE(routes->chip(other.id)->toolTip(), PlainText::tooltip(QStringLiteral("Switch to the %1 route").arg(other.name)));
        const QRectF before = routes->highlightRect();
        QVERIFY(!before.isEmpty());

        const qsizetype events = store->events().size();
        // The active chip adds no event, so the event count is a cheap check that no switch
        // happened.
        QTest::mouseClick(routes->chip(active.id), Qt::LeftButton);
        QCOMPARE(store->events().size(), events); // the active chip does nothing

        QTest::mouseClick(routes->chip(other.id), Qt::LeftButton);
        QCOMPARE(store->activeProfileID(), other.id);
        QCOMPARE(store->toast()->text, QStringLiteral("Route: ") + other.name);
        // The newest event comes first in the store's list.
        QCOMPARE(store->events().first().message, QStringLiteral("Switched to the %1 route").arg(other.name));
        // The highlight slides to the new chip by animation, so the test polls until it arrives or
        // the shared patience runs out.
        QTRY_COMPARE_WITH_TIMEOUT(routes->highlightRect().x(), double(routes->chip(other.id)->geometry().x()),
                                  Patience::ms);

        // The cast reaches the button's click through its QAbstractButton base.
        QTest::mouseClick(static_cast<QAbstractButton *>(routes->editButton()), Qt::LeftButton);
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls[0].page, ManagerPage::profiles);
    }

    void saveAdoptsAVolumeMountedElsewhere()
    {
        StoreFixture fixture;
        // An afp volume with a guest user in its address; the saved line below takes its protocol,
        // host and share path from it.
        const MountedVolume volume = MountedVolume::make(QStringLiteral("/media/Public"), QStringLiteral("afpfs"),
                                                         QStringLiteral("//guest@den-pc.local/Public"));
        fixture.mountTable->volumes = {volume};
        auto store = fixture.started();
        PopoverView view(*store, recorder());
        view.show();

        QTest::mouseClick(view.openButton(volume.mountPoint), Qt::LeftButton);
        QCOMPARE(fixture.desktop->opened, QStringList{volume.mountPoint});

        // Saving adopts the volume: the new line keeps itself connected, does not ask for
        // credentials every time, and has no port of its own.
        QTest::mouseClick(view.saveButton(volume.mountPoint), Qt::LeftButton);
        QCOMPARE(store->shares().size(), 1);
        const ShareSpec saved = store->shares().first();
        QCOMPARE(saved.name, QStringLiteral("Public"));
        QCOMPARE(saved.proto, volume.proto.value());
        QCOMPARE(saved.host, volume.host);
        QCOMPARE(saved.path, QStringLiteral("Public"));
        QVERIFY(saved.keepConnected);
        QVERIFY(!saved.askEveryTime);
        QVERIFY(!saved.port);
        QCOMPARE(store->toast()->text, QStringLiteral("Added “Public”"));
        // The rescan gives the volume to the new line, so it leaves "Also mounted".
        QVERIFY(store->otherVolumes().isEmpty());
        QVERIFY(!view.saveButton(volume.mountPoint));
        QCOMPARE(view.lines().size(), 1);
        QCOMPARE(view.lines().first()->action(), PopoverLine::Action::eject);
    }

    void footerAndMenusCallTheirActions()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec line = makeShare(QStringLiteral("Team"));
        store->upsert(line, std::nullopt);
        PopoverView view(*store, recorder());
        view.show();

        // Add, Signal log and the window button give three calls in this order: shares with a new
        // line, then activity, then no page at all.
        QTest::mouseClick(view.footerButton(QStringLiteral("Add")), Qt::LeftButton);
        QTest::mouseClick(view.footerButton(QStringLiteral("Signal log")), Qt::LeftButton);
        QTest::mouseClick(view.windowButton(), Qt::LeftButton);
        QCOMPARE(m_calls.size(), 3);
        QCOMPARE(m_calls[0].page, ManagerPage::shares);
        QVERIFY(m_calls[0].addShare);
        QCOMPARE(m_calls[1].page, ManagerPage::activity);
        QVERIFY(!m_calls[2].page);
        QCOMPARE(view.footerButton(QStringLiteral("Add"))->toolTip(),
                 PlainText::tooltip(QStringLiteral("Add a line (Ctrl+N in the Quillmere window)")));

        QCOMPARE(actionTexts(view.moreMenu()), (QStringList{QStringLiteral("Settings…"), QStringLiteral("Check for Updates…"),
                                                            QStringLiteral("—"), QStringLiteral("Quit Quillmere")}));
        // Index 2 is the separator, so Quit is triggered at index 3.
        view.moreMenu()->actions()[0]->trigger();
        QCOMPARE(m_calls.last().page, ManagerPage::settings);
        view.moreMenu()->actions()[1]->trigger();
        QCOMPARE(m_updateChecks, 1);
        view.moreMenu()->actions()[3]->trigger();
        QCOMPARE(m_quits, 1);

        // Connect All starts a mount that the fake mounter does not finish, so the row stays busy.
        QTest::mouseClick(view.footerButton(QStringLiteral("Connect All")), Qt::LeftButton);
        QCOMPARE(view.line(line.id)->action(), PopoverLine::Action::busy);
        // The spinner fades in and is left plain.
        auto *spinner = view.line(line.id)->findChild<BusySpinner *>();
        QVERIFY(spinner->isVisibleTo(&view));
        QVERIFY(spinner->graphicsEffect());
        // Jumping the fade to its end completes it; the spinner then loses its graphics effect and
        // is painted plain.
        QVariantAnimation *fade = view.line(line.id)->actionColumn()->presence(spinner)->animation();
        fade->setCurrentTime(fade->duration());
        QVERIFY(!spinner->graphicsEffect());
    }

    void lineMenuFollowsTheMount()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec line = makeShare(QStringLiteral("Team"));
        store->upsert(line, std::nullopt);
        PopoverView view(*store, recorder());
        view.show();
        PopoverLine *row = view.line(line.id);

        // The menu returned here is owned by the unique_ptr, and reset() below deletes it before
        // the next one is built.
        std::unique_ptr<QMenu> menu(row->lineMenu(nullptr));
        QCOMPARE(actionTexts(menu.get()), (QStringList{QStringLiteral("Connect"), QStringLiteral("—"),
                                                       QStringLiteral("Keep Connected"), QStringLiteral("Copy Address"),
                                                       QStringLiteral("Edit…")}));
        // Keep Connected starts checked for a line made by makeShare, and triggering it writes the
        // cleared flag straight into the store.
        QVERIFY(menu->actions()[2]->isChecked());
        menu->actions()[2]->trigger();
        QVERIFY(!store->shares().first().keepConnected);
        // Edit… passes the line's own spec along with the shares page.
        menu->actions()[4]->trigger();
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls[0].edit->id, line.id);
        QCOMPARE(m_calls[0].page, ManagerPage::shares);

        // After the mount table reports the line's volume, both the row's action and a newly built
        // menu turn to the mounted set of entries.
        fixture.mountTable->volumes = {volumeFor(line, QStringLiteral("/media/team"))};
        fixture.mountTable->changed();
        QCOMPARE(row->action(), PopoverLine::Action::eject);
        menu.reset(row->lineMenu(nullptr));
        QCOMPARE(actionTexts(menu.get()).mid(0, 3), (QStringList{QStringLiteral("Open in the File Manager"),
                                                                 QStringLiteral("Eject"), QStringLiteral("Force Eject")}));
        menu->actions()[0]->trigger();
        QCOMPARE(fixture.desktop->opened, QStringList{QStringLiteral("/media/team")});
    }

    // A share's name, host and a volume's names come from outside: shown as written,
    // never as markup or a shortcut key.
    void outsideTextStaysPlain()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        // Markup in both the name and the host checks that none of it is taken as formatting.
        const QString name = QStringLiteral("<b>Bold</b> & <i>co</i>");
        const ShareSpec line = makeShare(name, QStringLiteral("<img src=x>.local"));
        store->upsert(line, std::nullopt);
        PopoverView view(*store, recorder());
        view.show();

        LineActionButton *connect = view.line(line.id)->actionButton();
        QTextDocument shown;
        // Reading the tooltip back as HTML must give the raw name, so the view has to escape it
        // before adding it to the tooltip.
        shown.setHtml(connect->toolTip());
        QCOMPARE(shown.toPlainText(), QStringLiteral("Connect ") + name);
        QVERIFY(view.line(line.id)->findChild<ThemeText *>()); // painted as plain text
        const QList<ThemeText *> texts = view.line(line.id)->findChildren<ThemeText *>();
        QVERIFY(std::any_of(texts.cbegin(), texts.cend(), [&](ThemeText *t) { return t->text() == name; }));
        QVERIFY(std::any_of(texts.cbegin(), texts.cend(),
                            [&](ThemeText *t) { return t->text() == QStringLiteral("<img src=x>.local"); }));
    }

    // Two lines on one share: the one that rests says under its line which line holds the
    // share, the holder's name as written, until that line lets the share go.
    void aLineHeldOutSaysWhy()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec holder = makeShare(QStringLiteral("<b>alpha</b>"));
        // anotherLineOn gives a second line on the holder's share, so only one of the two can own
        // the mount.
        const ShareSpec rests = anotherLineOn(holder, QStringLiteral("beta"));
        store->upsert(holder, std::nullopt);
        store->upsert(rests, std::nullopt);
        PopoverView view(*store, recorder());
        view.show();
        QVERIFY(view.line(rests.id)->noteLabel()->isHidden());

        store->mountAll();
        fixture.mountTable->volumes = {volumeFor(holder, QStringLiteral("/media/team"))};
        // Finishing the mount while the table holds the holder's volume leaves the second line
        // resting, with a note naming the holder.
        fixture.mounter->completeMount(MountOutcome::mounted(QStringLiteral("/media/team")));
        const QString why = QStringLiteral("The line “<b>alpha</b>” already holds this share.");
        ThemeText *note = view.line(rests.id)->noteLabel();
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), why);
        QTextDocument help;
        // The tooltip is HTML too, so it must escape the holder's name in the same way.
        help.setHtml(note->toolTip());
        QCOMPARE(help.toPlainText(), why);
        QVERIFY(view.line(holder.id)->noteLabel()->isHidden());

        // Once the holder unmounts and the volume leaves the table, the note on the resting line
        // hides again.
        store->unmount(holder, false);
        fixture.mountTable->volumes = {};
        fixture.mounter->completeUnmount();
        QVERIFY(note->isHidden());
    }

    void hiddenPopoverCatchesUpWhenShown()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        PopoverView view(*store, recorder());
        // The view exists before the line is added, but while it is hidden it rebuilds nothing.
        store->upsert(makeShare(QStringLiteral("Team")), std::nullopt);
        QCOMPARE(view.lines().size(), 0); // hidden: nothing rebuilt
        view.show();
        QCOMPARE(view.lines().size(), 1);
        QCOMPARE(view.summaryText(), QStringLiteral("0/1 live"));
    }

    // Expected placements read as follows: a top-panel anchor at x 1000 and width 24 centres a
    // 380-wide popover on x 1012, giving left 822 and top 28, 4 below the anchor. A bottom anchor
    // at y 1056 puts the top at 1056 − 4 − 500 = 552. An anchor at x 1900 would reach 2100, so the
    // popover is pushed back to 1920 − 380 = 1540, and one centred near 0 is held at left 0.
    void placement_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1920, 1080);
        QTest::addRow("top panel: below, centred") << QRect(1000, 0, 24, 24) << QRect(1012 - 190, 28, 380, 500);
        QTest::addRow("bottom panel: above") << QRect(1000, 1056, 24, 24) << QRect(1012 - 190, 1056 - 4 - 500, 380, 500);
        QTest::addRow("right edge: kept on screen") << QRect(1900, 0, 20, 24) << QRect(1920 - 380, 28, 380, 500);
        QTest::addRow("left edge: kept on screen") << QRect(0, 1056, 20, 24) << QRect(0, 552, 380, 500);
        // A 1×1 anchor at the pointer gives left 500 − 190 = 310 and top 301 + 4 = 305.
        QTest::addRow("pointer, no geometry") << QRect(500, 300, 1, 1) << QRect(310, 305, 380, 500);
        Q_UNUSED(screen);
    }

    void placement()
    {
        QFETCH(QRect, anchor);
        QFETCH(QRect, expected);
        QCOMPARE(PopoverPlacement::place(anchor, QSize(380, 500), QRect(0, 0, 1920, 1080)), expected);
    }

    // The list gets more room on taller screens but never more than 620, and with no screen known
    // it takes that 620.
    void listHeight_data()
    {
        QTest::addColumn<std::optional<int>>("available");
        QTest::addColumn<int>("height");
        QTest::addRow("small screen") << std::optional<int>(500) << 300;
        QTest::addRow("middle") << std::optional<int>(800) << 560;
        QTest::addRow("large screen") << std::optional<int>(1200) << 620;
        QTest::addRow("no screen") << std::optional<int>() << 620;
    }

    void listHeight()
    {
        QFETCH(std::optional<int>, available);
        QFETCH(int, height);
        QCOMPARE(PopoverPlacement::maximumListHeight(available), height);
    }
};

// Builds a main that runs every private slot above; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(tst_PopoverView)
#include "tst_PopoverView.moc"
