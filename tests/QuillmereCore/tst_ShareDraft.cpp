/*
 * Unit tests for ShareDraft, the editable form of a share: an address string, an optional name and
 * two switches. The verdict tests check that verdict() reduces the address to either ready or one
 * user-facing message. The spec tests check that spec() builds a ShareSpec only when that verdict
 * is ready, trimming or defaulting the name. The editing tests check that editing() turns a stored
 * ShareSpec back into a draft whose address and name save to an equal spec. Drafts are built
 * through the two local helpers, so each test varies only the fields it is about.
 */
#include "ShareDraft.h"

#include <QTest>

namespace {

// Sets only the address and name and leaves askEveryTime and keepConnected at their defaults
// (false and true, as newDraft checks), so each verdict row varies a single input.
ShareDraft draft(const QString &address, const QString &name = {})
{
    ShareDraft d;
    d.address = address;
    d.name = name;
    return d;
}

ShareSpec line(ShareProtocol proto, const QString &host, std::optional<int> port, const QString &path,
               const QString &user, const QString &name)
{
    return ShareSpec::make(QUuid::createUuid(), name, proto, host, port, path, user, true, false);
}

} // namespace

class TestShareDraft : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newDraft();
    void verdict_data();
    void verdict();
    void verdictIgnoresNameAndSwitches();
    void parsedFollowsTheAddress();
    void specNames_data();
    void specNames();
    void specCarriesTheFields();
    void specNoneUnlessReady();
    void editingName();
    void editingAddress_data();
    void editingAddress();
    void editingUnchangedGivesTheLineBack_data();
    void editingUnchangedGivesTheLineBack();
    void editingReadsBackWhatTheAddressDoesNotEncode();
    void verdictEquality();
};

// Pins the defaults. An empty address gives the same "Type or paste an address" need as the
// blank-only row in verdict_data.
void TestShareDraft::newDraft()
{
    const ShareDraft fresh;
    QCOMPARE(fresh.address, QString());
    QCOMPARE(fresh.name, QString());
    QCOMPARE(fresh.askEveryTime, false);
    QCOMPARE(fresh.keepConnected, true);
    QCOMPARE(fresh.verdict(), ShareDraft::Verdict::needs(QStringLiteral("Type or paste an address")));
}

// Each row gives an address, whether it should be ready, and the exact message; ready rows expect
// an empty message, which is what a ready verdict reports. SMB and AFP need a share after the
// server, and NFS needs an export path. http and https are ready with only a host. A bare "server"
// with no scheme is asked for a share like SMB. The "bad port" row shows 99999, above 65535, being
// reported ahead of anything else.
void TestShareDraft::verdict_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("message");

    QTest::addRow("blanks") << "   " << false << "Type or paste an address";
    QTest::addRow("SMB without share") << "smb://server" << false << "Add the share name after the server";
    QTest::addRow("AFP with trailing slash") << "afp://server/" << false << "Add the share name after the server";
    QTest::addRow("bare server") << "server" << false << "Add the share name after the server";
    QTest::addRow("NFS without export") << "nfs://server" << false << "Add the export path after the server";
    QTest::addRow("https without path") << "https://server" << true << "";
    QTest::addRow("http without path") << "http://server" << true << "";
    QTest::addRow("WebDAV with path") << "http://server/dav" << true << "";
    QTest::addRow("SMB share") << "smb://server/share" << true << "";
    QTest::addRow("NFS export") << "nfs://server/export" << true << "";
    QTest::addRow("unsupported scheme") << "ftp://server/x" << false
                                        << QStringLiteral("“ftp://” isn’t a file-sharing address");
    QTest::addRow("bad port") << "smb://server:99999/x" << false << QStringLiteral("“99999” isn’t a port number");
    QTest::addRow("missing host") << "smb://:445/x" << false << "Add a server name";
}

// Checks both accessors and whole-Verdict equality, so a verdict with the right message but the
// wrong readiness still fails.
void TestShareDraft::verdict()
{
    QFETCH(QString, address);
    QFETCH(bool, ready);
    QFETCH(QString, message);
    const ShareDraft::Verdict verdict = draft(address).verdict();
    QCOMPARE(verdict.isReady(), ready);
    QCOMPARE(verdict.message(), message);
    QCOMPARE(verdict, ready ? ShareDraft::Verdict::ready() : ShareDraft::Verdict::needs(message));
}

// Runs once with an address that still needs a share and once with a ready one. Changing the name,
// askEveryTime or keepConnected must leave either verdict unchanged.
void TestShareDraft::verdictIgnoresNameAndSwitches()
{
    for (const QString &address : {QStringLiteral("smb://server"), QStringLiteral("smb://server/share")}) {
        ShareDraft d = draft(address);
        const ShareDraft::Verdict plain = d.verdict();
        d.name = QStringLiteral("  Named  ");
        d.askEveryTime = true;
        d.keepConnected = false;
        QCOMPARE(d.verdict(), plain);
    }
}

