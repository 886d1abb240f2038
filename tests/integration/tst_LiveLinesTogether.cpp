#include "LiveKit.h"
#include "Patience.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

// Lines that meet on one server or one share, on the real keyring, GVfs and Samba of
// live-run: a line that asks for its password beside one whose password is saved, a line
// on a port of a live server where nothing listens, and two lines on one share.

namespace {


const QString refused = QStringLiteral("The server refused the connection.");

// GVfs's mounts of the test server's second share.
QStringList secondShareMounts()
{
    const QString secondShare = QUrl(Live::env("QUILLMERE_TEST_SMB_SECOND_URL")).path().mid(1);
    return Live::gvfsMounts().filter(u'/' + secondShare);
}

// The password dialog the store shows, once it is on screen.
QDialog *passwordDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (dialog && dialog->isVisible() && dialog->findChild<QLineEdit *>())
            return dialog;
    }
    return nullptr;
}

// Types into the dialog and presses "Connect", as the user does.
bool answerPasswordDialog(const QString &typed)
{
    if (!QTest::qWaitFor([] { return passwordDialog() != nullptr; }, Live::shortMs))
        return false;
    QDialog *dialog = passwordDialog();
    QTest::keyClicks(dialog->findChild<QLineEdit *>(), typed);
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == u"Connect") {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

} // namespace

class TestLiveLinesTogether : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void anAskingLineTriesTheTypedPassword();
    void aTypedPasswordGetsPastAnOutOfDateKeyring();
    void aClosedPortOfALiveServerWaitsAsServerDown();
    void aSecondLineOnOneShareLeavesTheFirstTrue();

private:
    LiveDesktop m_desktop;
};

void TestLiveLinesTogether::initTestCase()
{
    if (!Live::haveServers())
        QSKIP("needs tests/integration/live-run with the test servers");
    QVERIFY2(m_desktop.start(), qPrintable(m_desktop.error()));
}

void TestLiveLinesTogether::cleanup()
{
    // A dialog left open by a failed step would hold the next test's prompt back.
    while (QDialog *dialog = passwordDialog())
        dialog->reject();
    Live::unmountEverything();
}

// One line on the server saved with its password, another share of the same server and
// account asking every time: a wrong password typed at the prompt never connects, the
// keyring's own does.
void TestLiveLinesTogether::anAskingLineTriesTheTypedPassword()
{
    LiveStore live;
    live->start();
    const ShareSpec saved = Live::line(Live::env("QUILLMERE_TEST_SMB_URL"), QStringLiteral("Saved media"), false);
    QVERIFY(live.saveWithPassword(saved, Live::password()));
    live->mount(saved);
    QTRY_COMPARE_WITH_TIMEOUT(live.status(saved), ShareStatus::Kind::connected, Live::mountMs);

    ShareSpec asking = Live::line(Live::env("QUILLMERE_TEST_SMB_SECOND_URL"), QStringLiteral("Asking archive"), false);
    asking.askEveryTime = true;
    live->upsert(asking, std::nullopt);

    live->mount(asking);
    QVERIFY(answerPasswordDialog(QStringLiteral("definitely-wrong")));
    // GVfs logged in with the keyring's password; that mount goes again.
    QTRY_COMPARE_WITH_TIMEOUT(live.status(asking), ShareStatus::Kind::failed, Live::mountMs);
    QCOMPARE(live->status(asking), ShareStatus::failed(ShareStore::otherKeyringPassword(asking)));
    QTRY_COMPARE_WITH_TIMEOUT(secondShareMounts(), QStringList(), Live::shortMs);
    QVERIFY(!live.volume(asking));
    QVERIFY(!live.first(ActivityEvent::Kind::mounted, asking.name, QString()));
    QCOMPARE(live.status(saved), ShareStatus::Kind::connected);

    live->mount(asking);
    QVERIFY(answerPasswordDialog(Live::password()));
    QTRY_COMPARE_WITH_TIMEOUT(live.status(asking), ShareStatus::Kind::connected, Live::mountMs);
    QTRY_VERIFY_WITH_TIMEOUT(live.volume(asking), Live::shortMs);
}

// The server's password changed after the keyring saved the old one for the server and
// account. A line asking every time connects with the new password typed, never with a
// wrong one; the keyring keeps what it held.
void TestLiveLinesTogether::aTypedPasswordGetsPastAnOutOfDateKeyring()
{
    LiveStore live;
    live->start();
    const ShareSpec saved = Live::line(Live::env("QUILLMERE_TEST_SMB_URL"), QStringLiteral("Saved media"), false);
    QVERIFY(live.saveWithPassword(saved, Live::password()));
    const QString changed = Live::password() + QStringLiteral("-changed");
    auto restore = qScopeGuard([] { Live::setSmbPassword(Live::password()); });
    QVERIFY(Live::setSmbPassword(changed));

    ShareSpec asking = Live::line(Live::env("QUILLMERE_TEST_SMB_SECOND_URL"), QStringLiteral("Asking archive"), false);
    asking.askEveryTime = true;
    live->upsert(asking, std::nullopt);

    live->mount(asking);
    QVERIFY(answerPasswordDialog(QStringLiteral("definitely-wrong")));
    QTRY_COMPARE_WITH_TIMEOUT(live.status(asking), ShareStatus::Kind::failed, Live::mountMs);
    QCOMPARE(live->status(asking), ShareStatus::failed(Live::refusedLogin));
    QVERIFY(!live.volume(asking));
    QCOMPARE(secondShareMounts(), QStringList());

    live->mount(asking);
    QVERIFY(answerPasswordDialog(changed));
    QTRY_COMPARE_WITH_TIMEOUT(live.status(asking), ShareStatus::Kind::connected, Live::mountMs);
    QTRY_VERIFY_WITH_TIMEOUT(live.volume(asking), Live::shortMs);
    QCOMPARE(live.entries(ActivityEvent::Kind::failed, asking.name).size(), 1);

    // A typed password is never saved: the keyring still holds the old one.
    const QList<KeyringItem> items = keyringItems(saved.host);
    QVERIFY(!items.isEmpty());
    for (const KeyringItem &item : items)
        QVERIFY2(item.secret == Live::password(), "the keyring's password changed");
}

