/*
 * Exercises ShareStore's user actions on a store of fakes: switching and editing routes, adding,
 * replacing and deleting lines, the keep-connected switch, opening and copying, adopting volumes
 * mounted elsewhere, toasts, log retention, and the motion each change is published with. Most
 * tests start a store through the fixture, act on it, then read back the store's lists, the calls
 * the fakes recorded and the JSON files on disk. The data-driven tests carry an action and its
 * check as std::function columns. Relay lets a signal picked by name at run time call a lambda, so
 * one test can watch whichever signal a row names.
 */
#include "FakeServices.h"

#include "JsonFields.h"
#include "Motion.h"

#include <QFile>
#include <QTest>

using Operation = std::function<void(ShareStore &, const ShareSpec &)>;
// Registered so that a std::function can be carried in a QTest data column; Outcome below
// likewise.
Q_DECLARE_METATYPE(Operation)
// Reads back what an operation did to the target line of `before`.
using Outcome = std::function<void(const ShareStore &, const QList<ShareSpec> &before)>;
Q_DECLARE_METATYPE(Outcome)

namespace {

// A name made at run time: a use of freed text then reads back garbage (or trips the
// sanitizers), where a literal's bytes would have stayed intact.
QString runTimeName(const QString &stem)
{
    // The stem, a dash and the first 8 hex digits of a fresh UUID: "Line" becomes "Line-" plus
    // eight characters that differ on every call.
    return stem + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

} // namespace

// Runs a function when a signal chosen by name fires.
class Relay : public QObject
{
    Q_OBJECT

public:
    // Called unguarded by fire(), so it must be set before the connected signal can fire.
    std::function<void()> action;

public Q_SLOTS:
    // A real slot, so connect() can find it by its signature "fire()" through the meta-object.
    void fire() { action(); }
};

// Routes, line actions, toasts, and the motion each visible change is published with.
class tst_ShareStoreActions : public QObject
{
    Q_OBJECT

private:
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Motion stays unreduced unless a row asks for it; the motion test sets the variable
        // around one operation and puts it back to 0.
        qputenv("QUILLMERE_REDUCE_MOTION", "0");
    }

    void activateSavesTheRouteFirstThenEjectsThenConnects()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec on = makeShare(QStringLiteral("On"), QStringLiteral("a.local"));
        const ShareSpec off = makeShare(QStringLiteral("Off"), QStringLiteral("b.local"));
        store->upsert(on, std::nullopt);
        store->upsert(off, std::nullopt);
        // Off's volume is in the table and changed() tells the store, so Off is mounted and the
        // route has a line to eject.
        fixture.mountTable->volumes = {volumeFor(off, QStringLiteral("/media/off"))};
        fixture.mountTable->changed();
        store->addProfile();
        Profile route = store->profiles().first();
        route.shareIDs = {on.id};
        // The route holds only On and ejects every other line when it is activated.
        route.unmountOthers = true;
        store->setProfiles({route});

        QByteArray savedWhenLogged;
        // shares.json is read again each time the log changes, so the check below sees the file as
        // it stood when the switch was logged.
        connect(store.get(), &ShareStore::eventsChanged, this,
                [&] { savedWhenLogged = read(fixture.dataFile(QStringLiteral("shares.json"))); });
        store->activate(route);

        QVERIFY(savedWhenLogged.contains(JsonFields::uuidText(route.id).toUtf8()));
        QCOMPARE(store->events().first().message, QStringLiteral("Switched to the %1 route").arg(route.name));
        QCOMPARE(store->toast()->text, QStringLiteral("Route: ") + route.name);
        QCOMPARE(store->toast()->symbol, QStringLiteral("point.topleft.down.to.point.bottomright.curvepath"));
        // Off, not on the route, gets one plain unmount at its mount point; On gets the single
        // mount request.
        QCOMPARE(fixture.mounter->plainCalls, QStringList{QStringLiteral("/media/off")});
        QCOMPARE(fixture.mounter->mounts.size(), 1);
        QCOMPARE(fixture.mounter->mounts.first().spec.id, on.id);

