/*
 * Tests how GioMountTableSource::volumeFor turns a mount's root URI and local path into a
 * MountedVolume. It also checks that the result matches the share address it came from. volumeFor
 * expects no volume on rows whose fsType is empty. On the other rows it compares every parsed
 * field, then parses the matching address with ShareSpec::parse and requires MountMatcher::matches
 * to accept the pair. portAndScheme checks the port, including the scheme's default when the URI
 * has none, and the secure flag.
 */
#include "GioMountTableSource.h"
#include "MountMatcher.h"

#include <QTest>

class TestGioMountTableSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void volumeFor_data();
    void volumeFor();
    void portAndScheme_data();
    void portAndScheme();
};

void TestGioMountTableSource::volumeFor_data()
{
    QTest::addColumn<QString>("rootUri");
    QTest::addColumn<QString>("localPath");
    QTest::addColumn<QString>("fsType"); // empty: no volume
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("share");
    QTest::addColumn<QString>("matchingAddress"); // a share the volume must belong to

    // Every row that yields a volume shares this local path; it only needs to come back unchanged
    // as mountPoint.
    const QString fuse = QStringLiteral("/run/user/1000/gvfs/x");

    // For smb, dav and afp, from repeats the URI. The NFS rows rewrite it in host:/path form
    // instead.
    QTest::addRow("smb") << "smb://127.0.0.1:4455/media/" << fuse << "smbfs" << "smb://127.0.0.1:4455/media/"
                         << "127.0.0.1" << "" << "media" << "smb://127.0.0.1:4455/media";
    // From "WG;quill" only the part after the semicolon becomes user, and %20 is decoded in share.
    // The matching address names the host "nas" while the volume says "nas.local", and the two
    // must still match.
    QTest::addRow("smb with domain") << "smb://WG;quill@nas.local/Media%20Share/" << fuse << "smbfs"
                                     << "smb://WG;quill@nas.local/Media%20Share/" << "nas.local" << "quill"
                                     << "Media Share" << "smb://nas/Media Share";
    // An IPv6 host loses its brackets in host but keeps them in from.
    QTest::addRow("smb v6") << "smb://[::1]:4455/media/" << fuse << "smbfs" << "smb://[::1]:4455/media/"
                            << "::1" << "" << "media" << "smb://[::1]:4455/media";
    QTest::addRow("dav") << "dav://127.0.0.1:8080/media" << fuse << "webdav" << "dav://127.0.0.1:8080/media"
                         << "127.0.0.1" << "" << "media" << "http://127.0.0.1:8080/media";
    QTest::addRow("davs") << "davs://quill@127.0.0.1:8443/media" << fuse << "webdav"
                          << "davs://quill@127.0.0.1:8443/media" << "127.0.0.1" << "quill" << "media"
                          << "https://127.0.0.1:8443/media";
    // An NFS share is the export path without its leading slash: "/srv/media-nfs" gives
    // "srv/media-nfs".
    QTest::addRow("nfs") << "nfs://127.0.0.1/srv/media-nfs" << fuse << "nfs" << "127.0.0.1:/srv/media-nfs"
                         << "127.0.0.1" << "" << "srv/media-nfs" << "nfs://127.0.0.1/srv/media-nfs";
    // Percent-encoding is decoded and the trailing slash dropped: "with%20space/" gives share
    // "with space" and from "server:/with space".
    QTest::addRow("nfs encoded, trailing slash") << "nfs://server/with%20space/" << fuse << "nfs"
                                                 << "server:/with space" << "server" << "" << "with space"
                                                 << "nfs://server/with space";
    // The NFS from field keeps the brackets around an IPv6 host, so its colons stay apart from the
    // host:path colon.
    QTest::addRow("nfs v6") << "nfs://[fe80::1]/export" << fuse << "nfs" << "[fe80::1]:/export" << "fe80::1" << ""
                            << "export" << "nfs://[fe80::1]/export";
    // An export at the root gives an empty share and from "server:/". The matching address has no
    // path at all.
    QTest::addRow("nfs root") << "nfs://server/" << fuse << "nfs" << "server:/" << "server" << "" << ""
                              << "nfs://server";
    // An afp URI yields fsType afpfs, and its user appears in the volume but not in the matching
    // address.
    QTest::addRow("afp") << "afp://ann@mac.local/Backups" << fuse << "afpfs" << "afp://ann@mac.local/Backups"
                         << "mac.local" << "ann" << "Backups" << "afp://mac.local/Backups";

    QTest::addRow("no local path") << "smb://127.0.0.1/media/" << "" << "" << "" << "" << "" << "" << "";
    QTest::addRow("sftp") << "sftp://127.0.0.1/home" << fuse << "" << "" << "" << "" << "" << "";
    QTest::addRow("local disk") << "file:///media/usb" << "/media/usb" << "" << "" << "" << "" << "" << "";
}

