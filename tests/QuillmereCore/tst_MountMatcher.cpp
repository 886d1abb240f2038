/*
 * Tests MountMatcher's host and path keys, its test of whether a share fits a mounted volume, and
 * the way assign hands listed volumes to configured shares. Each data-driven slot pairs a _data
 * table with a slot that fetches each row and compares it with one static MountMatcher function.
 * The other slots build small share and volume lists and check the id-to-volume map that assign
 * returns. The local helpers make a share with a fresh id and a volume through
 * MountedVolume::make, and assignPairwise states the greedy rule directly so a randomized test can
 * check assign against it.
 */
#include "MountMatcher.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// A fresh id on every call keeps two shares built from equal arguments apart as keys in assign's
// result, which several tests rely on.
ShareSpec share(ShareProtocol proto, const QString &host, const QString &path)
{
    return ShareSpec{QUuid::createUuid(), path, proto, host, std::nullopt, path, QString()};
}

MountedVolume volume(const QString &mountPoint, const QString &fsType, const QString &from)
{
    return MountedVolume::make(mountPoint, fsType, from);
}

// The assignment rule taken literally: every share against every volume, in list order.
QHash<QUuid, MountedVolume> assignPairwise(const QList<ShareSpec> &shares, const QList<MountedVolume> &volumes)
{
    // Share id to the volume it was given; a share that found no volume gets no key at all.
    QHash<QUuid, MountedVolume> assigned;
    // Taken mount points, kept by folder string rather than by volume, so a second volume stacked
    // on the same folder also counts as taken.
    QSet<QString> used;
    for (const ShareSpec &spec : shares) {
        for (const MountedVolume &candidate : volumes) {
            // Skips a volume whose folder is already held even when it is a different mount, as
            // mountPointIsTakenOnce expects.
            if (used.contains(candidate.mountPoint) || !MountMatcher::matches(spec, candidate))
                continue;
            assigned.insert(spec.id, candidate);
            used.insert(candidate.mountPoint);
            // Stops at the first fit, so each share takes at most one volume and earlier shares
            // get first pick in list order.
            break;
        }
    }
    return assigned;
}

} // namespace

// QtTest runs each private slot as a test function and feeds the rows of a slot named with a _data
// suffix to the slot of the same name.
class TestMountMatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalizeHost_data();
    void normalizeHost();
    void normalizePath_data();
    void normalizePath();
    void matches_data();
    void matches();
    void aMountServesAnotherLine_data();
    void aMountServesAnotherLine();
    void linesOnOtherPortsTakeTheirOwnMounts();
    void contestedVolumeGoesToFirstShare();
    void aHeldVolumeStaysWithItsLine_data();
    void aHeldVolumeStaysWithItsLine();
    void eachShareTakesFirstFreeVolume();
    void mountPointIsTakenOnce();
    void emptyListsGiveEmptyMap();
    void assignAgreesWithPairwiseRule();
};

void TestMountMatcher::normalizeHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("key");

    // Lower case, then the trailing dot, then one ".local" suffix removed.
    QTest::addRow("case, .local and trailing dot") << "Server.Local." << "server";
    // An IPv6 literal loses its brackets and is lower-cased.
    QTest::addRow("brackets") << "[FE80::1]" << "fe80::1";
    // A Bonjour service-type label and its "._tcp.local" tail are dropped along with the domain.
    QTest::addRow("Bonjour SMB name") << "box._smb._tcp.local" << "box";
    QTest::addRow("Bonjour AFP name") << "Box._afpovertcp._tcp.local" << "box";
    QTest::addRow("Bonjour NFS name") << "box._nfs._tcp.local" << "box";
    QTest::addRow("Bonjour WebDAV name") << "box._webdav._tcp.local" << "box";
    // Only one ".local" is stripped, so a doubled suffix leaves "box.local".
    QTest::addRow("one suffix only") << "box.local.local" << "box.local";
    // The dot left behind once ".local" is removed stays, which shows the trailing dot is trimmed
    // before the suffix and only once.
    QTest::addRow("nothing trimmed after the suffix") << "box..local" << "box.";
    // The key is both case-folded and in composed form, so a decomposed u plus combining diaeresis
    // and a composed capital Ü give the same key.
    QTest::addRow("decomposed accent") << QStringLiteral("Ju\u0308rg") << QStringLiteral("j\u00fcrg");
    QTest::addRow("composed accent") << QStringLiteral("J\u00dcRG") << QStringLiteral("j\u00fcrg");
    QTest::addRow("plain address") << "192.168.1.20" << "192.168.1.20";
    QTest::addRow("empty") << "" << "";
}

