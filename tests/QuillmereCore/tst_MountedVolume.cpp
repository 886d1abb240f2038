/*
 * Tests MountedVolume's parsing and naming. parseSource splits a mount source into host, user and
 * share; make fills in the protocol and source parts from a presented type and a source;
 * displayName picks a name to show. The free toString overload lets QCOMPARE print a Source when a
 * comparison fails. Each data function lists cases grouped by rule, and its slot fetches one row
 * and compares the result with a value built from that row.
 */
#include "MountedVolume.h"
#include "MountedVolumeText.h"

#include <QTest>

// QTest finds this overload during QCOMPARE on Source values. QTest::toString returns a newly
// allocated buffer, which the framework frees after printing it.
char *toString(const MountedVolume::Source &source)
{
    return QTest::toString(QStringLiteral("host “%1”, user “%2”, share “%3”")
                               .arg(source.host, source.user, source.share));
}

class TestMountedVolume : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseSource_data();
    void parseSource();
    void makeTakesProtocolFromType_data();
    void makeTakesProtocolFromType();
    void displayName_data();
    void displayName();
};

void TestMountedVolume::parseSource_data()
{
    QTest::addColumn<QString>("fsType");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("share");

    const QString smb = QStringLiteral("smbfs");
    const QString nfs = QStringLiteral("nfs");
    const QString webdav = QStringLiteral("webdav");

    // user information
    QTest::addRow("percent-encoded share") << smb << "//guest@server/Media%20Share" << "server" << "guest" << "Media Share";
    // A domain ending in ';' before the user is removed, leaving only the user name.
    QTest::addRow("domain before user") << smb << "//WORKGROUP;guest@server/Projects" << "server" << "guest" << "Projects";
    QTest::addRow("no share") << smb << "//guest@server" << "server" << "guest" << "";
    QTest::addRow("password dropped") << smb << "//guest:secret@server/Share" << "server" << "guest" << "Share";
    // The password is dropped before the domain is split off, so a ';' inside the password is
    // never read as a domain mark. For example, "DOM;guest:pa;ss" becomes "DOM;guest" and then
    // "guest".
    QTest::addRow("domain removed after password") << smb << "//DOM;guest:pa;ss@server/Share" << "server" << "guest" << "Share";
    // The user information ends at the last '@', so "guest:p@ss" is read as a whole and the host
    // is "server".
    QTest::addRow("@ in password: last @ splits") << smb << "//guest:p@ss@server/Share" << "server" << "guest" << "Share";
    QTest::addRow("empty user") << smb << "//@server/Share" << "server" << "" << "Share";
    QTest::addRow("percent-encoded user") << smb << "//j%C3%B6rg@server/Share" << "server" << "jörg" << "Share";
    QTest::addRow("no user") << smb << "//server/Share" << "server" << "" << "Share";

    // host and port
    QTest::addRow("bracketed IPv6 with port") << smb << "//guest@[fe80::1]:445/Share" << "fe80::1" << "guest" << "Share";
    QTest::addRow("bare IPv6 stays whole") << smb << "//guest@fe80::1/Share" << "fe80::1" << "guest" << "Share";
    // A port is removed only when it reads as an integer that fits in 64 bits. "+445" qualifies;
    // "abc", an empty port and a twenty-digit number do not, and these stay part of the host.
    QTest::addRow("non-numeric port kept") << smb << "//guest@server:abc/Share" << "server:abc" << "guest" << "Share";
    QTest::addRow("empty port kept") << smb << "//guest@server:/Share" << "server:" << "guest" << "Share";
    QTest::addRow("signed port dropped") << smb << "//server:+445/Share" << "server" << "" << "Share";
    QTest::addRow("port beyond 64 bits kept") << smb << "//server:99999999999999999999/Share"
                                              << "server:99999999999999999999" << "" << "Share";
    QTest::addRow("[ without ] stays whole") << smb << "//[fe80::1/Share" << "[fe80::1" << "" << "Share";
    // A URL scheme is removed for any type. WebDAV paths keep their inner slashes and lose the
    // trailing one.
    QTest::addRow("URL scheme dropped") << smb << "smb://guest@server:445/Share" << "server" << "guest" << "Share";
    QTest::addRow("webdav URL") << webdav << "http://server:8080/dav/files/" << "server" << "" << "dav/files";
    QTest::addRow("webdav URL with user") << webdav << "https://ann@dav.example.com/remote.php/dav/"
                                          << "dav.example.com" << "ann" << "remote.php/dav";

    // percent decoding
    QTest::addRow("stray percent sign left as is") << smb << "//server/100%" << "server" << "" << "100%";
    QTest::addRow("percent sign without hex digits left as is") << smb << "//server/a%zzb" << "server" << "" << "a%zzb";
    QTest::addRow("bytes that are not UTF-8 left as is") << smb << "//server/%FF" << "server" << "" << "%FF";
    // Slashes are trimmed after decoding, so an encoded trailing slash is removed as well.
    QTest::addRow("encoded slash trimmed after decoding") << smb << "//server/Share%2F" << "server" << "" << "Share";
    QTest::addRow("percent-encoded host") << smb << "//serv%65r/Share" << "server" << "" << "Share";

    // NFS kernel form
    QTest::addRow("nfs export") << nfs << "server:/exports/home" << "server" << "" << "exports/home";
    QTest::addRow("nfs without colon uses the general rule") << nfs << "server/exports" << "server" << "" << "exports";
    QTest::addRow("nfs is not percent-decoded") << nfs << "server:/my%20export" << "server" << "" << "my%20export";
    QTest::addRow("nfs bracketed IPv6") << nfs << "[fe80::1]:/export" << "fe80::1" << "" << "export";
    QTest::addRow("nfs bracketed IPv6, nested export") << nfs << "[2001:db8::5]:/srv/nfs/" << "2001:db8::5" << "" << "srv/nfs";
    QTest::addRow("nfs root export") << nfs << "server:/" << "server" << "" << "";
    // With type smbfs the same text follows the general rule, and "server:" keeps its empty port.
    QTest::addRow("nfs rule only for type nfs") << smb << "server:/exports" << "server:" << "" << "exports";

    QTest::addRow("empty source") << smb << "" << "" << "" << "";
}