// Nothing listens on the line's port while the server's own port answers. Once the
// probes count that port down, a failed connect waits for it as "Server down", never as a
// countdown stuck at zero.
void TestLiveLinesTogether::aClosedPortOfALiveServerWaitsAsServerDown()
{
    LiveStore live;
    live->start();
    const ShareSpec livePort = Live::line(Live::env("QUILLMERE_TEST_SMB_URL"), QStringLiteral("Live port"), false);
    QVERIFY(live.saveWithPassword(livePort, Live::password()));
    const ShareSpec spec =
        Live::line(Live::atClosedPort(Live::env("QUILLMERE_TEST_SMB_URL")), QStringLiteral("Closed port"), true);
    live->upsert(spec, std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(live->servers().value(spec.serverKey()).reachable, std::optional<bool>(false), Patience::ms);
    QCOMPARE(live->servers().value(livePort.serverKey()).reachable, std::optional<bool>(true));
    // The log names the server that stopped answering by its port: the host still answers.
    QCOMPARE(live.count(ActivityEvent::Kind::serverDown, std::nullopt,
                        spec.host + u':' + QString::number(spec.effectivePort()) + QStringLiteral(" stopped answering")),
             1);

    live->mount(spec);
    QTRY_COMPARE_WITH_TIMEOUT(live.count(ActivityEvent::Kind::failed, spec.name, refused), 1, Live::mountMs);
    QTRY_COMPARE_WITH_TIMEOUT(live.status(spec), ShareStatus::Kind::serverDown, Live::shortMs);
    QCOMPARE(live->status(spec).caption(), QStringLiteral("SERVER DOWN"));
    // Two more probe passes change nothing: no retry against the closed port.
    const int passes = live.probePasses();
    const int mounts = live.mountsStarted();
    QTRY_VERIFY_WITH_TIMEOUT(live.probePasses() >= passes + 2, Patience::ms);
    QCOMPARE(live.status(spec), ShareStatus::Kind::serverDown);
    QCOMPARE(live.mountsStarted(), mounts);
}

// Two lines on one share. Whatever the second does, the first shows what it is, and the
// saved connected lines bring back, after a new launch, the line that was connected.
void TestLiveLinesTogether::aSecondLineOnOneShareLeavesTheFirstTrue()
{
    LiveStore live;
    live->start();
    const QString address = Live::env("QUILLMERE_TEST_SMB_URL");
    const ShareSpec first = Live::line(address, QStringLiteral("alpha"), true);
    const ShareSpec second = Live::line(address, QStringLiteral("alpha again"), true);
    QVERIFY(live.saveWithPassword(first, Live::password()));
    live->upsert(second, std::nullopt);

    live->mount(first);
    QTRY_COMPARE_WITH_TIMEOUT(live.status(first), ShareStatus::Kind::connected, Live::mountMs);
    QTRY_VERIFY_WITH_TIMEOUT(live.volume(first), Live::shortMs);
    live->mount(second);
    const QString heldOut = QStringLiteral("The line “alpha” already holds this share.");
    QTRY_COMPARE_WITH_TIMEOUT(live->heldOutNote(second), std::optional<QString>(heldOut), Live::mountMs);
    QCOMPARE(live.status(second), ShareStatus::Kind::idle);
    for (const ActivityEvent &event : live.entries(ActivityEvent::Kind::failed, second.name))
        QFAIL(qPrintable(QStringLiteral("logged as a failure: ") + event.message));
    QCOMPARE(live->attentionCount(), 0);
    QVERIFY(!live.connectedSharesHas(second));

    live->unmount(first, false);
    QTRY_VERIFY_WITH_TIMEOUT(!live.volume(first), Live::mountMs);
    QTRY_COMPARE_WITH_TIMEOUT(live.status(second), ShareStatus::Kind::idle, Live::shortMs);
    QCOMPARE(live->heldOutNote(second), std::nullopt);
    QCOMPARE(live->runtime().value(second.id).lastError, std::nullopt);

    live->mount(second);
    QTRY_COMPARE_WITH_TIMEOUT(live.status(second), ShareStatus::Kind::connected, Live::mountMs);
    QTRY_VERIFY_WITH_TIMEOUT(live.volume(second), Live::shortMs);
    QVERIFY(!live.volume(first));
    QCOMPARE(live.status(first), ShareStatus::Kind::idle);
    QVERIFY(live.connectedSharesHas(second));
    QVERIFY(!live.connectedSharesHas(first));

    // A new launch, the share still mounted: it is the second line's, the first is not.
    live.relaunch();
    live->start();
    QTRY_VERIFY_WITH_TIMEOUT(live.volume(second), Live::shortMs);
    QTRY_COMPARE_WITH_TIMEOUT(live.status(second), ShareStatus::Kind::connected, Live::shortMs);
    QVERIFY(!live.volume(first));
    QCOMPARE(live.status(first), ShareStatus::Kind::idle);
    QCOMPARE(live->heldOutNote(first), std::optional<QString>(QStringLiteral("The line “alpha again” already holds this share.")));
}

QTEST_MAIN(TestLiveLinesTogether)
#include "tst_LiveLinesTogether.moc"