void TestMountMatcher::normalizeHost()
{
    QFETCH(QString, host);
    QFETCH(QString, key);
    QCOMPARE(MountMatcher::normalizeHost(host), key);
}

void TestMountMatcher::normalizePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");

    // Path keys lose their leading and trailing slashes and are case-folded.
    QTest::addRow("slashes and case") << "/Media/" << "media";
    QTest::addRow("already a key") << "media" << "media";
    // Only the outer slashes go, and a doubled inner slash stays as it is.
    QTest::addRow("inner slashes kept") << "/Projects//Q3/" << "projects//q3";
    // A path of nothing but slashes reduces to the empty key.
    QTest::addRow("only slashes") << "///" << "";
    QTest::addRow("decomposed accent") << QStringLiteral("/Mu\u0308sic") << QStringLiteral("m\u00fcsic");
    QTest::addRow("empty") << "" << "";
}

void TestMountMatcher::normalizePath()
{
    QFETCH(QString, path);
    QFETCH(QString, key);
    QCOMPARE(MountMatcher::normalizePath(path), key);
}

void TestMountMatcher::matches_data()
{
    QTest::addColumn<ShareSpec>("spec");
    QTest::addColumn<MountedVolume>("candidate");
    QTest::addColumn<bool>("expected");

    // The volume source carries a user ("guest") and a lower-case path; neither stops a match.
    const MountedVolume media = volume("/mnt/media", "smbfs", "//guest@server/media");
    // "Server.local" and "/Media/" reduce to "server" and "media", the same keys the volume source
    // gives.
    QTest::addRow("host and path keys") << share(ShareProtocol::smb, "Server.local", "/Media/") << media << true;
    QTest::addRow("other host") << share(ShareProtocol::smb, "server2", "Media") << media << false;
    QTest::addRow("other path") << share(ShareProtocol::smb, "server", "Media/Sub") << media << false;
    // The volume's file system type must fit the share's protocol, so an AFP volume never serves
    // an SMB share.
    QTest::addRow("SMB share, AFP volume")
        << share(ShareProtocol::smb, "server", "Media") << volume("/mnt/media", "afpfs", "afp://server/Media") << false;
    // Without a secure flag on the volume, both WebDAV protocols accept a "webdav" volume whatever
    // scheme its URL shows.
    QTest::addRow("webdavs share, webdav volume")
        << share(ShareProtocol::webdavs, "dav.example.com", "dav") << volume("/mnt/dav", "webdav", "https://dav.example.com/dav/")
        << true;
    QTest::addRow("webdav share, webdav volume")
        << share(ShareProtocol::webdav, "dav.example.com", "dav") << volume("/mnt/dav", "webdav", "http://dav.example.com/dav")
        << true;
    // An empty share path matches a source that names only the host.
    QTest::addRow("empty path, empty share")
        << share(ShareProtocol::smb, "server", "") << volume("/mnt/server", "smbfs", "//server") << true;
    // "cifs" is not taken as an SMB volume type here, so such a volume does not match.
    QTest::addRow("volume without protocol")
        << share(ShareProtocol::smb, "server", "Media") << volume("/mnt/media", "cifs", "//server/Media") << false;

    ShareSpec withUserAndPort = share(ShareProtocol::smb, "server", "Media");
    withUserAndPort.user = QStringLiteral("bob");
    withUserAndPort.port = 139;
    // The share asks for port 139 and the source names 445, but the volume's port field is unset,
    // so only host and path are compared.
    QTest::addRow("user plays no part, nor a port the table does not know")
        << withUserAndPort << volume("/mnt/media", "smbfs", "//ann@server:445/Media") << true;

    // Where the table knows the port and the scheme (GVfs), they must agree.
    const auto known = [](MountedVolume base, int port, std::optional<bool> secure) {
        base.port = port;
        base.secure = secure;
        return base;
    };
    const auto onPort = [](ShareSpec spec, std::optional<int> port) {
        spec.port = port;
        return spec;
    };
    const ShareSpec smbMedia = share(ShareProtocol::smb, "127.0.0.1", "media");
    const MountedVolume smb4455 = known(volume("/gvfs/smb", "smbfs", "smb://127.0.0.1:4455/media/"), 4455, {});
    QTest::addRow("same port") << onPort(smbMedia, 4455) << smb4455 << true;
    QTest::addRow("another port") << onPort(smbMedia, 4456) << smb4455 << false;
    // A share with no port matches a known port of 445, so the share's default port is used in the
    // comparison.
    QTest::addRow("default port, known")
        << smbMedia << known(volume("/gvfs/smb", "smbfs", "smb://127.0.0.1/media/"), 445, {}) << true;
    const MountedVolume plainDav = known(volume("/gvfs/dav", "webdav", "dav://127.0.0.1:8080/dav"), 8080, false);
    const MountedVolume secureDav = known(volume("/gvfs/davs", "webdav", "davs://127.0.0.1:8443/dav"), 8443, true);
    const ShareSpec davs = share(ShareProtocol::webdavs, "127.0.0.1", "dav");
    // A webdavs share needs a volume marked secure; with secure false it fails on any port.
    QTest::addRow("webdavs share, plain volume on another port") << onPort(davs, 8443) << plainDav << false;
    QTest::addRow("webdavs share, plain volume on its port") << onPort(davs, 8080) << plainDav << false;
    QTest::addRow("webdavs share, secure volume") << onPort(davs, 8443) << secureDav << true;
    // A plain WebDAV share on the secure volume's port still matches.
    QTest::addRow("webdav share, secure volume on its port")
        << onPort(share(ShareProtocol::webdav, "127.0.0.1", "dav"), 8443) << secureDav << true;

    // An NFS source reads "host:/export", and its bracketed IPv6 host gives the same key as the
    // share's upper-case literal.
    QTest::addRow("NFS over IPv6")
        << share(ShareProtocol::nfs, "[FE80::1]", "/export") << volume("/mnt/v6", "nfs", "[fe80::1]:/export") << true;
    // "nas.local" keys to "nas", as does the source's "NAS", and the export's trailing slash is
    // dropped.
    QTest::addRow("NFS export")
        << share(ShareProtocol::nfs, "nas.local", "exports/home") << volume("/mnt/home", "nfs", "NAS:/exports/home/")
        << true;
}

