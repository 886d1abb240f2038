#include "LiveKit.h"
#include "Patience.h"

#include <QTest>

// A user's eject while a real mount is under way, and a keyring that is locked, on a
// real SMB server on 127.0.0.1 with the session's real keyring. See live-run.

namespace {


const QString lockedSentence = PasswordLookup::of(PasswordLookup::Kind::locked).problem();

} // namespace

class TestLiveInterruptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void ejectDuringAMountLeavesNothingMounted();
    void aLockedKeyringHealsOnceUnlocked();

private:
    LiveDesktop m_desktop;
};

void TestLiveInterruptions::initTestCase()
{
    if (!Live::haveServers())
        QSKIP("needs tests/integration/live-run with the test servers");
    QVERIFY2(m_desktop.start(), qPrintable(m_desktop.error()));
}

void TestLiveInterruptions::cleanup()
{
    unlockKeyring();
    Live::unmountEverything();
}

// The eject comes while GVfs is mounting: whatever the platform makes of the mount it
// was told to give up, the line stays idle and nothing stays mounted.
void TestLiveInterruptions::ejectDuringAMountLeavesNothingMounted()
{
    LiveStore live;
    live->start();
    const ShareSpec spec = Live::line(Live::env("QUILLMERE_TEST_SMB_URL"), QStringLiteral("Ejected early"), true);
    QVERIFY(live.saveWithPassword(spec, Live::password()));

    bool ejected = false;
    live.onMountStarted([&] {
        QCOMPARE(live.mountsAnswered(), 0);
        live->unmount(spec, false);
        ejected = true;
    });
    live->mount(spec);
    QTRY_VERIFY_WITH_TIMEOUT(ejected, Live::shortMs);
    QCOMPARE(live.mountsStarted(), 1);
    QCOMPARE(live.status(spec), ShareStatus::Kind::idle);
    QVERIFY(!live.connectedSharesHas(spec));

    QTRY_COMPARE_WITH_TIMEOUT(live.mountsAnswered(), 1, Live::mountMs);
    QTRY_VERIFY_WITH_TIMEOUT(Live::gvfsMounts().isEmpty(), Live::shortMs);
    QTRY_VERIFY_WITH_TIMEOUT(!live.volume(spec), Live::shortMs);
    QCOMPARE(live.status(spec), ShareStatus::Kind::idle);
    QVERIFY(live->otherVolumes().isEmpty());
    QVERIFY(live.entries(ActivityEvent::Kind::mounted, spec.name).isEmpty());
    QVERIFY(live.entries(ActivityEvent::Kind::failed, spec.name).isEmpty());
    QVERIFY(!live.connectedSharesHas(spec));

    // A probe pass later it is still so: nothing retried it.
    const int passes = live.probePasses();
    QTRY_VERIFY_WITH_TIMEOUT(live.probePasses() > passes, Patience::ms);
    QCOMPARE(live.mountsStarted(), 1);
    QVERIFY(Live::gvfsMounts().isEmpty());
    QCOMPARE(live.status(spec), ShareStatus::Kind::idle);
}

// Locked right after login, say: the line says so and waits, never logs in without its
// password, and connects by itself once the keyring is unlocked.
void TestLiveInterruptions::aLockedKeyringHealsOnceUnlocked()
{
    LiveStore live;
    live->start();
    const ShareSpec spec = Live::line(Live::env("QUILLMERE_TEST_SMB_URL"), QStringLiteral("Behind the keyring"), true);
    QVERIFY(live.saveWithPassword(spec, Live::password()));
    QVERIFY(lockKeyring());

    live->mount(spec);
    QTRY_COMPARE_WITH_TIMEOUT(live.count(ActivityEvent::Kind::failed, spec.name, lockedSentence), 1, Live::mountMs);
    QCOMPARE(live.status(spec), ShareStatus::Kind::waiting);
    QCOMPARE(live->runtime().value(spec.id).lastError, std::optional<QString>(lockedSentence));
    QCOMPARE(live.mountsStarted(), 0);

    // A retry in the background asks the keyring again, without a prompt.
    QTRY_COMPARE_WITH_TIMEOUT(live.count(ActivityEvent::Kind::failed, spec.name, lockedSentence), 2, Patience::ms);
    QCOMPARE(live.mountsStarted(), 0);

    QVERIFY(unlockKeyring());
    QTRY_VERIFY_WITH_TIMEOUT(live.first(ActivityEvent::Kind::mounted, spec.name, QStringLiteral("Mounted at ")),
                             Live::mountMs);
    QTRY_COMPARE_WITH_TIMEOUT(live.status(spec), ShareStatus::Kind::connected, Live::shortMs);
    QVERIFY(live.volume(spec));
    QCOMPARE(live.mountsStarted(), 1);
}

QTEST_MAIN(TestLiveInterruptions)
#include "tst_LiveInterruptions.moc"
