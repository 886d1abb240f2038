/*
 * Builds a TrayIcon over a store made by StoreFixture, whose fake mount table, reachability probe
 * and stale check the tests answer by hand, then checks the icon drawn, the attention flag and the
 * context menu. Icons are compared by QIcon cache key against the drawings TrayIcons hands out, so
 * only the very same icon data matches. Each tray is built once the store holds its lines, and
 * later changes to the store are read back through that same tray.
 */
#include "FakeServices.h"

#include "TrayIcon.h"
#include "TrayIcons.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QSignalSpy>
#include <QTest>

// The tray icon follows the lines: the warning drive while any line needs attention.
class tst_TrayIcon : public QObject
{
    Q_OBJECT

    static bool showsWarningDrive(const TrayIcon &tray)
    {
        // Cache keys match only for the same icon data, so an identical picture drawn anew would
        // not count as the warning drive.
        return tray.icon()->icon().cacheKey() == TrayIcons::attention().cacheKey();
    }

private Q_SLOTS:
    // Test mode keeps QStandardPaths away from the user's real configuration and data folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void warningDriveWhileAServerIsDown()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec line = makeShare(QStringLiteral("Team"));
        store->upsert(line, std::nullopt);
        // Giving the line a volume in the fake mount table, then announcing the change, lets the
        // store see it connected before the tray exists.
        fixture.mountTable->volumes = {volumeFor(line, QStringLiteral("/media/team"))};
        fixture.mountTable->changed();
        TrayIcon tray(*store);
        QCOMPARE(store->status(line).kind, ShareStatus::Kind::connected);
        QVERIFY(!tray.showsAttention());
        QCOMPARE(tray.icon()->icon().cacheKey(), TrayIcons::connected().cacheKey());

        // The server stops answering: after the set number of misses it counts as down.
        const auto pass = [&](const QHash<QString, double> &answers) {
            // One round: every line is probed, each host in `answers` replies and any host missing
            // from it misses.
            store->probeAll();
            fixture.probe->answerAll(answers);
            // Every pending stale check is answered healthy, so only reachability moves the status
            // in these rounds.
            while (!fixture.staleCheck->calls.isEmpty())
                fixture.staleCheck->answer(VolumeHealth::healthy(1000, 500));
        };
        // One answered round, then two empty ones: the first miss leaves the drive as it was and
        // the second in a row turns the line serverDown.
        pass({{line.host, 2.0}});
        pass({});
        QVERIFY(!showsWarningDrive(tray)); // one miss is noise
        pass({});
        QCOMPARE(store->status(line).kind, ShareStatus::Kind::serverDown);
        QVERIFY(tray.showsAttention());
        QVERIFY(showsWarningDrive(tray));

        // It answers again: the connected drive returns.
        pass({{line.host, 2.0}});
        // A single answer after the outage is enough to go back to connected.
        QCOMPARE(store->status(line).kind, ShareStatus::Kind::connected);
        QVERIFY(!showsWarningDrive(tray));
    }

    void attentionStates_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("attention");
        // The demo data holds one line in each of these states.
        QTest::addRow("connected") << QStringLiteral("Projects") << false;
        QTest::addRow("server down") << QStringLiteral("Finance") << true;
        QTest::addRow("stale") << QStringLiteral("Cold Archive") << true;
        QTest::addRow("idle") << QStringLiteral("Client Drop") << false;
    }

    void attentionStates()
    {
        QFETCH(QString, line);
        QFETCH(bool, attention);
        StoreFixture fixture;
        auto store = fixture.make();
        store->loadDemo();
        // Only the line under test is kept.
        const ShareSpec kept = *store->share(line);
        // The other lines are gathered into a list of their own first, so the deletions below
        // cannot alter the list being walked.
        QList<ShareSpec> others;
        for (const ShareSpec &spec : store->shares())
            if (spec.id != kept.id)
                others.append(spec);
        for (const ShareSpec &spec : others)
            store->deleteShare(spec);
        // Built after the deletions, the tray sees only the kept line, so its state alone decides
        // the attention flag.
        TrayIcon tray(*store);
        QCOMPARE(tray.showsAttention(), attention);
        QCOMPARE(showsWarningDrive(tray), attention);
    }

    void contextMenuServesHostsWithoutClicks()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        TrayIcon tray(*store);
        QStringList texts;
        for (QAction *action : tray.menu()->actions())
            texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
        QCOMPARE(texts, (QStringList{QStringLiteral("Open Quillmere"), QStringLiteral("Connect All"), QStringLiteral("—"),
                                     QStringLiteral("Quit Quillmere")}));
        // Index 1 is Connect All in the layout checked just above.
        QAction *connectAll = tray.menu()->actions()[1];
        QVERIFY(!connectAll->isEnabled()); // nothing saved

        QSignalSpy open(&tray, &TrayIcon::openRequested);
        QSignalSpy quit(&tray, &TrayIcon::quitRequested);
        QSignalSpy clicked(&tray, &TrayIcon::clicked);
        tray.menu()->actions()[0]->trigger();
        tray.menu()->actions()[3]->trigger();
        // Only the plain Trigger counts as a click; the Context activation must add nothing, which
        // the count of 1 below checks.
        Q_EMIT tray.icon()->activated(QSystemTrayIcon::Trigger);
        Q_EMIT tray.icon()->activated(QSystemTrayIcon::Context); // the host shows the menu itself
        QCOMPARE(open.size(), 1);
        QCOMPARE(quit.size(), 1);
        QCOMPARE(clicked.size(), 1);

        const ShareSpec line = makeShare(QStringLiteral("Team"));
        store->upsert(line, std::nullopt);
        QVERIFY(connectAll->isEnabled());
        // With one line saved, Connect All starts it at once, leaving it connecting.
        connectAll->trigger();
        QCOMPARE(store->status(line).kind, ShareStatus::Kind::connecting);
    }

    void drawingsAreDistinctAtPanelSizes()
    {
        // Sizes common for panel icons.
        for (const int size : {16, 22, 24}) {
            const QImage connected = TrayIcons::connected().pixmap(size).toImage();
            const QImage warning = TrayIcons::attention().pixmap(size).toImage();
            QCOMPARE(connected.size(), QSize(size, size));
            QVERIFY(connected != warning);
            // Opaque enough to be seen on any panel.
            int opaque = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    opaque += qAlpha(warning.pixel(x, y)) > 200;
            // More than a fifth of the pixels must be nearly opaque: at 16 px that is more than 51
            // of 256.
            QVERIFY2(opaque > size * size / 5, qPrintable(QString::number(opaque)));
        }
    }
};

QTEST_MAIN(tst_TrayIcon)
#include "tst_TrayIcon.moc"