void TestMountMatcher::matches()
{
    QFETCH(ShareSpec, spec);
    QFETCH(MountedVolume, candidate);
    QFETCH(bool, expected);
    QCOMPARE(MountMatcher::matches(spec, candidate), expected);
}

// Whether the platform, asked to mount a line, would only give back the mount it made for
// another line (GVfs mounts a share once per account), told from both lines or from the
// mount itself.
void TestMountMatcher::aMountServesAnotherLine_data()
{
    QTest::addColumn<ShareSpec>("line");
    QTest::addColumn<ShareSpec>("holder");
    QTest::addColumn<bool>("expected");

    // The holder has an explicit port and user, so rows that change either of them test both
    // fields.
    ShareSpec holder = ShareSpec::make(QUuid::createUuid(), QStringLiteral("alpha"), ShareProtocol::smb,
                                       QStringLiteral("127.0.0.1"), 4460, QStringLiteral("alpha"), QStringLiteral("quser"),
                                       false, true);
    // Each row's line is a copy of the holder with a new id and name and one change applied, so
    // that change alone decides the row.
    const auto changed = [&holder](const std::function<void(ShareSpec &)> &change) {
        ShareSpec line = holder;
        line.id = QUuid::createUuid();
        line.name = QStringLiteral("alpha again");
        change(line);
        return line;
    };
    // Id and name take no part in whether two lines are the same share.
    QTest::addRow("the same share") << changed([](ShareSpec &) {}) << holder << true;
    QTest::addRow("host and path keys") << changed([](ShareSpec &line) {
        line.path = QStringLiteral("/Alpha/");
    }) << holder << true;
    // On SMB, a different account means a separate mount, so it is not the same share.
    QTest::addRow("another account") << changed([](ShareSpec &line) { line.user = QStringLiteral("ann"); }) << holder
                                     << false;
    QTest::addRow("another port") << changed([](ShareSpec &line) { line.port = 4461; }) << holder << false;
    QTest::addRow("another path") << changed([](ShareSpec &line) { line.path = QStringLiteral("beta"); }) << holder
                                  << false;
    ShareSpec dav = holder;
    dav.proto = ShareProtocol::webdav;
    dav.port = 8080;
    // Same host, path and port, but TLS against plain WebDAV counts as two shares.
    QTest::addRow("WebDAV over TLS beside plain WebDAV") << changed([&dav](ShareSpec &line) {
        line.proto = ShareProtocol::webdavs;
        line.port = dav.port;
    }) << dav << false;
    ShareSpec nfs = ShareSpec::make(QUuid::createUuid(), QStringLiteral("home"), ShareProtocol::nfs,
                                    QStringLiteral("nas.local"), std::nullopt, QStringLiteral("exports/home"), QString(),
                                    false, true);
    ShareSpec nfsAgain = nfs;
    nfsAgain.id = QUuid::createUuid();
    nfsAgain.user = QStringLiteral("bob");
    // For NFS the user is ignored, so two lines that differ only by account share one mount.
    QTest::addRow("NFS knows no account") << nfsAgain << nfs << true;
}

