#include "ShareAddress.h"
#include "ShareDraft.h"
#include "ShareSpec.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using ProblemKind = ShareAddress::Problem::Kind;
Q_DECLARE_METATYPE(ProblemKind)

class TestShareAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parses_data();
    void parses();
    void problems_data();
    void problems();
    void passwordLeavesNoTrace();
    void resultHoldsExactlyOneSide();
    void specOfAnAddress();
    void invisibleCharactersLeaveNoTrace_data();
    void invisibleCharactersLeaveNoTrace();
    void bracketed_data();
    void bracketed();
    void replacingScheme_data();
    void replacingScheme();
};

void TestShareAddress::parses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("proto");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port"); // -1: none
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("hadPassword");
    QTest::addColumn<QString>("path");

    QTest::addRow("bare server/share") << "server/share" << "smb" << "server" << -1 << "" << false << "share";
    QTest::addRow("bare server") << "server" << "smb" << "server" << -1 << "" << false << "";
    QTest::addRow("surrounding blanks") << "  \tsmb://nas/x \n" << "smb" << "nas" << -1 << "" << false << "x";
    QTest::addRow("UNC path") << "\\\\server\\share\\sub" << "smb" << "server" << -1 << "" << false << "share/sub";
    QTest::addRow("UNC with forward slash") << "\\\\server/share\\sub" << "smb" << "server" << -1 << "" << false << "share/sub";
    QTest::addRow("network path") << "//server/share" << "smb" << "server" << -1 << "" << false << "share";
    QTest::addRow("letter case kept") << "SMB://Server/Share" << "smb" << "Server" << -1 << "" << false << "Share";
    QTest::addRow("cifs alias") << "CIFS://host/x" << "smb" << "host" << -1 << "" << false << "x";
    QTest::addRow("afp") << "afp://mac.local/Public/" << "afp" << "mac.local" << -1 << "" << false << "Public";
    QTest::addRow("dav alias") << "dav://h/p" << "webdav" << "h" << -1 << "" << false << "p";
    QTest::addRow("davs alias") << "DAVS://h:8443" << "webdavs" << "h" << 8443 << "" << false << "";
    QTest::addRow("empty port text") << "smb://host:/x" << "smb" << "host" << -1 << "" << false << "x";
    QTest::addRow("signed port") << "smb://host:+445/x" << "smb" << "host" << 445 << "" << false << "x";
    QTest::addRow("highest port") << "smb://host:65535" << "smb" << "host" << 65535 << "" << false << "";
    QTest::addRow("leading zeros") << "smb://host:0445/x" << "smb" << "host" << 445 << "" << false << "x";
    QTest::addRow("bare host with port") << "nas:10445/share" << "smb" << "nas" << 10445 << "" << false << "share";
    QTest::addRow("user without password") << "smb://guest@host/x" << "smb" << "host" << -1 << "guest" << false << "x";
    QTest::addRow("empty password") << "smb://guest:@host/x" << "smb" << "host" << -1 << "guest" << false << "x";
    QTest::addRow("last @ splits") << "smb://dom;guest@corp@host/x" << "smb" << "host" << -1 << "dom;guest@corp" << false << "x";
    QTest::addRow("user decoded") << "smb://dom%3Bguest@host/x" << "smb" << "host" << -1 << "dom;guest" << false << "x";
    QTest::addRow("user malformed escape") << "smb://a%zz@host/x" << "smb" << "host" << -1 << "a%zz" << false << "x";
    QTest::addRow("user untrimmed") << "smb://%20guest@host/x" << "smb" << "host" << -1 << " guest" << false << "x";
    QTest::addRow("empty user info") << "smb://@host/x" << "smb" << "host" << -1 << "" << false << "x";
    QTest::addRow("IPv6 with zone and port") << "smb://[fe80::1%25eth0]:10445/Media" << "smb" << "fe80::1%eth0" << 10445 << "" << false << "Media";
    QTest::addRow("junk after bracket") << "smb://[fe80::1]junk/x" << "smb" << "fe80::1" << -1 << "" << false << "x";
    QTest::addRow("bracket with empty port") << "smb://[fe80::1]:/x" << "smb" << "fe80::1" << -1 << "" << false << "x";
    QTest::addRow("bare IPv6") << "smb://fe80::1/x" << "smb" << "fe80::1" << -1 << "" << false << "x";
    QTest::addRow("WebDAV query and fragment") << "https://host/remote/dav/?a=1#top" << "webdavs" << "host" << -1 << "" << false << "remote/dav";
    QTest::addRow("WebDAV fragment first") << "http://host/a#b?c" << "webdav" << "host" << -1 << "" << false << "a";
    QTest::addRow("WebDAV query in authority") << "http://host?x/y" << "webdav" << "host" << -1 << "" << false << "";
    QTest::addRow("SMB keeps ? in path") << "smb://host/share?x" << "smb" << "host" << -1 << "" << false << "share?x";
    QTest::addRow("SMB keeps # in path") << "smb://host/a#b" << "smb" << "host" << -1 << "" << false << "a#b";
    QTest::addRow("NFS drops the user") << "nfs://root@host/export/data" << "nfs" << "host" << -1 << "" << false << "export/data";
    QTest::addRow("NFS keeps the password flag") << "nfs://root:pw@host/export" << "nfs" << "host" << -1 << "" << true << "export";
    QTest::addRow("decoded host and path") << "smb://my%20server/My%20Share" << "smb" << "my server" << -1 << "" << false << "My Share";
    QTest::addRow("malformed path escape") << "smb://host/50%zz" << "smb" << "host" << -1 << "" << false << "50%zz";
    QTest::addRow("truncated path escape") << "smb://host/a%2" << "smb" << "host" << -1 << "" << false << "a%2";
    QTest::addRow("non-UTF-8 escape kept") << "smb://host/a%FF" << "smb" << "host" << -1 << "" << false << "a%FF";
    QTest::addRow("UTF-8 escape") << "smb://host/B%C3%BCcher" << "smb" << "host" << -1 << "" << false << QStringLiteral("Bücher");
    QTest::addRow("host decoded then trimmed") << "smb://%20nas%09/x" << "smb" << "nas" << -1 << "" << false << "x";
    QTest::addRow("decoded slashes trimmed") << "smb://host/%2Fshare%2F" << "smb" << "host" << -1 << "" << false << "share";
    QTest::addRow("inner slashes kept") << "smb://host//a//b//" << "smb" << "host" << -1 << "" << false << "a//b";
}

