/*
 * Checks that MountTable::parseMountInfo turns mountinfo text into MountedVolume records, one for
 * each recognised network-share line, and that those records work with MountMatcher. Each test
 * feeds raw bytes to the parser, either a fixture file or a single line with a newline added. It
 * then compares the returned list against volumes written out by hand or built with
 * MountedVolume::make. The table-driven rows pin down the line grammar: six fixed fields, any
 * number of optional fields up to a lone dash, then the kernel type, the source and the super
 * options, with octal escapes decoded. A line that breaks the grammar, or that names a type
 * outside the recognised set, yields no volume rather than an error.
 */
#include "MountMatcher.h"
#include "MountTable.h"
#include "MountedVolumeText.h"

#include <QFile>
#include <QTest>

class TestMountTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesDesktopTable();
    void oneLine_data();
    void oneLine();
    void cifsVolumeMatchesSmbShare();
    void smbPortOption_data();
    void smbPortOption();
};

void TestMountTable::parsesDesktopTable()
{
    // QFINDTESTDATA looks for the fixture beside the test source or binary, and the QVERIFY stops
    // the test at once if it cannot be opened.
    QFile fixture(QFINDTESTDATA("fixtures/mountinfo-desktop.txt"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));

    const auto smb = std::optional<ShareProtocol>(ShareProtocol::smb);
    const auto nfs = std::optional<ShareProtocol>(ShareProtocol::nfs);
    const auto webdav = std::optional<ShareProtocol>(ShareProtocol::webdav);
    const auto afp = std::optional<ShareProtocol>(ShareProtocol::afp);
    // Each brace list gives, in order, the mount point, the presented type, the raw source, the
    // protocol, the host, the user and the share. The share has no leading or trailing slash, and
    // a port in the source, as with 8443, appears in neither host nor share.
    const QList<MountedVolume> expected = {
        {"/media/ann/Media Share", "smbfs", "//nas.local/Media Share", smb, "nas.local", "", "Media Share"},
        {"/mnt/projects", "smbfs", "//files/Projects", smb, "files", "", "Projects"},
        {"/mnt/home", "nfs", "server:/exports/home", nfs, "server", "", "exports/home"},
        {"/mnt/v6", "nfs", "[fe80::1]:/export", nfs, "fe80::1", "", "export"},
        {"/mnt/dav", "webdav", "http://dav.example.com/remote.php/dav/", webdav, "dav.example.com", "", "remote.php/dav"},
        {"/mnt/cloud", "webdav", "https://cloud.example.org:8443/dav", webdav, "cloud.example.org", "", "dav"},
        {"/mnt/tab\tand\\back", "afpfs", "afp://ann@mac.local/Backups", afp, "mac.local", "ann", "Backups"},
        {"/mnt/last", "smbfs", "//nas/Last", smb, "nas", "", "Last"},
    };
    // The whole list is compared at once, so an extra, missing or reordered volume fails the test,
    // as does any single field.
    QCOMPARE(MountTable::parseMountInfo(fixture.readAll()), expected);
}