        // Again, without ejecting: the log line and toast repeat, nothing more is ejected.
        const qsizetype logged = store->events().size();
        // Activating again without unmountOthers: one more log entry, and still only the one plain
        // unmount from before.
        route.unmountOthers = false;
        store->activate(route);
        QCOMPARE(fixture.mounter->plainCalls.size(), 1);
        QCOMPARE(store->events().size(), logged + 1);
    }

    void routeEditing()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("A"));
        store->upsert(spec, std::nullopt);
        // Two new routes get different names, the first has the symbol building.2, and adding does
        // not make either active.
        store->addProfile();
        store->addProfile();
        const Profile first = store->profiles().at(0);
        const Profile second = store->profiles().at(1);
        QVERIFY(first.name != second.name);
        QCOMPARE(first.symbol, QStringLiteral("building.2"));
        QCOMPARE(store->activeProfileID(), std::nullopt);

        // Toggling a line on a route adds its id, and toggling again removes it.
        store->toggle(spec, first.id);
        QCOMPARE(store->profiles().at(0).shareIDs, QList<QUuid>{spec.id});
        store->toggle(spec, first.id);
        QVERIFY(store->profiles().at(0).shareIDs.isEmpty());

        store->setActiveProfileID(second.id);
        // The toast is cleared first, so a toast after the unknown-id delete would show that it
        // did something.
        store->setToast(std::nullopt);
        store->deleteProfile(QUuid::createUuid());
        QVERIFY(!store->toast());
        QCOMPARE(store->profiles().size(), 2);

        // Deleting a route other than the active one keeps the active route; deleting the active
        // one leaves none active.
        store->deleteProfile(first.id);
        QCOMPARE(store->activeProfileID(), second.id);
        QCOMPARE(store->toast()->text, QStringLiteral("Deleted the “%1” route").arg(first.name));
        QCOMPARE(store->toast()->tint, ToastTint::ink2);
        store->deleteProfile(second.id);
        QCOMPARE(store->activeProfileID(), std::nullopt);
        QVERIFY(store->profiles().isEmpty());
    }

    void upsertKeepsPasswordsOnlyInTheKeyring_data()
    {
        QTest::addColumn<std::optional<QString>>("password");
        QTest::addColumn<bool>("askEveryTime");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<bool>("saved");

        // Only a non-empty password, on a line that does not ask every time, outside demo mode,
        // goes to the keyring.
        const std::optional<QString> secret = QStringLiteral("secret");
        QTest::addRow("password") << secret << false << false << true;
        QTest::addRow("empty password") << std::optional<QString>(QString()) << false << false << false;
        QTest::addRow("no password") << std::optional<QString>() << false << false << false;
        QTest::addRow("asks every time") << secret << true << false << false;
        QTest::addRow("demo mode") << secret << false << true << false;
    }

    void upsertKeepsPasswordsOnlyInTheKeyring()
    {
        QFETCH(std::optional<QString>, password);
        QFETCH(bool, askEveryTime);
        QFETCH(bool, demo);
        QFETCH(bool, saved);
        StoreFixture fixture;
        auto store = fixture.started();
        if (demo)
            store->loadDemo();
        ShareSpec spec = makeShare(QStringLiteral("A"));
        spec.askEveryTime = askEveryTime;
        // -1 until the first sharesChanged, which records how many keyring saves had already
        // happened. A 1 there means the keyring got the password before the list was published.
        int linesWhenSaved = -1;
        connect(store.get(), &ShareStore::sharesChanged, this, [&] {
            if (linesWhenSaved < 0)
                linesWhenSaved = int(fixture.keychain->saves.size());
        });
        store->upsert(spec, password);
        QCOMPARE(fixture.keychain->saves.size(), saved ? 1 : 0);
        QCOMPARE(linesWhenSaved, saved ? 1 : 0); // the keyring first, then the list
        // Every row with a password uses "secret", so this shows the password never reaches
        // shares.json.
        QVERIFY(!read(fixture.dataFile(QStringLiteral("shares.json"))).contains("secret"));
    }

    void upsertReplacesInPlace()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        ShareSpec a = makeShare(QStringLiteral("A"));
        const ShareSpec b = makeShare(QStringLiteral("B"), QStringLiteral("b.local"));
        store->upsert(a, std::nullopt);
        QCOMPARE(store->toast()->text, QStringLiteral("Added “A”"));
        store->upsert(b, std::nullopt);
        // The mount is left waiting, so the check below can see whether renaming kept the line's
        // runtime.
        store->mount(a);
        a.name = QStringLiteral("A2");
        // Upserting A under a new name replaces it in place, still before B. Its mount stays in
        // progress, and the toast says "Saved", not "Added".
        store->upsert(a, std::nullopt);
        QCOMPARE(store->shares(), (QList<ShareSpec>{a, b}));
        QCOMPARE(store->status(a).kind, ShareStatus::Kind::connecting);
        QCOMPARE(store->toast()->text, QStringLiteral("Saved “A2”"));
        QCOMPARE(store->toast()->symbol, QStringLiteral("checkmark.circle.fill"));
    }

    void deleteLeavesTheVolumeAlone()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("A"));
        const ShareSpec other = makeShare(QStringLiteral("B"), QStringLiteral("b.local"));
        store->upsert(spec, std::nullopt);
        store->upsert(other, std::nullopt);
        store->mount(spec);
        store->mount(other);
        store->addProfile();
        store->addProfile();
        store->toggle(spec, store->profiles().at(0).id);
        store->toggle(other, store->profiles().at(0).id);
        store->setActiveProfileID(store->profiles().at(0).id);
        // A's volume is in the table, so a delete that ejected would show up as a plain unmount.
        const MountedVolume volume = volumeFor(spec, QStringLiteral("/media/a"));
        fixture.mountTable->volumes = {volume};
        fixture.mountTable->changed();

        // Deleting removes the line from the list and from the route. The route stays active,
        // nothing is unmounted, and only B stays remembered as connected.
        store->deleteShare(spec);
        QCOMPARE(store->shares(), QList<ShareSpec>{other});
        QCOMPARE(store->profiles().at(0).shareIDs, QList<QUuid>{other.id});
        QCOMPARE(store->activeProfileID(), store->profiles().at(0).id);
        QVERIFY(fixture.mounter->plainCalls.isEmpty());
        QCOMPARE(store->toast()->text, QStringLiteral("Removed “A” from Quillmere"));
        // Only the lines still there are remembered as connected.
        QCOMPARE(StoreSettings(fixture.settingsFile()).connectedShares(), QStringList{JsonFields::uuidText(other.id)});
        // At the next table change nothing claims A's volume any more, so it is listed among the
        // other volumes.
        fixture.mountTable->changed();
        QCOMPARE(store->otherVolumes(), QList<MountedVolume>{volume});
    }

    void keepConnectedSwitch()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("A"));
        store->upsert(spec, std::nullopt);
        store->mount(spec);
        // A failed mount on a keep-connected line leaves it waiting for a retry.
        fixture.mounter->completeMount(MountOutcome::failed(61));
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::waiting);

        const QByteArray before = read(fixture.dataFile(QStringLiteral("shares.json")));
        // An unknown line changes nothing: shares.json stays byte for byte the same.
        store->setKeepConnected(makeShare(QStringLiteral("Unknown")), false);
        QCOMPARE(read(fixture.dataFile(QStringLiteral("shares.json"))), before);

        // Turning the switch off clears the flag in the list and in the line's state machine, and
        // the waiting line goes idle.
        store->setKeepConnected(spec, false);
        QVERIFY(!store->shares().first().keepConnected);
        QVERIFY(!store->runtime().value(spec.id).machine.keepConnected);
        QCOMPARE(store->status(spec).kind, ShareStatus::Kind::idle);
    }

    void openAndCopy()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec spec = makeShare(QStringLiteral("A"));
        const ShareSpec nfs = makeShare(QStringLiteral("N"), QStringLiteral("10.0.0.5"), QStringLiteral("exports/x"), true,
                                        ShareProtocol::nfs, QStringLiteral("root"));
        store->upsert(spec, std::nullopt);
        store->upsert(nfs, std::nullopt);

        // Opening an unmounted line starts a mount and opens nothing. Once the volume is there,
        // open hands its mount point to the desktop.
        store->open(spec);
        QCOMPARE(fixture.mounter->mounts.size(), 1);
        QVERIFY(fixture.desktop->opened.isEmpty());
        fixture.mountTable->volumes = {volumeFor(spec, QStringLiteral("/media/a"))};
        fixture.mounter->completeMount(MountOutcome::mounted(QStringLiteral("/media/a")));
        store->open(spec);
        QCOMPARE(fixture.desktop->opened, QStringList{QStringLiteral("/media/a")});

        // The copied address is displayURL, which leaves out the user name ("root" here).
        store->copyAddress(nfs);
        QCOMPARE(fixture.desktop->copied, QStringList{nfs.displayURL()});
        QVERIFY(!fixture.desktop->copied.first().contains(QStringLiteral("root")));
        QCOMPARE(store->toast()->text, QStringLiteral("Address copied"));
        QCOMPARE(store->toast()->symbol, QStringLiteral("doc.on.doc.fill"));
    }

    void adoptingAVolume_data()
    {
        QTest::addColumn<QString>("fsType");
        QTest::addColumn<QString>("source");
        QTest::addColumn<ShareProtocol>("proto");
        QTest::addColumn<QString>("name");

        QTest::addRow("smb") << "smbfs" << "//guest@den.local/Public" << ShareProtocol(ShareProtocol::smb) << "Public";
        QTest::addRow("nfs") << "nfs" << "10.0.0.5:/exports/archive" << ShareProtocol(ShareProtocol::nfs) << "archive";
        // A cifs volume with no share in its source: adopted as SMB and named after its host.
        QTest::addRow("no protocol, no share") << "cifs" << "//den.local/" << ShareProtocol(ShareProtocol::smb)
                                               << "den.local";
    }

    void adoptingAVolume()
    {
        QFETCH(QString, fsType);
        QFETCH(QString, source);
        QFETCH(ShareProtocol, proto);
        QFETCH(QString, name);
        StoreFixture fixture;
        auto store = fixture.started();
        // MountedVolume::make reads the protocol from the type and source. For cifs the protocol
        // is then cleared, so the store must pick one itself.
        MountedVolume volume = MountedVolume::make(QStringLiteral("/media/x"), fsType, source);
        if (fsType == QLatin1String("cifs"))
            volume.proto.reset();
        fixture.mountTable->volumes = {volume};
        fixture.mountTable->changed();
        QCOMPARE(store->otherVolumes().size(), 1);

        store->save(volume);
        const ShareSpec adopted = store->shares().first();
        QCOMPARE(adopted.proto, proto);
        QCOMPARE(adopted.host, volume.host);
        QCOMPARE(adopted.name, name);
        // An adopted line is kept connected and does not ask for a password every time.
        QVERIFY(adopted.keepConnected);
        QVERIFY(!adopted.askEveryTime);
        QCOMPARE(store->toast()->text, QStringLiteral("Added “%1”").arg(name));
    }

    // A volume keeps the port and TLS it was mounted through: the saved line claims it at
    // once, and a second press adds nothing.
    void adoptedLineClaimsItsVolume_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<std::optional<int>>("volumePort");
        QTest::addColumn<std::optional<bool>>("secure");
        QTest::addColumn<ShareProtocol>("proto");
        QTest::addColumn<std::optional<int>>("port");
        // The line keeps a port only when it is not the protocol's usual one. 445 for SMB and 443
        // for WebDAV over TLS are dropped; 4460, 8443 and 8080 stay, and a kernel mount that knows
        // no port gives none.
        QTest::addRow("smb on its own port") << "smb://quser@127.0.0.1:4460/alpha/" << std::optional<int>(4460)
                                             << std::optional<bool>() << ShareProtocol(ShareProtocol::smb)
                                             << std::optional<int>(4460);
        QTest::addRow("smb on 445") << "smb://quser@127.0.0.1/alpha/" << std::optional<int>(445) << std::optional<bool>()
                                    << ShareProtocol(ShareProtocol::smb) << std::optional<int>();
        QTest::addRow("webdav over TLS") << "davs://quser@127.0.0.1/alpha/" << std::optional<int>(443)
                                         << std::optional<bool>(true) << ShareProtocol(ShareProtocol::webdavs)
                                         << std::optional<int>();
        QTest::addRow("webdav over TLS, own port") << "davs://quser@127.0.0.1:8443/alpha/" << std::optional<int>(8443)
                                                   << std::optional<bool>(true)
                                                   << ShareProtocol(ShareProtocol::webdavs) << std::optional<int>(8443);
        QTest::addRow("webdav on 8080") << "dav://quser@127.0.0.1:8080/alpha/" << std::optional<int>(8080)
                                        << std::optional<bool>(false) << ShareProtocol(ShareProtocol::webdav)
                                        << std::optional<int>(8080);
        QTest::addRow("kernel mount, no port known") << "//quser@127.0.0.1/alpha" << std::optional<int>()
                                                     << std::optional<bool>() << ShareProtocol(ShareProtocol::smb)
                                                     << std::optional<int>();
    }

    void adoptedLineClaimsItsVolume()
    {
        QFETCH(QString, uri);
        QFETCH(std::optional<int>, volumePort);
        QFETCH(std::optional<bool>, secure);
        QFETCH(ShareProtocol, proto);
        StoreFixture fixture;
        auto store = fixture.started();
        // dav and davs addresses are WebDAV volumes; the rest are SMB.
        const QString fsType = uri.startsWith(QLatin1String("dav")) ? QStringLiteral("webdav") : QStringLiteral("smbfs");
        // A new mount point for each row, so no row meets another's volume.
        MountedVolume volume = MountedVolume::make(QStringLiteral("/run/user/1000/gvfs/") + QUuid::createUuid().toString(),
                                                   fsType, uri);
        volume.port = volumePort;
        volume.secure = secure;
        fixture.mountTable->volumes = {volume};
        fixture.mountTable->changed();
        QCOMPARE(store->otherVolumes().size(), 1);

        store->save(store->otherVolumes().first());
        QCOMPARE(store->shares().size(), 1);
        const ShareSpec adopted = store->shares().first();
        QCOMPARE(adopted.proto, proto);
        // QTEST compares the port against the row's own "port" column.
        QTEST(adopted.port, "port");
        QVERIFY(store->isMounted(adopted));
        QCOMPARE(store->runtime().value(adopted.id).volume->mountPoint, volume.mountPoint);
        QVERIFY(store->otherVolumes().isEmpty());
        QCOMPARE(store->status(adopted).kind, ShareStatus::Kind::connected);

        // Saving the original volume a second time adds nothing, because the new line already
        // holds that mount.
        store->save(volume);
        QCOMPARE(store->shares().size(), 1);
    }

    // A line saved from a mount made elsewhere holds it as if the user had connected it:
    // after a new start without the mount, it is brought back. A line added for a share
    // that nothing has mounted is not connected by being saved.
    void aLineSavedFromAMountElsewhereIsBroughtBack()
    {
        StoreFixture fixture;
        // Reads the settings file afresh on every call, so it sees what the store last wrote.
        const auto connected = [&] { return StoreSettings(fixture.settingsFile()).connectedShares(); };
        auto store = fixture.started();
        // A line added with nothing mounted; saving it must not mark it connected.
        const ShareSpec unmounted = makeShare(runTimeName(QStringLiteral("quiet")), QStringLiteral("den.local"));
        store->upsert(unmounted, std::nullopt);
        MountedVolume volume = MountedVolume::make(QStringLiteral("/run/user/1000/gvfs/smb-share:port=4460,server=127.0.0.1,share=alpha"),
                                                   QStringLiteral("smbfs"), QStringLiteral("smb://quser@127.0.0.1:4460/alpha/"));
        volume.port = 4460;
        fixture.mountTable->publish({volume});
        // Adopting the volume that appeared makes the last line, which is connected at once and
        // recorded as connected.
        store->save(store->otherVolumes().first());
        const ShareSpec saved = store->shares().last();
        QCOMPARE(store->status(saved).kind, ShareStatus::Kind::connected);
        QCOMPARE(connected(), QStringList{JsonFields::uuidText(saved.id)});

        // The store is restarted over an empty table: the adopted line waits to be brought back,
        // and the plain line stays idle.
        store.reset();
        fixture.mountTable->volumes = {};
        auto again = fixture.started();
        QCOMPARE(again->status(saved).kind, ShareStatus::Kind::waiting);
        QCOMPARE(again->status(unmounted).kind, ShareStatus::Kind::idle);
        // Advancing by 0 fires only what is due now: exactly one mount, for the saved line, which
        // then shows connecting.
        fixture.clock->advance(0);
        QCOMPARE(fixture.mounter->mounts.size(), 1);
        QCOMPARE(fixture.mounter->mounts.first().spec.id, saved.id);
        QCOMPARE(again->status(saved).kind, ShareStatus::Kind::connecting);
    }

    // The share of a saved line mounted a second time (the file manager's mount beside a
    // kernel mount from fstab, in either order in the table): the second mount is listed
    // elsewhere, and saving it makes the line it says, which takes that mount while the
    // first line keeps its own. A second press adds nothing.
    void aSecondMountOfASavedShareCanBeSaved_data()
    {
        QTest::addColumn<bool>("secondListedFirst");
        QTest::addRow("the line's own mount listed first") << false;
        QTest::addRow("the second mount listed first") << true;
    }

    void aSecondMountOfASavedShareCanBeSaved()
    {
        QFETCH(bool, secondListedFirst);
        StoreFixture fixture;
        auto store = fixture.started();
        const ShareSpec line = makeShare(QStringLiteral("team"));
        store->upsert(line, std::nullopt);
        // The line's own mount, published first, so the line claims it before the second mount
        // appears.
        const MountedVolume own = volumeFor(line, QStringLiteral("/run/user/1000/gvfs/smb-share:server=nas.local,share=team"));
        fixture.mountTable->publish({own});
        QCOMPARE(store->runtime().value(line.id).volume->mountPoint, own.mountPoint);

        // The mount table reports a kernel SMB mount as smbfs.
        const MountedVolume second =
            MountedVolume::make(QStringLiteral("/mnt/team"), QStringLiteral("smbfs"), QStringLiteral("//nas.local/team"));
        fixture.mountTable->publish(secondListedFirst ? QList<MountedVolume>{second, own}
                                                      : QList<MountedVolume>{own, second});
        // In either table order the line keeps the mount it already held, and the second mount is
        // listed elsewhere.
        QCOMPARE(store->runtime().value(line.id).volume->mountPoint, own.mountPoint);
        QCOMPARE(store->otherVolumes().size(), 1);
        QCOMPARE(store->otherVolumes().first().mountPoint, second.mountPoint);

        // Saving the second mount adds a new line that takes that mount; the first line keeps its
        // own and stays connected.
        store->save(store->otherVolumes().first());
        QCOMPARE(store->shares().size(), 2);
        const ShareSpec added = store->shares().last();
        QCOMPARE(store->toast()->text, QStringLiteral("Added “%1”").arg(added.name));
        QVERIFY(store->otherVolumes().isEmpty());
        QCOMPARE(store->runtime().value(added.id).volume->mountPoint, second.mountPoint);
        QCOMPARE(store->runtime().value(line.id).volume->mountPoint, own.mountPoint);
        QCOMPARE(store->status(line).kind, ShareStatus::Kind::connected);

        // A second press on the same volume adds nothing.
        store->save(second);
        QCOMPARE(store->shares().size(), 2);
    }

    // A toast stays 2.4 s from its own raising; an older toast's timer never clears a
    // newer one.
    void toastsReplaceEachOther()
    {
        StoreFixture fixture;
        // make(): the store is not started, so the toast timers are what the clock holds.
        auto store = fixture.make();
        store->showToast(QStringLiteral("one"), QStringLiteral("trash"), ToastTint::ink2);
        const QUuid first = store->toast()->id;
        fixture.clock->advance(1);
        // The same text at t = 1 s is still a new toast with its own id.
        store->showToast(QStringLiteral("one"), QStringLiteral("trash"), ToastTint::ink2);
        QVERIFY(store->toast()->id != first);
        store->showToast(QStringLiteral("two"), QStringLiteral("trash"), ToastTint::ink2);
        // After three toasts only one timer is still pending.
        QCOMPARE(fixture.clock->pending(), 1);
        // At t = 3.3 s the first toast's 2.4 s mark has passed, yet "two" is still shown. At t =
        // 3.4 s, 2.4 s after the last raise, it clears.
        fixture.clock->advance(2.3);
        QCOMPARE(store->toast()->text, QStringLiteral("two"));
        fixture.clock->advance(0.1);
        QVERIFY(!store->toast());
    }

    void logRetentionApplies()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        store->log(ActivityEvent::Kind::info, std::nullopt, QStringLiteral("old"));
        // "old" is 8 days old when retention is set to 7, so only "new" survives, in memory and in
        // activity.json.
        fixture.clock->advance(8 * 86400);
        store->log(ActivityEvent::Kind::info, std::nullopt, QStringLiteral("new"));
        store->settings().setLogRetentionDays(7);
        store->applyRetention();
        QCOMPARE(messages(*store), QStringList{QStringLiteral("new")});
        QVERIFY(!read(fixture.dataFile(QStringLiteral("activity.json"))).contains("old"));
        // Clearing writes an empty JSON array, not an absent file.
        store->clearEvents();
        QCOMPARE(read(fixture.dataFile(QStringLiteral("activity.json"))), QByteArray("[]"));
    }

    // Views hand the operations elements of the store's own lists; each operation replaces
    // those lists and must not read its argument from the freed ones.
    void operationsTakeElementsOfTheStoresOwnLists_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<Outcome>("outcome");

        // The ids of the lines at the given positions, in that order.
        const auto ids = [](const QList<ShareSpec> &lines, std::initializer_list<int> at) {
            QList<QUuid> list;
            for (const int i : at)
                list.append(lines.at(i).id);
            return list;
        };
        // Each row takes its argument from the store's own lists (here the middle line) rather
        // than from the passed ShareSpec.
        QTest::addRow("remove") << Operation([](ShareStore &s, const ShareSpec &) { s.deleteShare(s.shares().at(1)); })
                                << Outcome([ids](const ShareStore &s, const QList<ShareSpec> &before) {
                                       QCOMPARE(s.shares(), (QList<ShareSpec>{before.at(0), before.at(2)}));
                                       QCOMPARE(s.profiles().first().shareIDs, ids(before, {0, 2}));
                                       QVERIFY(!s.runtime().contains(before.at(1).id));
                                       QCOMPARE(s.toast()->text, QStringLiteral("Removed “%1” from Quillmere")
                                                                     .arg(before.at(1).name));
                                   });
        QTest::addRow("keep connected")
            << Operation([](ShareStore &s, const ShareSpec &) { s.setKeepConnected(s.shares().at(1), false); })
            << Outcome([](const ShareStore &s, const QList<ShareSpec> &before) {
                   QCOMPARE(s.shares().size(), 3);
                   QVERIFY(!s.shares().at(1).keepConnected);
                   QVERIFY(!s.runtime().value(before.at(1).id).machine.keepConnected);
                   QVERIFY(s.runtime().value(before.at(2).id).machine.keepConnected);
               });
        // Upserting the unchanged line gives a list equal to before, and the toast says "Saved".
        QTest::addRow("save again") << Operation([](ShareStore &s, const ShareSpec &) {
            s.upsert(s.shares().at(1), std::nullopt);
        }) << Outcome([](const ShareStore &s, const QList<ShareSpec> &before) {
            QCOMPARE(s.shares(), before);
            QCOMPARE(s.toast()->text, QStringLiteral("Saved “%1”").arg(before.at(1).name));
        });
        QTest::addRow("take off the route") << Operation([](ShareStore &s, const ShareSpec &) {
            s.toggle(s.shares().at(1), s.profiles().first().id);
        }) << Outcome([ids](const ShareStore &s, const QList<ShareSpec> &before) {
            QCOMPARE(s.profiles().first().shareIDs, ids(before, {0, 2}));
        });
        QTest::addRow("switch route") << Operation([](ShareStore &s, const ShareSpec &) {
            s.activate(s.profiles().first());
        }) << Outcome([](const ShareStore &s, const QList<ShareSpec> &) {
            QCOMPARE(s.activeProfileID(), s.profiles().first().id);
            QCOMPARE(s.toast()->text, QStringLiteral("Route: ") + s.profiles().first().name);
        });
        QTest::addRow("delete route") << Operation([](ShareStore &s, const ShareSpec &) {
            s.deleteProfile(s.profiles().first().id);
        }) << Outcome([](const ShareStore &s, const QList<ShareSpec> &) {
            QVERIFY(s.profiles().isEmpty());
            // The route was renamed with runTimeName("Route"), so its name and the toast start
            // with "Route-".
            QVERIFY(s.toast()->text.startsWith(QStringLiteral("Deleted the “Route-")));
        });
        // Adopts the volume published during setup, which makes a fourth line.
        QTest::addRow("adopt a volume") << Operation([](ShareStore &s, const ShareSpec &) {
            s.save(s.otherVolumes().first());
        }) << Outcome([](const ShareStore &s, const QList<ShareSpec> &) {
            QCOMPARE(s.shares().size(), 4);
            QVERIFY(s.otherVolumes().isEmpty());
            QCOMPARE(s.toast()->text, QStringLiteral("Added “%1”").arg(s.shares().last().name));
        });
        QTest::addRow("log again") << Operation([](ShareStore &s, const ShareSpec &) {
            // Logs with the newest entry's own name and message; the new entry must match it.
            s.log(ActivityEvent::Kind::info, s.events().first().shareName, s.events().first().message);
        }) << Outcome([](const ShareStore &s, const QList<ShareSpec> &) {
            QCOMPARE(s.events().at(0).message, s.events().at(1).message);
        });
    }

    void operationsTakeElementsOfTheStoresOwnLists()
    {
        QFETCH(Operation, operation);
        QFETCH(Outcome, outcome);
        StoreFixture fixture;
        auto store = fixture.started();
        // Every name and host is made at run time, so a read from freed text cannot pass by
        // chance.
        for (int i = 0; i < 3; ++i)
            store->upsert(makeShare(runTimeName(QStringLiteral("Line")), runTimeName(QStringLiteral("host"))),
                          std::nullopt);
        store->addProfile();
        Profile route = store->profiles().first();
        route.name = runTimeName(QStringLiteral("Route"));
        for (const ShareSpec &spec : store->shares())
            route.shareIDs.append(spec.id);
        // One route that holds all three lines.
        store->setProfiles({route});
        store->log(ActivityEvent::Kind::info, runTimeName(QStringLiteral("Line")), runTimeName(QStringLiteral("note")));
        // A foreign volume on a run-time host, for the adopt row.
        fixture.mountTable->publish({MountedVolume::make(QStringLiteral("/media/elsewhere"), QStringLiteral("smbfs"),
                                                         QStringLiteral("//ann@") + runTimeName(QStringLiteral("den"))
                                                             + QStringLiteral("/Public"))});
        // Element by element: a copy of the list itself would keep the store's old list
        // alive and hide a read from it.
        QList<ShareSpec> before;
        for (const ShareSpec &spec : store->shares())
            before.append(spec);

        // The rows ignore this argument and pick their own from the store.
        operation(*store, ShareSpec());
        outcome(*store, before);
    }

    void changesArePublishedWithTheirMotion_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<MotionSpec>("motion");

        // Small edits (a log entry, the keep-connected switch, a route toggle) are snappy. Lines
        // and routes appearing or going, a toast and clearing the log use spring, and reduced
        // motion turns a delete into a fade.
        QTest::addRow("log entry") << Operation([](ShareStore &s, const ShareSpec &) {
            s.log(ActivityEvent::Kind::info, std::nullopt, QStringLiteral("x"));
        }) << QByteArray("eventsChanged") << false << Motion::snappy();
        QTest::addRow("add line") << Operation([](ShareStore &s, const ShareSpec &) {
            s.upsert(makeShare(QStringLiteral("New")), std::nullopt);
        }) << QByteArray("sharesChanged") << false << Motion::spring();
        QTest::addRow("delete line") << Operation([](ShareStore &s, const ShareSpec &spec) { s.deleteShare(spec); })
                                     << QByteArray("sharesChanged") << false << Motion::spring();
        QTest::addRow("keep connected") << Operation([](ShareStore &s, const ShareSpec &spec) {
            s.setKeepConnected(spec, false);
        }) << QByteArray("sharesChanged") << false << Motion::snappy();
        QTest::addRow("route toggle") << Operation([](ShareStore &s, const ShareSpec &spec) {
            s.toggle(spec, s.profiles().first().id);
        }) << QByteArray("profilesChanged") << false << Motion::snappy();
        QTest::addRow("new route") << Operation([](ShareStore &s, const ShareSpec &) { s.addProfile(); })
                                   << QByteArray("profilesChanged") << false << Motion::spring();
        QTest::addRow("toast") << Operation([](ShareStore &s, const ShareSpec &spec) { s.copyAddress(spec); })
                               << QByteArray("toastChanged") << false << Motion::spring();
        QTest::addRow("clear log") << Operation([](ShareStore &s, const ShareSpec &) { s.clearEvents(); })
                                   << QByteArray("eventsChanged") << false << Motion::spring();
        QTest::addRow("reduced motion fades") << Operation([](ShareStore &s, const ShareSpec &spec) {
            s.deleteShare(spec);
        }) << QByteArray("sharesChanged") << true << Motion::fade();
    }

    void changesArePublishedWithTheirMotion()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, signal);
        QFETCH(bool, reduce);
        QFETCH(MotionSpec, motion);
        StoreFixture fixture;
        // A store that is never started, with one line and one route set directly.
        auto store = fixture.make();
        const ShareSpec spec = makeShare(QStringLiteral("A"));
        store->setShares({spec});
        store->addProfile();

        QList<std::optional<MotionSpec>> seen;
        Relay relay;
        // Records the motion that is current when the signal arrives; relay and store share a
        // thread, so the default connection calls fire during the emit.
        relay.action = [&] {
            const MotionSpec *current = Motion::current();
            seen.append(current ? std::optional<MotionSpec>(*current) : std::nullopt);
        };
        const QMetaObject *meta = store->metaObject();
        // The row's signal name plus "()" gives the signature indexOfSignal expects, e.g.
        // "sharesChanged()".
        QVERIFY(connect(store.get(), meta->method(meta->indexOfSignal(signal + "()")), &relay,
                        relay.metaObject()->method(relay.metaObject()->indexOfSlot("fire()"))));
        // Reduced motion is asked for only around the operation and reset at once, so later tests
        // see 0.
        qputenv("QUILLMERE_REDUCE_MOTION", reduce ? "1" : "0");
        operation(*store, spec);
        qputenv("QUILLMERE_REDUCE_MOTION", "0");
        QVERIFY(!seen.isEmpty());
        // Only the first emission is compared: the motion the change itself was published with.
        QCOMPARE(seen.first(), std::optional<MotionSpec>(motion));
    }
};

QTEST_GUILESS_MAIN(tst_ShareStoreActions)
#include "tst_ShareStoreActions.moc"