void TestMountMatcher::aMountServesAnotherLine()
{
    QFETCH(ShareSpec, line);
    QFETCH(ShareSpec, holder);
    QFETCH(bool, expected);
    // Checked both ways round, so sameShare must give the same answer in either order.
    QCOMPARE(MountMatcher::sameShare(line, holder), expected);
    QCOMPARE(MountMatcher::sameShare(holder, line), expected);

    // The holder's mount as GVfs lists it, with its account, port and scheme.
    const QUrl url = *holder.url();
    // NFS mounts list their source as "host:/path"; the other protocols list the holder's URL,
    // which carries its account.
    MountedVolume mount = MountedVolume::make(QStringLiteral("/run/user/1000/gvfs/held"), holder.proto.fsTypeName(),
                                              holder.proto == ShareProtocol::nfs
                                                  ? holder.host + QStringLiteral(":/") + holder.path
                                                  : url.toString());
    // effectivePort fills in the protocol's default when the holder names no port.
    mount.port = holder.effectivePort();
    // The secure flag is set only for WebDAV, as the matches rows for GVfs show.
    if (holder.proto == ShareProtocol::webdav || holder.proto == ShareProtocol::webdavs)
        mount.secure = holder.proto == ShareProtocol::webdavs;
    // remounts must agree with sameShare when the mount shows the same account, port and scheme
    // that sameShare compares.
    QCOMPARE(MountMatcher::remounts(line, mount), expected);
    // A table that does not name the account (a kernel mount) leaves only the share to go by.
    mount.user.clear();
    // With the account cleared, remounts gives the same answer as matches for every row.
    QCOMPARE(MountMatcher::remounts(line, mount), MountMatcher::matches(line, mount));
}

// Two lines on one host that differ only by port, or by scheme, each take their own mount.
void TestMountMatcher::linesOnOtherPortsTakeTheirOwnMounts()
{
    ShareSpec first = share(ShareProtocol::smb, "127.0.0.1", "media");
    first.port = 4455;
    ShareSpec second = first;
    second.id = QUuid::createUuid();
    second.port = 4456;
    MountedVolume onFirst = volume("/gvfs/a", "smbfs", "smb://127.0.0.1:4455/media/");
    onFirst.port = 4455;
    MountedVolume onSecond = volume("/gvfs/b", "smbfs", "smb://127.0.0.1:4456/media/");
    onSecond.port = 4456;
    // The second line's mount listed first: it must not go to the first line.
    const QHash<QUuid, MountedVolume> assigned = MountMatcher::assign({first, second}, {onSecond, onFirst});
    QCOMPARE(assigned.value(first.id).mountPoint, QStringLiteral("/gvfs/a"));
    QCOMPARE(assigned.value(second.id).mountPoint, QStringLiteral("/gvfs/b"));

    // Only the first line's mount is there: the second line has none.
    QCOMPARE(MountMatcher::assign({second, first}, {onFirst}).keys(), QList<QUuid>{first.id});

    ShareSpec secure = share(ShareProtocol::webdavs, "127.0.0.1", "dav");
    secure.port = 8080;
    MountedVolume plain = volume("/gvfs/dav", "webdav", "dav://127.0.0.1:8080/dav");
    plain.port = 8080;
    plain.secure = false;
    // The only volume is on the right port but not secure, so the webdavs share gets nothing.
    QVERIFY(MountMatcher::assign({secure}, {plain}).isEmpty());
}