void TestMountTable::oneLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<QString>("fsType"); // empty: the line gives no volume
    QTest::addColumn<QString>("from");

    // Six fixed fields (mount id, parent id, major:minor, root, mount point, mount options), one
    // optional field and the dash separator; each row appends the type, the source and the super
    // options.
    const QByteArray head = "36 28 0:50 / /mnt/x rw,relatime shared:9 - ";

    // Kernel type names map to a presented type: cifs and smb3 become smbfs, nfs4 becomes nfs,
    // davfs and fuse.davfs become webdav, and fuse.afpfs becomes afpfs.
    QTest::addRow("cifs") << head + "cifs //s/x rw" << "/mnt/x" << "smbfs" << "//s/x";
    QTest::addRow("smb3") << head + "smb3 //s/x rw" << "/mnt/x" << "smbfs" << "//s/x";
    QTest::addRow("nfs") << head + "nfs s:/x rw" << "/mnt/x" << "nfs" << "s:/x";
    QTest::addRow("nfs4") << head + "nfs4 s:/x rw" << "/mnt/x" << "nfs" << "s:/x";
    QTest::addRow("davfs") << head + "davfs http://s/x rw" << "/mnt/x" << "webdav" << "http://s/x";
    QTest::addRow("fuse.davfs") << head + "fuse.davfs http://s/x rw" << "/mnt/x" << "webdav" << "http://s/x";
    QTest::addRow("fuse.afpfs") << head + "fuse.afpfs afp://s/x rw" << "/mnt/x" << "afpfs" << "afp://s/x";

    // Only the listed kernel names count. GIO's FUSE mount, plain fuse, a local file system, an
    // upper-case CIFS and the presented name smbfs used as a kernel type all give an empty list.
    QTest::addRow("GIO's FUSE mount is not a volume") << head + "fuse.gvfsd-fuse gvfsd-fuse rw" << "" << "" << "";
    QTest::addRow("plain fuse") << head + "fuse http://s/x rw" << "" << "" << "";
    QTest::addRow("local file system") << head + "ext4 /dev/sda1 rw" << "" << "" << "";
    QTest::addRow("type names are exact") << head + "CIFS //s/x rw" << "" << "" << "";
    QTest::addRow("presented name is not a kernel type") << head + "smbfs //s/x rw" << "" << "" << "";

    // The separator is found after the fixed fields whatever the number of optional fields, from
    // none to several.
    QTest::addRow("no optional fields") << QByteArray("36 28 0:50 / /mnt/x rw - cifs //s/x rw")
                                        << "/mnt/x" << "smbfs" << "//s/x";
    QTest::addRow("several optional fields") << QByteArray("36 28 0:50 / /mnt/x rw shared:1 master:2 propagate_from:3 - cifs //s/x rw")
                                             << "/mnt/x" << "smbfs" << "//s/x";
    // The escapes \040, \011, \012 and \134 decode to space, tab, newline and backslash, in the
    // mount point and in the source alike.
    QTest::addRow("escapes in mount point and source")
        << QByteArray("36 28 0:50 / /mnt/a\\040b\\011c\\012d\\134e rw - cifs //s/x\\040y\\134z rw")
        << "/mnt/a b\tc\nd\\e" << "smbfs" << "//s/x y\\z";
    // Fields split on literal spaces before decoding, so the escaped " - " stays inside the mount
    // point and is not taken for the separator.
    QTest::addRow("escaped separator in mount point")
        << QByteArray("36 28 0:50 / /mnt/a\\040-\\040b rw - cifs //s/x rw") << "/mnt/a - b" << "smbfs" << "//s/x";
    QTest::addRow("any octal escape") << QByteArray("36 28 0:50 / /mnt/\\043x rw - cifs //s/x rw")
                                      << "/mnt/#x" << "smbfs" << "//s/x";
    // An escape needs three octal digits: "\09" has a non-octal digit and a trailing backslash has
    // none, so both stay as literal text.
    QTest::addRow("backslash without octal digits stays") << QByteArray("36 28 0:50 / /mnt/\\09x\\ rw - cifs //s/x rw")
                                                          << "/mnt/\\09x\\" << "smbfs" << "//s/x";
    // The decoded bytes are read as UTF-8, so the two-byte sequence becomes one character.
    QTest::addRow("UTF-8 mount point") << QByteArray("36 28 0:50 / /mnt/J\xc3\xb6rg rw - cifs //s/x rw")
                                       << "/mnt/Jörg" << "smbfs" << "//s/x";
    // Two spaces leave an empty source field, which still gives a volume with an empty source.
    QTest::addRow("empty source") << QByteArray("36 28 0:50 / /mnt/x rw - cifs  rw") << "/mnt/x" << "smbfs" << "";
    QTest::addRow("extra super option fields") << head + "cifs //s/x rw extra" << "/mnt/x" << "smbfs" << "//s/x";

    // The rows from here on must all give no volume: empty or binary input, missing fixed fields,
    // a missing or misplaced separator, a missing type, source or super options, a non-numeric
    // mount id, a device without a colon, or an empty mount point.
    QTest::addRow("empty") << QByteArray() << "" << "" << "";
    QTest::addRow("garbage") << QByteArray("\x01\xff garbage - cifs") << "" << "" << "";
    QTest::addRow("too few fields") << QByteArray("36 28 0:50 / /mnt/x") << "" << "" << "";
    QTest::addRow("no separator") << QByteArray("36 28 0:50 / /mnt/x rw shared:9 cifs //s/x rw") << "" << "" << "";
    QTest::addRow("nothing after separator") << QByteArray("36 28 0:50 / /mnt/x rw -") << "" << "" << "";
    QTest::addRow("no source after type") << head + "cifs" << "" << "" << "";
    QTest::addRow("no super options") << head + "cifs //s/x" << "" << "" << "";
    QTest::addRow("separator among fixed fields") << QByteArray("36 28 0:50 - cifs //s/x rw") << "" << "" << "";
    QTest::addRow("mount id not a number") << QByteArray("x 28 0:50 / /mnt/x rw - cifs //s/x rw") << "" << "" << "";
    QTest::addRow("device not major:minor") << QByteArray("36 28 50 / /mnt/x rw - cifs //s/x rw") << "" << "" << "";
    // Unlike an empty source, an empty mount point rejects the whole line.
    QTest::addRow("empty mount point") << QByteArray("36 28 0:50 /  rw - cifs //s/x rw") << "" << "" << "";
}