void TestGioMountTableSource::volumeFor()
{
    QFETCH(QString, rootUri);
    QFETCH(QString, localPath);
    QFETCH(QString, fsType);
    QFETCH(QString, from);
    QFETCH(QString, host);
    QFETCH(QString, user);
    QFETCH(QString, share);
    QFETCH(QString, matchingAddress);

    const std::optional<MountedVolume> volume = GioMountTableSource::volumeFor(rootUri, localPath);
    // An empty expected fsType marks rows where volumeFor must return nothing; the other columns
    // are then ignored.
    if (fsType.isEmpty()) {
        QVERIFY(!volume);
        return;
    }
    QVERIFY(volume);
    QCOMPARE(volume->mountPoint, localPath);
    QCOMPARE(volume->fsType, fsType);
    QCOMPARE(volume->from, from);
    QCOMPARE(volume->host, host);
    QCOMPARE(volume->user, user);
    QCOMPARE(volume->share, share);

    // Parsing the matching address and matching it ties volumeFor's fields to what MountMatcher
    // compares.
    const std::optional<ShareSpec> spec = ShareSpec::parse(matchingAddress);
    QVERIFY(spec);
    QVERIFY(MountMatcher::matches(*spec, *volume));
}

// GVfs's URI keeps the port (none for the scheme's own) and whether WebDAV runs over TLS.
void TestGioMountTableSource::portAndScheme_data()
{
    QTest::addColumn<QString>("rootUri");
    QTest::addColumn<std::optional<int>>("port");
    QTest::addColumn<std::optional<bool>>("secure");
    // secure stays empty for smb and nfs. It is false for dav and true for davs.
    QTest::addRow("smb on its port") << "smb://127.0.0.1:4455/media/" << std::optional<int>(4455) << std::optional<bool>();
    // A missing port is filled with the scheme's default: 445 for smb, 80 for dav, 443 for davs
    // and 2049 for nfs.
    QTest::addRow("smb, default port") << "smb://nas/media/" << std::optional<int>(445) << std::optional<bool>();
    QTest::addRow("dav") << "dav://127.0.0.1:8080/dav" << std::optional<int>(8080) << std::optional<bool>(false);
    QTest::addRow("dav, default port") << "dav://host/dav" << std::optional<int>(80) << std::optional<bool>(false);
    QTest::addRow("davs, default port") << "davs://host/dav" << std::optional<int>(443) << std::optional<bool>(true);
    QTest::addRow("nfs") << "nfs://127.0.0.1/srv" << std::optional<int>(2049) << std::optional<bool>();
}

void TestGioMountTableSource::portAndScheme()
{
    QFETCH(QString, rootUri);
    QFETCH(std::optional<int>, port);
    QFETCH(std::optional<bool>, secure);
    // Any non-empty local path serves here, since only the URI decides port and secure.
    const std::optional<MountedVolume> volume = GioMountTableSource::volumeFor(rootUri, QStringLiteral("/gvfs/x"));
    QVERIFY(volume);
    QCOMPARE(volume->port, port);
    QCOMPARE(volume->secure, secure);
}

QTEST_GUILESS_MAIN(TestGioMountTableSource)
#include "tst_GioMountTableSource.moc"