void TestMountMatcher::contestedVolumeGoesToFirstShare()
{
    const ShareSpec first = share(ShareProtocol::smb, "server", "Media");
    const ShareSpec second = share(ShareProtocol::smb, "SERVER.local", "/media");
    const MountedVolume only = volume("/mnt/media", "smbfs", "//server/Media");

    // Both shares key to "server" and "media", so whichever comes first in the share list takes
    // the one volume.
    const QHash<QUuid, MountedVolume> expected = {{first.id, only}};
    QCOMPARE(MountMatcher::assign({first, second}, {only}), expected);
    const QHash<QUuid, MountedVolume> reversed = {{second.id, only}};
    QCOMPARE(MountMatcher::assign({second, first}, {only}), reversed);
}

// Two lines on one share and two mounts of it: whatever the table's or the lines' order,
// a line keeps the mount it holds; a hold the table no longer lists, or that is not the
// line's share, counts for nothing.
void TestMountMatcher::aHeldVolumeStaysWithItsLine_data()
{
    // Each hold names the mount point a line held before; an empty string means no hold.
    QTest::addColumn<QString>("firstHolds");
    QTest::addColumn<QString>("secondHolds");
    QTest::addColumn<bool>("tableReversed");
    QTest::addColumn<QString>("firstGets");
    QTest::addColumn<QString>("secondGets");

    QTest::addRow("nothing held: list and table order") << "" << "" << false << "/mnt/one" << "/mnt/two";
    // The second line keeps /mnt/one, so the first line falls back to /mnt/two even though
    // /mnt/one comes first in the table.
    QTest::addRow("the second line holds the first mount") << "" << "/mnt/one" << false << "/mnt/two" << "/mnt/one";
    QTest::addRow("the first line holds the later mount") << "/mnt/two" << "" << false << "/mnt/two" << "/mnt/one";
    // With the table reversed, the holds still keep each line on its own mount instead of in table
    // order.
    QTest::addRow("both held, table reversed") << "/mnt/one" << "/mnt/two" << true << "/mnt/one" << "/mnt/two";
    // /mnt/gone is not in the table, so with the reversed table {other, two, one} the first line
    // takes the first fit, /mnt/two, and the second takes /mnt/one.
    QTest::addRow("a hold on a mount that is gone") << "/mnt/gone" << "" << true << "/mnt/two" << "/mnt/one";
    // /mnt/other does not match the first line's share, so the hold is ignored and plain list
    // order applies.
    QTest::addRow("a hold on another share's mount") << "/mnt/other" << "" << false << "/mnt/one" << "/mnt/two";
}

void TestMountMatcher::aHeldVolumeStaysWithItsLine()
{
    QFETCH(QString, firstHolds);
    QFETCH(QString, secondHolds);
    QFETCH(bool, tableReversed);
    const ShareSpec first = share(ShareProtocol::smb, "server", "Media");
    const ShareSpec second = share(ShareProtocol::smb, "server", "Media");
    const MountedVolume one = volume("/mnt/one", "smbfs", "//server/Media");
    // The account in this source does not matter, so both mounts fit both lines.
    const MountedVolume two = volume("/mnt/two", "smbfs", "//ann@server/Media");
    const MountedVolume other = volume("/mnt/other", "smbfs", "//server/Other");
    QHash<QUuid, QString> held;
    if (!firstHolds.isEmpty())
        held.insert(first.id, firstHolds);
    if (!secondHolds.isEmpty())
        held.insert(second.id, secondHolds);
    // "other" always comes first and fits neither line, so it tests that a volume that does not
    // fit is skipped.
    const QList<MountedVolume> table = tableReversed ? QList<MountedVolume>{other, two, one}
                                                     : QList<MountedVolume>{other, one, two};

    const QHash<QUuid, MountedVolume> assigned = MountMatcher::assign({first, second}, table, held);
    QTEST(assigned.value(first.id).mountPoint, "firstGets");
    QTEST(assigned.value(second.id).mountPoint, "secondGets");
    // Both lines get a volume in every row; a hold that is honoured or ignored never leaves a line
    // without one.
    QCOMPARE(assigned.size(), 2);
}