void TestMountedVolume::parseSource()
{
    QFETCH(QString, fsType);
    QFETCH(QString, from);
    QFETCH(QString, host);
    QFETCH(QString, user);
    QFETCH(QString, share);

    const MountedVolume::Source expected{host, user, share};
    QCOMPARE(MountedVolume::parseSource(from, fsType), expected);
}

void TestMountedVolume::makeTakesProtocolFromType_data()
{
    QTest::addColumn<QString>("fsType");
    QTest::addColumn<std::optional<ShareProtocol>>("proto");

    QTest::addRow("smbfs") << "smbfs" << std::optional<ShareProtocol>(ShareProtocol::smb);
    QTest::addRow("afpfs") << "afpfs" << std::optional<ShareProtocol>(ShareProtocol::afp);
    QTest::addRow("nfs") << "nfs" << std::optional<ShareProtocol>(ShareProtocol::nfs);
    QTest::addRow("webdav") << "webdav" << std::optional<ShareProtocol>(ShareProtocol::webdav);
    // Only presented names give a protocol. The kernel name cifs gives none, and so does an
    // upper-case name.
    QTest::addRow("cifs has no protocol") << "cifs" << std::optional<ShareProtocol>();
    QTest::addRow("type names are case-sensitive") << "SMBFS" << std::optional<ShareProtocol>();
}

void TestMountedVolume::makeTakesProtocolFromType()
{
    QFETCH(QString, fsType);
    QFETCH(std::optional<ShareProtocol>, proto);

    const QString from = QStringLiteral("//ann@server/Share");
    const MountedVolume volume = MountedVolume::make(QStringLiteral("/media/Share"), fsType, from);
    const MountedVolume expected{QStringLiteral("/media/Share"), fsType, from, proto,
                                 QStringLiteral("server"), QStringLiteral("ann"), QStringLiteral("Share")};
    QCOMPARE(volume, expected);
    // A volume's id is its mount point.
    QCOMPARE(volume.id(), QStringLiteral("/media/Share"));
}

void TestMountedVolume::displayName_data()
{
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<QString>("systemName");
    QTest::addColumn<QString>("name");

    // The name is the last non-empty path component. A path of only slashes, or "/" itself, shows
    // as "/", and an empty path stays empty.
    QTest::addRow("last component") << "/Volumes/Share" << "" << "Share";
    QTest::addRow("trailing slash ignored") << "/media/ann/Media Share//" << "" << "Media Share";
    QTest::addRow("root stays root") << "/" << "" << "/";
    QTest::addRow("only slashes") << "///" << "" << "/";
    QTest::addRow("relative") << "Share" << "" << "Share";
    QTest::addRow("empty") << "" << "" << "";
    // A non-empty system name wins over the mount point, which here is a FUSE folder full of
    // options.
    QTest::addRow("the system's name over a FUSE folder")
        << "/run/user/1000/gvfs/smb-share:port=4460,server=127.0.0.1,share=alpha,user=quser" << "alpha on 127.0.0.1"
        << "alpha on 127.0.0.1";
}

void TestMountedVolume::displayName()
{
    QFETCH(QString, mountPoint);
    QFETCH(QString, systemName);
    QFETCH(QString, name);

    // Only the mount point and the name are set, so the result depends on just these two fields.
    MountedVolume volume;
    volume.mountPoint = mountPoint;
    volume.name = systemName;
    QCOMPARE(volume.displayName(), name);
}

QTEST_GUILESS_MAIN(TestMountedVolume)
#include "tst_MountedVolume.moc"
