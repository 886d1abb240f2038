#include "LiveKit.h"

#include <BoardLine.h>
#include <ElsewhereRow.h>
#include <KeyedList.h>
#include <LinesPage.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

// "Save to Quillmere" on a share that another program mounted through a port of its own:
// the Lines page on the desktop's real services, the SMB test server on its own port.

namespace {


} // namespace

class TestLiveSaveElsewhere : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void savedLineClaimsTheMount();
};

void TestLiveSaveElsewhere::initTestCase()
{
    if (!Live::haveServers())
        QSKIP("needs tests/integration/live-run with the SMB server");
}

void TestLiveSaveElsewhere::cleanup()
{
    Live::unmountEverything();
}

void TestLiveSaveElsewhere::savedLineClaimsTheMount()
{
    LiveStore live;
    live->start();
    auto pageOnScreen = std::make_unique<LinesPage>(live.store());
    LinesPage &page = *pageOnScreen;
    page.resize(884, 660);
    page.show();

    // As the file manager would: gio asks for the user, the domain (default) and the password.
    const QString address = Live::env("QUILLMERE_TEST_SMB_URL");
    const QString port = Live::env("QUILLMERE_TEST_SMB_PORT");
    QVERIFY2(port != QLatin1String("445"), "the test server must listen on a port of its own");
    const QByteArray answers = Live::user().toUtf8() + "\n\n" + Live::password().toUtf8() + '\n';
    QCOMPARE(Live::run(QStringLiteral("gio"), {QStringLiteral("mount"), address}, answers), std::optional<int>(0));

    QTRY_COMPARE_WITH_TIMEOUT(page.elsewhere()->keys().size(), 1, Live::shortMs);
    const QString mountPoint = page.elsewhere()->keys().first();
    QPointer<ElsewhereRow> row = static_cast<ElsewhereRow *>(page.elsewhere()->row(mountPoint));
    const MountedVolume volume = row->volume();
    // Named as GVfs names the mount, not after its FUSE folder.
    QCOMPARE(volume.displayName(), Live::env("QUILLMERE_TEST_SHARE") + QStringLiteral(" on 127.0.0.1"));
    QCOMPARE(volume.port, std::optional<int>(port.toInt()));

    QTest::mouseClick(row->saveButton(), Qt::LeftButton);
    QCOMPARE(live->shares().size(), 1);
    const ShareSpec spec = live->shares().first();
    QCOMPARE(spec.port, std::optional<int>(port.toInt()));
    QCOMPARE(spec.host, QStringLiteral("127.0.0.1"));
    QVERIFY(live.volume(spec));
    QCOMPARE(live.volume(spec)->mountPoint, mountPoint);
    QCOMPARE(live.status(spec), ShareStatus::Kind::connected);
    QVERIFY(page.line(spec.name));
    QTRY_VERIFY_WITH_TIMEOUT(page.elsewhere()->isEmpty(), Live::shortMs);

    // Pressing again, on the row while it leaves or as it was, adds nothing.
    if (row)
        QTest::mouseClick(row->saveButton(), Qt::LeftButton);
    live->save(volume);
    QCOMPARE(live->shares().size(), 1);

    // The line is its server's through that port: probes answer, nothing drops.
    const int passes = live.probePasses();
    QTRY_VERIFY_WITH_TIMEOUT(live.probePasses() >= passes + 2, Live::shortMs);
    QCOMPARE(live.status(spec), ShareStatus::Kind::connected);
    QVERIFY(live.entries(ActivityEvent::Kind::failed, spec.name).isEmpty());
    QVERIFY(live.entries(ActivityEvent::Kind::serverDown, std::nullopt).isEmpty());

    // Saved while it held the mount, the line counts as connected: a new launch with the
    // mount gone brings it back, with the account and password the user has given it since
    // (gio asked for them; the mount's address names neither).
    QVERIFY(live.connectedSharesHas(spec));
    ShareSpec withLogin = spec;
    withLogin.user = Live::user();
    QVERIFY(live.saveWithPassword(withLogin, Live::password()));
    pageOnScreen.reset();
    Live::unmountEverything();
    live.relaunch();
    live->start();
    QTRY_COMPARE_WITH_TIMEOUT(live.status(spec), ShareStatus::Kind::connected, Live::mountMs);
    QTRY_VERIFY_WITH_TIMEOUT(live.volume(spec), Live::shortMs);
}

QTEST_MAIN(TestLiveSaveElsewhere)
#include "tst_LiveSaveElsewhere.moc"
