/*
 * Tests for ShareProtocol, the wrapper around five protocol values. table checks every
 * per-protocol attribute against one row per value, and allCasesInDeclaredOrder checks the order
 * of allCases(). Three lookups from text are also covered: fromRawValue is exact, fromScheme
 * accepts aliases case-insensitively, and fromFsType matches lowercase filesystem type names only.
 * Each lookup returns an empty optional when nothing matches, which the data rows write as an
 * empty raw string.
 */
#include "ShareProtocol.h"

#include <QTest>

class TestShareProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void table_data();
    void table();
    void allCasesInDeclaredOrder();
    void fromRawValueIsExact();
    void fromScheme_data();
    void fromScheme();
    void fromFsType_data();
    void fromFsType();
};

// One row per protocol. The two WebDAV values share the fsType and service type but differ in URL
// scheme and default port (80 against 443). Only NFS reports supportsUser false, which is why the
// draft and spec tests drop an NFS user from addresses.
void TestShareProtocol::table_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("fsType");
    QTest::addColumn<QString>("bonjour");
    QTest::addColumn<bool>("supportsUser");

    QTest::addRow("smb") << int(ShareProtocol::smb) << "smb" << "smb" << 445 << "SMB" << "smbfs" << "_smb._tcp" << true;
    QTest::addRow("afp") << int(ShareProtocol::afp) << "afp" << "afp" << 548 << "AFP" << "afpfs" << "_afpovertcp._tcp" << true;
    QTest::addRow("nfs") << int(ShareProtocol::nfs) << "nfs" << "nfs" << 2049 << "NFS" << "nfs" << "_nfs._tcp" << false;
    QTest::addRow("webdav") << int(ShareProtocol::webdav) << "webdav" << "http" << 80 << "WebDAV" << "webdav" << "_webdav._tcp" << true;
    QTest::addRow("webdavs") << int(ShareProtocol::webdavs) << "webdavs" << "https" << 443 << "WebDAV (TLS)" << "webdav" << "_webdav._tcp" << true;
}

// rawValue() and id() are checked against the same column, so the two must stay identical.
void TestShareProtocol::table()
{
    QFETCH(int, value);
    const ShareProtocol proto(static_cast<ShareProtocol::Value>(value));
    QTEST(proto.rawValue(), "raw");
    QTEST(proto.id(), "raw");
    QTEST(proto.urlScheme(), "scheme");
    QTEST(proto.defaultPort(), "port");
    QTEST(proto.label(), "label");
    QTEST(proto.fsTypeName(), "fsType");
    QTEST(proto.bonjourType(), "bonjour");
    QTEST(proto.supportsUser(), "supportsUser");
}

// The list is compared exactly, so reordering or adding a case fails here.
void TestShareProtocol::allCasesInDeclaredOrder()
{
    QStringList raws;
    for (const ShareProtocol proto : ShareProtocol::allCases())
        raws << proto.rawValue();
    QCOMPARE(raws, QStringList({"smb", "afp", "nfs", "webdav", "webdavs"}));
}

// Every case must come back from its own raw value. The rejected inputs show that no case folding,
// scheme alias such as "http" or trimming is applied.
void TestShareProtocol::fromRawValueIsExact()
{
    for (const ShareProtocol proto : ShareProtocol::allCases())
        QCOMPARE(ShareProtocol::fromRawValue(proto.rawValue()).value().value(), proto.value());
    QVERIFY(!ShareProtocol::fromRawValue(u"SMB"));
    QVERIFY(!ShareProtocol::fromRawValue(u"http"));
    QVERIFY(!ShareProtocol::fromRawValue(u" smb"));
    QVERIFY(!ShareProtocol::fromRawValue(u""));
}

// Aliases: "CIFS" gives smb, "http" and "dav" give webdav, "https" and "davs" give webdavs. Case
// is ignored, but a leading blank or a suffix such as "smb2" is not.
void TestShareProtocol::fromScheme_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("raw"); // empty: no protocol

    QTest::addRow("smb") << "smb" << "smb";
    QTest::addRow("CIFS") << "CIFS" << "smb";
    QTest::addRow("afp") << "afp" << "afp";
    QTest::addRow("nfs") << "NFS" << "nfs";
    QTest::addRow("Http") << "Http" << "webdav";
    QTest::addRow("webdav") << "webdav" << "webdav";
    QTest::addRow("dav") << "dav" << "webdav";
    QTest::addRow("https") << "https" << "webdavs";
    QTest::addRow("webdavs") << "WebDAVs" << "webdavs";
    QTest::addRow("DAVS") << "DAVS" << "webdavs";
    QTest::addRow("leading blank") << " smb" << "";
    QTest::addRow("smb2") << "smb2" << "";
    QTest::addRow("ftp") << "ftp" << "";
    QTest::addRow("empty") << "" << "";
}

void TestShareProtocol::fromScheme()
{
    QFETCH(QString, word);
    QFETCH(QString, raw);
    const std::optional<ShareProtocol> proto = ShareProtocol::fromScheme(word);
    QCOMPARE(proto ? proto->rawValue() : QString(), raw);
}

// Both WebDAV values report "webdav" as their fsType, so the reverse lookup can give only one, and
// it gives plain webdav. Matching is case-sensitive ("SMBFS" fails), and there is no "cifs" alias.
void TestShareProtocol::fromFsType_data()
{
    QTest::addColumn<QString>("fsType");
    QTest::addColumn<QString>("raw");

    QTest::addRow("smbfs") << "smbfs" << "smb";
    QTest::addRow("afpfs") << "afpfs" << "afp";
    QTest::addRow("nfs") << "nfs" << "nfs";
    QTest::addRow("webdav never webdavs") << "webdav" << "webdav";
    QTest::addRow("SMBFS") << "SMBFS" << "";
    QTest::addRow("cifs") << "cifs" << "";
    QTest::addRow("empty") << "" << "";
}

void TestShareProtocol::fromFsType()
{
    QFETCH(QString, fsType);
    QFETCH(QString, raw);
    const std::optional<ShareProtocol> proto = ShareProtocol::fromFsType(fsType);
    QCOMPARE(proto ? proto->rawValue() : QString(), raw);
}

QTEST_GUILESS_MAIN(TestShareProtocol)
#include "tst_ShareProtocol.moc"