void TestShareAddress::parses()
{
    QFETCH(QString, text);
    const ShareAddress::ParseResult result = ShareAddress::parse(text);
    QVERIFY(result.ok());
    QVERIFY(!result.problem);
    const ShareAddress &address = *result.address;
    QTEST(address.proto.rawValue(), "proto");
    QTEST(address.host, "host");
    QTEST(address.port.value_or(-1), "port");
    QTEST(address.user, "user");
    QTEST(address.hadPassword, "hadPassword");
    QTEST(address.path, "path");
}

void TestShareAddress::problems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ProblemKind>("kind");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("message");

    QTest::addRow("empty") << "" << ProblemKind::empty << "" << "Type or paste an address";
    QTest::addRow("blanks and a line break") << "   \n" << ProblemKind::empty << "" << "Type or paste an address";
    QTest::addRow("ftp") << "ftp://host/x" << ProblemKind::unsupportedScheme << "ftp"
                         << QStringLiteral("“ftp://” isn’t a file-sharing address");
    QTest::addRow("FTP as typed") << "FTP://host" << ProblemKind::unsupportedScheme << "FTP"
                                  << QStringLiteral("“FTP://” isn’t a file-sharing address");
    QTest::addRow("empty scheme") << "://host" << ProblemKind::unsupportedScheme << ""
                                  << QStringLiteral("“://” isn’t a file-sharing address");
    QTest::addRow("scheme before host check") << "ftp://" << ProblemKind::unsupportedScheme << "ftp"
                                              << QStringLiteral("“ftp://” isn’t a file-sharing address");
    QTest::addRow("scheme only") << "smb://" << ProblemKind::missingHost << "" << "Add a server name";
    QTest::addRow("user only") << "smb://@/share" << ProblemKind::missingHost << "" << "Add a server name";
    QTest::addRow("unclosed bracket") << "smb://[fe80::1/share" << ProblemKind::unclosedBracket << ""
                                      << "Add the closing “]” after the server’s address";
    QTest::addRow("unclosed bracket, being typed") << "http://[::1" << ProblemKind::unclosedBracket << ""
                                                   << "Add the closing “]” after the server’s address";
    QTest::addRow("unclosed bracket, empty") << "smb://[" << ProblemKind::unclosedBracket << ""
                                             << "Add the closing “]” after the server’s address";
    QTest::addRow("empty brackets") << "smb://[]/x" << ProblemKind::missingHost << "" << "Add a server name";
    QTest::addRow("blank host") << "smb://%20%20/x" << ProblemKind::missingHost << "" << "Add a server name";
    QTest::addRow("host before port") << "smb://:abc" << ProblemKind::missingHost << "" << "Add a server name";
    QTest::addRow("port without host") << "smb://:445/x" << ProblemKind::missingHost << "" << "Add a server name";
    QTest::addRow("letters") << "smb://host:abc/x" << ProblemKind::badPort << "abc"
                             << QStringLiteral("“abc” isn’t a port number");
    QTest::addRow("zero") << "smb://host:0" << ProblemKind::badPort << "0" << QStringLiteral("“0” isn’t a port number");
    QTest::addRow("too high") << "smb://host:65536" << ProblemKind::badPort << "65536"
                              << QStringLiteral("“65536” isn’t a port number");
    QTest::addRow("far too high") << "smb://host:99999999999999999999" << ProblemKind::badPort << "99999999999999999999"
                                  << QStringLiteral("“99999999999999999999” isn’t a port number");
    QTest::addRow("negative") << "smb://host:-445" << ProblemKind::badPort << "-445"
                              << QStringLiteral("“-445” isn’t a port number");
    QTest::addRow("sign alone") << "smb://host:+" << ProblemKind::badPort << "+" << QStringLiteral("“+” isn’t a port number");
    QTest::addRow("blank in port") << "smb://host: 445/x" << ProblemKind::badPort << " 445"
                                   << QStringLiteral("“ 445” isn’t a port number");
    QTest::addRow("bracketed bad port") << "smb://[fe80::1]:x1/s" << ProblemKind::badPort << "x1"
                                        << QStringLiteral("“x1” isn’t a port number");
}

