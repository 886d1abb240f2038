/*
 * Runs FlowTest, the store's self-test of user flows, on a demo store of fakes. The tests check
 * its result lines, its exit code and the flow.txt report it writes. FlowTest takes the store, a
 * folder for the report and a callback that gets the exit code. flows() runs the checks, but the
 * code arrives only after a short pause on the fake clock, so every test advances the clock 0.08 s
 * before reading status. The three runs cover a full pass, a run cut short at the demo-routes
 * gate, and a report folder that cannot be made.
 */
#include "FakeServices.h"

#include "FlowTest.h"

#include <QDir>
#include <QFile>
#include <QTest>

// The self-test's harness on a store of fakes: the checks, the gates and the report.
class tst_FlowTest : public QObject
{
    Q_OBJECT

private:
    // Empty bytes when the file cannot be opened, so a missing report fails the startsWith and
    // endsWith checks instead of aborting the read.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void everyCheckPassesOnTheDemoData()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        store->loadDemo();
        // A folder two levels down that does not exist yet; reading flow.txt from it afterwards
        // shows that the run creates it.
        const QString folder = fixture.dir.filePath(QStringLiteral("reports/today"));
        std::optional<int> status;
        FlowTest test(*store, folder, [&](int code) { status = code; });

        test.flows();
        QVERIFY(!status); // waiting out the pause after the first save
        fixture.clock->advance(0.08);
        QCOMPARE(status, 0);
        QCOMPARE(test.lines().size(), 32);
        QCOMPARE(test.failed(), 0);
        QCOMPARE(test.lines().at(19), QStringLiteral("✓ Home ejects the lines not on it (3)"));
        QCOMPARE(test.lines().at(27), QStringLiteral("✓ Save to Quillmere adopts a file-manager mount"));

        const QByteArray report = read(folder + QStringLiteral("/flow.txt"));
        QVERIFY(report.startsWith("✓ address bar parses a pasted address with port, space and trailing slash\n✓ "));
        // The report is every line, then a blank line and the tally.
        QVERIFY(report.endsWith("✓ statuses map onto solid/dashed/broken/dotted\n\n32 passed, 0 failed\n"));
        // The checks leave no trace on the fakes or the disk: no keyring save, no mount, no data
        // folder and no settings file.
        QVERIFY(fixture.keychain->saves.isEmpty());
        QVERIFY(fixture.mounter->mounts.isEmpty());
        QVERIFY(!QDir(fixture.dataFolder()).exists());
        QVERIFY(!QFile::exists(fixture.settingsFile()));
    }

    void withoutTheDemoRoutesTheRunEndsAtTheGate()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        store->loadDemo();
        QList<Profile> routes = store->profiles();
        // Renaming the second demo route is enough to fail the gate check that looks for the demo
        // routes.
        routes[1].name = QStringLiteral("House");
        store->setProfiles(routes);
        std::optional<int> status;
        FlowTest test(*store, fixture.dir.path(), [&](int code) { status = code; });
        test.flows();
        fixture.clock->advance(0.08);

        QCOMPARE(status, 1);
        // The run stops at the gate: 18 passes, then the failed gate as the last line (19 in all),
        // and exit code 1.
        QCOMPARE(test.lines().size(), 19);
        QCOMPARE(test.lines().last(), QStringLiteral("✗ demo routes present"));
        QVERIFY(test.report().endsWith(QStringLiteral("✗ demo routes present\n\n18 passed, 1 failed\n")));
    }

    void anUnwritableFolderStillEndsTheRun()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        store->loadDemo();
        // A plain file named "blocked" means blocked/inside can never be made as a folder.
        const QString blocked = fixture.dir.filePath(QStringLiteral("blocked"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        std::optional<int> status;
        FlowTest test(*store, blocked + QStringLiteral("/inside"), [&](int code) { status = code; });
        // A step added before flows() is kept: 32 + 1 = 33 lines. The run still ends with code 0
        // although no report could be written.
        test.step(true, QStringLiteral("appended"));
        test.flows();
        fixture.clock->advance(0.08);
        QCOMPARE(status, 0);
        QCOMPARE(test.lines().size(), 33);
        QVERIFY(!QFile::exists(blocked + QStringLiteral("/inside/flow.txt")));
    }
};

QTEST_GUILESS_MAIN(tst_FlowTest)
#include "tst_FlowTest.moc"