void TestMountMatcher::eachShareTakesFirstFreeVolume()
{
    const ShareSpec first = share(ShareProtocol::smb, "server", "Media");
    const ShareSpec second = share(ShareProtocol::smb, "server", "Media");
    const ShareSpec unmatched = share(ShareProtocol::smb, "server", "Other");
    const MountedVolume foreign = volume("/mnt/cifs", "cifs", "//server/Media");
    const MountedVolume a = volume("/mnt/media-1", "smbfs", "//server/Media");
    const MountedVolume b = volume("/mnt/media-2", "smbfs", "//ann@server/media");

    const QHash<QUuid, MountedVolume> expected = {{first.id, a}, {second.id, b}};
    // The cifs volume fits no one, "unmatched" takes nothing and uses nothing up, so first gets a
    // and second gets b, whose lower-case path and account are ignored.
    QCOMPARE(MountMatcher::assign({first, unmatched, second}, {foreign, a, b}), expected);
}

void TestMountMatcher::mountPointIsTakenOnce()
{
    // Two mounts stacked on one folder: once a share holds the folder, the other mount is not free.
    const ShareSpec media = share(ShareProtocol::smb, "server", "Media");
    const ShareSpec backup = share(ShareProtocol::smb, "backup", "Media");
    const MountedVolume lower = volume("/mnt/media", "smbfs", "//server/Media");
    const MountedVolume upper = volume("/mnt/media", "smbfs", "//backup/Media");

    const QHash<QUuid, MountedVolume> expected = {{media.id, lower}};
    // backup fits upper, but upper sits on /mnt/media, which media already holds, so backup gets
    // nothing.
    QCOMPARE(MountMatcher::assign({media, backup}, {lower, upper}), expected);
}

void TestMountMatcher::emptyListsGiveEmptyMap()
{
    const ShareSpec media = share(ShareProtocol::smb, "server", "Media");
    const MountedVolume mounted = volume("/mnt/media", "smbfs", "//server/Media");
    // No shares, or no volumes, both give an empty map rather than an error.
    QVERIFY(MountMatcher::assign({}, {mounted}).isEmpty());
    QVERIFY(MountMatcher::assign({media}, {}).isEmpty());
}

void TestMountMatcher::assignAgreesWithPairwiseRule()
{
    const QStringList hosts = {"nas", "NAS.local", "files", "[fe80::1]"};
    const QStringList paths = {"Media", "/media/", "Projects", ""};
    const QList<ShareProtocol> protocols = ShareProtocol::allCases();
    const QStringList types = {"smbfs", "afpfs", "nfs", "webdav", "cifs"};
    const QStringList mountPoints = {"/mnt/a", "/mnt/b", "/mnt/c", "/mnt/d", "/mnt/e", "/mnt/f"};

    // A fixed seed makes every run draw the same 200 rounds, so a failure can be reproduced.
    QRandomGenerator random(20240611);
    // bounded's upper limit is exclusive, so any element of the list can be picked.
    const auto pick = [&random](const auto &list) { return list.at(random.bounded(int(list.size()))); };
    for (int round = 0; round < 200; ++round) {
        QList<ShareSpec> shares;
        // Zero to seven shares, so some rounds test empty share lists.
        for (int i = random.bounded(8); i > 0; --i)
            shares.append(share(pick(protocols), pick(hosts), pick(paths)));
        QList<MountedVolume> volumes;
        // Up to seven volumes drawn from six folders, so some rounds repeat a folder and test its
        // one-owner rule.
        for (int i = random.bounded(8); i > 0; --i) {
            const QString type = pick(types);
            const QString host = pick(hosts);
            const QString path = pick(paths);
            // NFS sources take the "host:/path" form and the others the "//host/path" form; no
            // port or secure flag is ever set.
            const QString from = type == u"nfs" ? QStringLiteral("%1:/%2").arg(host, path)
                                                 : QStringLiteral("//%1/%2").arg(host, path);
            volumes.append(volume(pick(mountPoints), type, from));
        }
        // With no held map, assign must give exactly the pairwise greedy result.
        QCOMPARE(MountMatcher::assign(shares, volumes), assignPairwise(shares, volumes));
    }
}

// Runs the tests under a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestMountMatcher)
#include "tst_MountMatcher.moc"