void TestShareAddress::problems()
{
    QFETCH(QString, text);
    QFETCH(ProblemKind, kind);
    QFETCH(QString, payload);
    const ShareAddress::ParseResult result = ShareAddress::parse(text);
    QVERIFY(!result.ok());
    QVERIFY(result.problem);
    QCOMPARE(result.problem->kind, kind);
    QCOMPARE(result.problem->payload, payload);
    QTEST(result.problem->message(), "message");
}

void TestShareAddress::passwordLeavesNoTrace()
{
    const ShareAddress::ParseResult result = ShareAddress::parse(QStringLiteral("smb://guest:s3cr%65t@host/x"));
    QVERIFY(result.ok());
    QCOMPARE(result.address->user, QStringLiteral("guest"));
    QCOMPARE(result.address->hadPassword, true);
    for (const QString &field : {result.address->host, result.address->user, result.address->path}) {
        QVERIFY(!field.contains(QStringLiteral("s3cr")));
        QVERIFY(!field.contains(QStringLiteral("secret")));
    }
    QVERIFY(!result.address->spec().displayURL().contains(QStringLiteral("s3cr")));
}

void TestShareAddress::resultHoldsExactlyOneSide()
{
    const ShareAddress::ParseResult good = ShareAddress::parse(QStringLiteral("nas/share"));
    QVERIFY(good.address && !good.problem);
    const ShareAddress::ParseResult bad = ShareAddress::parse(QStringLiteral("smb://"));
    QVERIFY(!bad.address && bad.problem);
    QCOMPARE(ShareAddress::parse(QStringLiteral("nas/share")), good);
    QVERIFY(!(ShareAddress::parse(QStringLiteral("nas/other")) == good));
    QCOMPARE(*bad.problem, ShareAddress::Problem::missingHost());
    QVERIFY(!(ShareAddress::Problem::badPort(QStringLiteral("1")) == ShareAddress::Problem::badPort(QStringLiteral("2"))));
}

void TestShareAddress::specOfAnAddress()
{
    const ShareAddress address = *ShareAddress::parse(QStringLiteral("afp://guest:pw@[fe80::1]:10548/Media/Photos/")).address;
    QVERIFY(address.isIPv6());
    const ShareSpec spec = address.spec();
    QVERIFY(!spec.id.isNull());
    QVERIFY(address.spec().id != spec.id);
    QCOMPARE(spec.name, QStringLiteral("Photos"));
    QCOMPARE(spec.proto.value(), ShareProtocol::afp);
    QCOMPARE(spec.host, QStringLiteral("fe80::1"));
    QCOMPARE(spec.port.value_or(-1), 10548);
    QCOMPARE(spec.path, QStringLiteral("Media/Photos"));
    QCOMPARE(spec.user, QStringLiteral("guest"));
    QCOMPARE(spec.askEveryTime, false);
    QCOMPARE(spec.keepConnected, true);

    const ShareSpec hostNamed = ShareAddress::parse(QStringLiteral("https://dav.example")).address->spec();
    QCOMPARE(hostNamed.name, QStringLiteral("dav.example"));
    QVERIFY(!ShareAddress::parse(QStringLiteral("nas")).address->isIPv6());
}