// parsed() is compared with a direct ShareAddress::parse of the current address, then checked
// again after the address changes, so it must follow the address field rather than a value taken
// earlier. hadPassword records that "guest:pw" carried a password.
void TestShareDraft::parsedFollowsTheAddress()
{
    ShareDraft d = draft(QStringLiteral("smb://guest:pw@nas/share"));
    QCOMPARE(d.parsed(), ShareAddress::parse(d.address));
    QVERIFY(d.parsed().address->hadPassword);
    d.address = QStringLiteral("ftp://nas");
    QVERIFY(!d.parsed().ok());
    QCOMPARE(d.parsed().problem->kind, ShareAddress::Problem::Kind::unsupportedScheme);
}

void TestShareDraft::specNames_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::addRow("trimmed") << "smb://server/share" << "  Media  " << "Media";
    QTest::addRow("line breaks trimmed") << "smb://server/share" << "\nMedia\t" << "Media";
    QTest::addRow("empty gives the path") << "smb://server/share" << "" << "share";
    QTest::addRow("blank gives the path") << "smb://server/a/b" << "   " << "b";
    QTest::addRow("empty gives the host") << "https://server" << "" << "server";
    QTest::addRow("inner blanks kept") << "smb://server/share" << " My  Media " << "My  Media";
}

void TestShareDraft::specNames()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    const std::optional<ShareSpec> spec = draft(address, name).spec(QUuid::createUuid());
    QVERIFY(spec);
    QTEST(spec->name, "expected");
}

// The bracketed IPv6 host comes back without brackets, and the trailing slash is dropped from the
// path. Only "guest" is kept as the user, with the password left out. The switches and the given
// id pass through unchanged. The empty name defaults to "Media" from the path.
void TestShareDraft::specCarriesTheFields()
{
    ShareDraft d = draft(QStringLiteral("afp://guest:pw@[fe80::1]:10548/Media/"));
    d.askEveryTime = true;
    d.keepConnected = false;
    const QUuid id = QUuid::createUuid();
    const std::optional<ShareSpec> spec = d.spec(id);
    QVERIFY(spec);
    QCOMPARE(spec->id, id);
    QCOMPARE(spec->name, QStringLiteral("Media"));
    QCOMPARE(spec->proto.value(), ShareProtocol::afp);
    QCOMPARE(spec->host, QStringLiteral("fe80::1"));
    QCOMPARE(spec->port.value_or(-1), 10548);
    QCOMPARE(spec->path, QStringLiteral("Media"));
    QCOMPARE(spec->user, QStringLiteral("guest"));
    QCOMPARE(spec->askEveryTime, true);
    QCOMPARE(spec->keepConnected, false);
}

// Each address is one that verdict() rejects: empty, SMB without a share, NFS with only a slash,
// an unsupported scheme, and port 0. Supplying a name does not make spec() succeed.
void TestShareDraft::specNoneUnlessReady()
{
    for (const QString &address : {QString(), QStringLiteral("smb://server"), QStringLiteral("nfs://server/"),
                                   QStringLiteral("ftp://server/x"), QStringLiteral("smb://server:0/x")}) {
        QVERIFY(!draft(address).spec(QUuid::createUuid()));
        QVERIFY(!draft(address, QStringLiteral("Named")).spec(QUuid::createUuid()));
    }
}

// editing() leaves the name empty when the stored name equals the default an empty name would
// produce, so a re-save keeps following the path. The match is case-sensitive, so "Share" against
// path "share" is kept. hostNamed shows the same rule for a WebDAV line without a path, whose
// default is the host.
void TestShareDraft::editingName()
{
    const ShareSpec defaultNamed = line(ShareProtocol::smb, QStringLiteral("nas"), std::nullopt,
                                        QStringLiteral("share"), {}, QStringLiteral("share"));
    QCOMPARE(ShareDraft::editing(defaultNamed).name, QString());

    const ShareSpec otherCase = line(ShareProtocol::smb, QStringLiteral("nas"), std::nullopt,
                                     QStringLiteral("share"), {}, QStringLiteral("Share"));
    QCOMPARE(ShareDraft::editing(otherCase).name, QStringLiteral("Share"));

    const ShareSpec hostNamed = line(ShareProtocol::webdav, QStringLiteral("nas"), std::nullopt, {}, {}, {});
    QCOMPARE(hostNamed.name, QStringLiteral("nas"));
    QCOMPARE(ShareDraft::editing(hostNamed).name, QString());

    const ShareDraft d = ShareDraft::editing(defaultNamed);
    QCOMPARE(d.askEveryTime, defaultNamed.askEveryTime);
    QCOMPARE(d.keepConnected, defaultNamed.keepConnected);
}

// A port of -1 means no port. In the NFS row the user "root" is left out of the address. In the
// SMB row the IPv6 host is bracketed, and the port and user both appear.
void TestShareDraft::editingAddress_data()
{
    QTest::addColumn<int>("proto");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected");

    QTest::addRow("NFS without the user") << int(ShareProtocol::nfs) << "server" << -1 << "export" << "root"
                                          << "nfs://server/export";
    QTest::addRow("SMB with everything") << int(ShareProtocol::smb) << "fe80::1" << 10445 << "Media" << "guest"
                                         << "smb://guest@[fe80::1]:10445/Media";
}