void TestMountTable::oneLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, mountPoint);
    QFETCH(QString, fsType);
    QFETCH(QString, from);

    // A row holds one line of the table, so the newline ends it just as it would in the real file.
    const QList<MountedVolume> volumes = MountTable::parseMountInfo(line + '\n');
    if (fsType.isEmpty()) {
        QCOMPARE(volumes, QList<MountedVolume>());
        return;
    }
    QCOMPARE(volumes.size(), 1);
    // make derives the protocol, host, user and share from the type and source, so a row needs
    // only three strings.
    QCOMPARE(volumes.first(), MountedVolume::make(mountPoint, fsType, from));
}

void TestMountTable::cifsVolumeMatchesSmbShare()
{
    // The kernel source differs from the spec below in letter case, in the host's ".local" suffix
    // and in the share's surrounding slashes, and the match must still hold.
    const QList<MountedVolume> volumes = MountTable::parseMountInfo(
        "101 28 0:55 / /media/ann/Media\\040Share rw shared:350 - cifs //NAS.local/media\\040share rw,username=ann\n");
    QCOMPARE(volumes.size(), 1);

    ShareSpec share{QUuid::createUuid(), "Media", ShareProtocol::smb, "nas", 445, "/Media Share/", "ann"};
    QVERIFY(MountMatcher::matches(share, volumes.first()));
    // Changing only the protocol breaks the match, because the cifs line yields an SMB volume.
    share.proto = ShareProtocol::afp;
    QVERIFY(!MountMatcher::matches(share, volumes.first()));
}

void TestMountTable::smbPortOption_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<std::optional<int>>("port");
    // No optional fields, so the type comes straight after the dash.
    const QByteArray head = "36 28 0:50 / /mnt/x rw - ";
    // The port is read from among the comma-separated super options. A value above 65535 gives no
    // port, and so does a non-SMB type even when it has a port option.
    QTest::addRow("port option") << head + "cifs //s/x rw,vers=3.1.1,port=4455,cache=strict" << std::optional<int>(4455);
    QTest::addRow("no port option") << head + "cifs //s/x rw,vers=3.1.1" << std::optional<int>();
    QTest::addRow("port out of range") << head + "cifs //s/x rw,port=70000" << std::optional<int>();
    QTest::addRow("not SMB") << head + "nfs4 s:/x rw,port=2049" << std::optional<int>();
}

// The kernel's own record of the port an SMB mount went through keeps a line on
// another port from taking it.
void TestMountTable::smbPortOption()
{
    QFETCH(QByteArray, line);
    QFETCH(std::optional<int>, port);
    const QList<MountedVolume> volumes = MountTable::parseMountInfo(line + '\n');
    QCOMPARE(volumes.size(), 1);
    QCOMPARE(volumes.first().port, port);
    if (port) {
        // Same host and share but one port above the one the kernel recorded: the matcher must
        // refuse it.
        const ShareSpec other{QUuid::createUuid(), "x", ShareProtocol::smb, "s", *port + 1, "x", QString()};
        QVERIFY(!MountMatcher::matches(other, volumes.first()));
    }
}

QTEST_GUILESS_MAIN(TestMountTable)
#include "tst_MountTable.moc"