void TestShareAddress::invisibleCharactersLeaveNoTrace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("path");

    QTest::addRow("byte-order mark before the address")
        << QStringLiteral("\uFEFFsmb://nas/share") << "nas" << "" << "share";
    QTest::addRow("byte-order mark before each part")
        << QStringLiteral("smb://\uFEFFann@\uFEFFnas/\uFEFFshare") << "nas" << "ann" << "share";
    QTest::addRow("byte-order marks as escapes")
        << QStringLiteral("smb://%EF%BB%BFann@%EF%BB%BFnas/%EF%BB%BFshare") << "nas" << "ann" << "share";
    QTest::addRow("zero-width space and word joiner")
        << QStringLiteral("\u200B\\\\na\u200Bs\\sha\u2060re\u2060") << "nas" << "" << "share";
    QTest::addRow("a script's joiners stay")
        << QStringLiteral("smb://nas/\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645") << "nas" << ""
        << QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645");
}

// Invisible characters pasted with an address do not reach the line, so that the line
// reads back from its file as it was saved.
void TestShareAddress::invisibleCharactersLeaveNoTrace()
{
    QFETCH(QString, text);
    const ShareAddress::ParseResult result = ShareAddress::parse(text);
    QVERIFY(result.ok());
    QTEST(result.address->host, "host");
    QTEST(result.address->user, "user");
    QTEST(result.address->path, "path");

    const ShareDraft draft{text, QStringLiteral("\uFEFFStudio\u200B"), false, true};
    const std::optional<ShareSpec> spec = draft.spec(QUuid::createUuid());
    QVERIFY(spec);
    QCOMPARE(spec->name, QStringLiteral("Studio"));
    const QByteArray saved = QJsonDocument(spec->toJson()).toJson();
    QCOMPARE(ShareSpec::fromJson(QJsonDocument::fromJson(saved).object()), spec);
}

void TestShareAddress::bracketed_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("expected");

    QTest::addRow("IPv6") << "fe80::1" << "[fe80::1]";
    QTest::addRow("already bracketed") << "[fe80::1]" << "[fe80::1]";
    QTest::addRow("name") << "host" << "host";
    QTest::addRow("empty") << "" << "";
}

void TestShareAddress::bracketed()
{
    QFETCH(QString, host);
    QTEST(ShareAddress::bracketed(host), "expected");
}

void TestShareAddress::replacingScheme_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("proto");
    QTest::addColumn<QString>("expected");

    QTest::addRow("everything else kept") << "smb://guest@host:445/share" << int(ShareProtocol::afp)
                                          << "afp://guest@host:445/share";
    QTest::addRow("UNC") << "\\\\host\\share" << int(ShareProtocol::webdavs) << "https://host/share";
    QTest::addRow("network path") << "//host/share" << int(ShareProtocol::nfs) << "nfs://host/share";
    QTest::addRow("bare text") << " host/share\n" << int(ShareProtocol::webdav) << "http://host/share";
    QTest::addRow("unknown scheme replaced") << "ftp://host/x?y#z" << int(ShareProtocol::smb) << "smb://host/x?y#z";
    QTest::addRow("first separator only") << "https://host/a://b" << int(ShareProtocol::smb) << "smb://host/a://b";
    QTest::addRow("empty") << "" << int(ShareProtocol::afp) << "afp://";
    // Characters that cannot be seen go first, or they hide the separator from the switch.
    QTest::addRow("zero-width space in the separator")
        << QStringLiteral("smb:/\u200B/nas/share") << int(ShareProtocol::nfs) << "nfs://nas/share";
    QTest::addRow("zero-width space in a UNC path")
        << QStringLiteral("\\\u200B\\nas\\share") << int(ShareProtocol::smb) << "smb://nas/share";
    QTest::addRow("byte-order mark and word joiner")
        << QStringLiteral("\uFEFFsmb\u2060://nas/share") << int(ShareProtocol::afp) << "afp://nas/share";
}

void TestShareAddress::replacingScheme()
{
    QFETCH(QString, text);
    QFETCH(int, proto);
    QTEST(ShareAddress::replacingScheme(text, static_cast<ShareProtocol::Value>(proto)), "expected");
}

QTEST_GUILESS_MAIN(TestShareAddress)
#include "tst_ShareAddress.moc"