void TestShareDraft::editingAddress()
{
    QFETCH(int, proto);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, path);
    QFETCH(QString, user);
    // Casts the int column back to the enum, and maps a negative port column to nullopt.
    const ShareSpec spec = line(static_cast<ShareProtocol::Value>(proto), host,
                                port < 0 ? std::nullopt : std::optional<int>(port), path, user, {});
    QTEST(ShareDraft::editing(spec).address, "expected");
}

// Rows cover the default name, a chosen name, a name differing only in case and a name equal to
// the host. They also cover the edge ports 1 and 65535, and hosts and users containing dots,
// dashes and underscores.
void TestShareDraft::editingUnchangedGivesTheLineBack_data()
{
    QTest::addColumn<int>("proto");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("name");

    QTest::addRow("default name") << int(ShareProtocol::smb) << "nas" << -1 << "share" << "" << "";
    QTest::addRow("chosen name") << int(ShareProtocol::smb) << "nas.example" << 445 << "Media/Photos" << "guest"
                                 << "Holiday pictures";
    QTest::addRow("name in another case") << int(ShareProtocol::afp) << "mac" << -1 << "share" << "" << "Share";
    QTest::addRow("name of the host") << int(ShareProtocol::smb) << "nas" << -1 << "share" << "" << "nas";
    QTest::addRow("NFS without user") << int(ShareProtocol::nfs) << "srv-1" << 2049 << "export/data" << "" << "";
    QTest::addRow("WebDAV without path") << int(ShareProtocol::webdav) << "dav_host" << 8080 << "" << "u.ser" << "";
    QTest::addRow("WebDAV over TLS") << int(ShareProtocol::webdavs) << "dav" << 1 << "a/b/c" << "x-y" << "Docs";
    QTest::addRow("IPv6 host") << int(ShareProtocol::smb) << "fe80::1" << 65535 << "s" << "" << "";
}

// Editing a spec and saving it with the same id must give back an equal ShareSpec. This holds only
// when every field survives the trip through the address text and the name rule.
void TestShareDraft::editingUnchangedGivesTheLineBack()
{
    QFETCH(int, proto);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, path);
    QFETCH(QString, user);
    QFETCH(QString, name);
    const ShareSpec spec = line(static_cast<ShareProtocol::Value>(proto), host,
                                port < 0 ? std::nullopt : std::optional<int>(port), path, user, name);
    const ShareDraft d = ShareDraft::editing(spec);
    QVERIFY(d.verdict().isReady());
    const std::optional<ShareSpec> back = d.spec(spec.id);
    QVERIFY(back);
    QCOMPARE(*back, spec);
}

void TestShareDraft::editingReadsBackWhatTheAddressDoesNotEncode()
{
    // The display address leaves an NFS user out, so saving drops it.
    const ShareSpec nfs = line(ShareProtocol::nfs, QStringLiteral("srv"), std::nullopt,
                               QStringLiteral("export"), QStringLiteral("root"), {});
    // spec() re-parses the display address, so a field it does not show is lost.
    const std::optional<ShareSpec> nfsBack = ShareDraft::editing(nfs).spec(nfs.id);
    QVERIFY(nfsBack);
    QCOMPARE(nfsBack->user, QString());

    // An escape-like sequence is decoded on the way back.
    const ShareSpec escaped = line(ShareProtocol::smb, QStringLiteral("nas"), std::nullopt,
                                   QStringLiteral("a%41"), {}, QStringLiteral("n"));
    // The path goes into the address unencoded, and parsing percent-decodes "%41", giving "aA".
    const std::optional<ShareSpec> escapedBack = ShareDraft::editing(escaped).spec(escaped.id);
    QVERIFY(escapedBack);
    QCOMPARE(escapedBack->path, QStringLiteral("aA"));

    // An SMB line without a share cannot be saved as it stands.
    const ShareSpec noShare = line(ShareProtocol::smb, QStringLiteral("nas"), std::nullopt, {}, {}, {});
    QVERIFY(!ShareDraft::editing(noShare).spec(noShare.id));
}

// Equality compares both readiness and message: needs with an empty message still differs from
// ready, and ready reports an empty message.
void TestShareDraft::verdictEquality()
{
    using Verdict = ShareDraft::Verdict;
    QCOMPARE(Verdict::ready(), Verdict::ready());
    QCOMPARE(Verdict::needs(QStringLiteral("a")), Verdict::needs(QStringLiteral("a")));
    QVERIFY(!(Verdict::needs(QStringLiteral("a")) == Verdict::needs(QStringLiteral("b"))));
    QVERIFY(!(Verdict::needs(QString()) == Verdict::ready()));
    QVERIFY(Verdict::ready().isReady());
    QCOMPARE(Verdict::ready().message(), QString());
}

QTEST_GUILESS_MAIN(TestShareDraft)
#include "tst_ShareDraft.moc"
