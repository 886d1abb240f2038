/*
 * Tests ServerList, the list of discovered share servers, through Qt Test slots, many of them
 * data-driven. The helpers turn a list of DiscoveredServer values into a ServerList by calling add
 * and then resolve, and turn a server list into id strings so that comparisons show which row is
 * out of place. The tests fix the sort order, how update replaces the names of one protocol and
 * reports what it added and removed, and how names that differ only in case or normalization stay
 * separate rows. They also cover what resolve does to host and port, and which TXT record entries
 * advertisedPath accepts as a WebDAV folder.
 */
#include "ServerList.h"
#include "DiscoveredServerText.h"

#include <QTest>

namespace {

// Leaving host and port empty gives a server that has not been resolved yet, which is what add
// alone produces.
DiscoveredServer server(const QString &name, ShareProtocol proto, std::optional<QString> host = std::nullopt,
                        std::optional<int> port = std::nullopt)
{
    return DiscoveredServer{name, proto, std::move(host), port};
}

// A list holding `servers`, listed in that order.
ServerList listOf(const QList<DiscoveredServer> &servers)
{
    // Each server is added in turn, so insertion order is the order of `servers`; that order
    // decides ties between equal sort keys.
    ServerList list;
    for (const DiscoveredServer &s : servers) {
        list.add(s.proto, s.name);
        // resolve is called only when a host or port is present, so an unresolved server stays as
        // add left it; a missing host goes in as an empty string and a missing port as 0, and
        // resolve_data shows resolve turns both back into nothing.
        if (s.host || s.port)
            list.resolve(s.proto, s.name, s.host.value_or(QString()), s.port.value_or(0));
    }
    return list;
}

// Ids read "proto|name", as the expectations below show, so a mismatch names the misplaced row
// directly.
QStringList ids(const QList<DiscoveredServer> &servers)
{
    QStringList result;
    for (const DiscoveredServer &s : servers)
        result << s.id();
    return result;
}

} // namespace

// Each slot ending in _data feeds rows to the slot of the same name without the suffix, and Qt
// Test runs that slot once per row.
class TestServerList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sortOrder_data();
    void sortOrder();
    void updateReplacesOnlyThatProtocol();
    void updateKeepsResolvedServersAndResolvesNewNamesOnce();
    void lookAlikeNamesAreServersOfTheirOwn_data();
    void lookAlikeNamesAreServersOfTheirOwn();
    void removeTakesOnlyThatServer();
    void resolve_data();
    void resolve();
    void resolveAfterVanishingChangesNothing();
    void advertisedPath_data();
    void advertisedPath();
};

void TestServerList::sortOrder_data()
{
    QTest::addColumn<QList<DiscoveredServer>>("before");
    QTest::addColumn<QStringList>("after");

    // The name is compared lower-cased across all protocols, so the nfs server alpha2 falls
    // between the two smb servers.
    QTest::addRow("by lower-cased name")
        << QList{server("beta", ShareProtocol::smb), server("Alpha", ShareProtocol::smb), server("alpha2", ShareProtocol::nfs)}
        << QStringList{"smb|Alpha", "nfs|alpha2", "smb|beta"};
    // All three lower-case to "nas", so the sort must be stable and keep the order in which they
    // were added.
    QTest::addRow("case-only differences keep their order")
        << QList{server("NAS", ShareProtocol::smb), server("nas", ShareProtocol::smb), server("Nas", ShareProtocol::smb)}
        << QStringList{"smb|NAS", "smb|nas", "smb|Nas"};
    // With equal lower-cased names, the afp row comes ahead of the smb and webdav rows, whatever
    // the spelling of each name.
    QTest::addRow("afp before smb whatever the case")
        << QList{server("nas", ShareProtocol::smb), server("NAS", ShareProtocol::afp), server("Nas", ShareProtocol::webdav)}
        << QStringList{"afp|NAS", "smb|nas", "webdav|Nas"};
    // U+FF21 comes before U+1D400 by scalar value, after it by UTF-16 code unit.
    QTest::addRow("scalar values, not UTF-16 units")
        << QList{server(QString::fromUcs4(U"\U0001D400x"), ShareProtocol::smb), server(QString::fromUcs4(U"\uFF21x"), ShareProtocol::smb)}
        << QStringList{QString::fromUcs4(U"smb|\uFF21x"), QString::fromUcs4(U"smb|\U0001D400x")};
    // Composed, "é" (U+00E9) sorts after "f"; its decomposed form would sort before.
    QTest::addRow("composed forms")
        << QList{server(QString::fromUcs4(U"e\u0301cole"), ShareProtocol::smb), server("fax", ShareProtocol::smb)}
        << QStringList{"smb|fax", QString::fromUcs4(U"smb|e\u0301cole")};
    // "Ä" (U+00C4) has a scalar value above "b", so it sorts after "berta" rather than next to
    // names starting with "a".
    QTest::addRow("not by locale")
        << QList{server(QString::fromUcs4(U"\u00C4nne"), ShareProtocol::smb), server("berta", ShareProtocol::smb)}
        << QStringList{"smb|berta", QString::fromUcs4(U"smb|\u00C4nne")};
}

void TestServerList::sortOrder()
{
    QFETCH(QList<DiscoveredServer>, before);
    // Builds the list in the row's order and compares the sorted ids with the expected order.
    QTEST(ids(listOf(before).servers()), "after");
}

void TestServerList::updateReplacesOnlyThatProtocol()
{
    ServerList list = listOf({server("Alpha", ShareProtocol::smb), server("Alpha", ShareProtocol::afp),
                              server("Beta", ShareProtocol::smb), server("Gamma", ShareProtocol::nfs)});

    // update for smb touches only smb rows: Alpha is reported as removed, Delta as added, and
    // Beta, which is already listed, as neither.
    const ServerList::Changes changes = list.update(ShareProtocol::smb, {"Beta", "Delta"});

    QCOMPARE(changes.added, QStringList{"Delta"});
    QCOMPARE(changes.removed, QStringList{"Alpha"});
    QCOMPARE(ids(list.servers()), (QStringList{"afp|Alpha", "smb|Beta", "smb|Delta", "nfs|Gamma"}));

    // An empty name list removes every smb row but leaves afp Alpha and nfs Gamma in place.
    list.update(ShareProtocol::smb, {});
    QCOMPARE(ids(list.servers()), (QStringList{"afp|Alpha", "nfs|Gamma"}));
}

void TestServerList::updateKeepsResolvedServersAndResolvesNewNamesOnce()
{
    ServerList list = listOf({server("Office", ShareProtocol::smb, QString("office.local"), 445)});

    // Office is already resolved and named again, so it keeps its host and port; Attic is named
    // twice but is reported as added once and listed once.
    const ServerList::Changes changes = list.update(ShareProtocol::smb, {"Office", "Attic", "Attic"});

    QCOMPARE(changes.added, QStringList{"Attic"});
    // Comparing whole DiscoveredServer values shows that Attic comes in unresolved and that
    // Office's host and port survived the update.
    QCOMPARE(list.servers(), (QList{server("Attic", ShareProtocol::smb),
                                    server("Office", ShareProtocol::smb, QString("office.local"), 445)}));
}

void TestServerList::lookAlikeNamesAreServersOfTheirOwn_data()
{
    QTest::addColumn<QString>("real");
    QTest::addColumn<QString>("lookAlike");

    // Each pair differs only in normalization form or letter case, which gives equal sort keys,
    // yet the two names must still be separate servers.
    QTest::addRow("composed and decomposed") << QString::fromUcs4(U"Caf\u00E9") << QString::fromUcs4(U"Cafe\u0301");
    QTest::addRow("decomposed and composed") << QString::fromUcs4(U"Cafe\u0301") << QString::fromUcs4(U"Caf\u00E9");
    QTest::addRow("letter case") << "Office" << "OFFICE";
}

// A device that announces a look-alike of a server's name must not take over its row: the
// real server stays listed, resolved and pickable at its own host.
void TestServerList::lookAlikeNamesAreServersOfTheirOwn()
{
    QFETCH(QString, real);
    QFETCH(QString, lookAlike);
    ServerList list;
    list.update(ShareProtocol::smb, {real});
    // The expected host below is "real.local" because resolve removes the trailing dot from the
    // advertised host.
    QVERIFY(list.resolve(ShareProtocol::smb, real, "real.local.", 445));

    const ServerList::Changes changes = list.update(ShareProtocol::smb, {real, lookAlike});
    // Only the look-alike counts as added, because the existing row is matched by its exact name.
    QCOMPARE(changes.added, QStringList{lookAlike});
    QVERIFY(list.resolve(ShareProtocol::smb, lookAlike, "evil.local.", 445));

    // The keys are equal, so the real server stays first in insertion order, and each row keeps
    // its own host.
    QCOMPARE(list.servers(), (QList{server(real, ShareProtocol::smb, QString("real.local"), 445),
                                    server(lookAlike, ShareProtocol::smb, QString("evil.local"), 445)}));
    QCOMPARE(list.find(ShareProtocol::smb, real)->host, std::optional<QString>("real.local"));

    // When only the look-alike is announced, the real server's row goes and the look-alike's
    // resolved row stays.
    list.update(ShareProtocol::smb, {lookAlike});
    QCOMPARE(list.servers(), (QList{server(lookAlike, ShareProtocol::smb, QString("evil.local"), 445)}));
}

void TestServerList::removeTakesOnlyThatServer()
{
    // Equal sort keys: the row found for removal is the one of that name, not a neighbour.
    ServerList list = listOf({server("nas", ShareProtocol::smb, QString("a.local"), 445), server("NAS", ShareProtocol::smb),
                              server("Nas", ShareProtocol::smb, QString("c.local"), 445), server("nas", ShareProtocol::afp)});

    // remove returns true only when a row went away; the second call finds no "NAS" left and
    // returns false.
    QVERIFY(list.remove(ShareProtocol::smb, "NAS"));
    QVERIFY(!list.remove(ShareProtocol::smb, "NAS"));
    // Re-added, "NAS" is the newest smb row with this key, so it now sorts after "nas" and "Nas";
    // afp "nas" stays first.
    QVERIFY(list.add(ShareProtocol::smb, "NAS"));

    QCOMPARE(list.servers(), (QList{server("nas", ShareProtocol::afp), server("nas", ShareProtocol::smb, QString("a.local"), 445),
                                    server("Nas", ShareProtocol::smb, QString("c.local"), 445), server("NAS", ShareProtocol::smb)}));
}

void TestServerList::resolve_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<std::optional<QString>>("expectedHost");
    QTest::addColumn<std::optional<int>>("expectedPort");

    // Exactly one trailing dot is removed; port 0 and -1 both mean no port, and an empty host
    // means no host.
    QTest::addRow("trailing dot") << "nas.local." << 445 << std::optional<QString>("nas.local") << std::optional<int>(445);
    QTest::addRow("only one dot removed") << "nas.local.." << 445 << std::optional<QString>("nas.local.") << std::optional<int>(445);
    QTest::addRow("no dot") << "nas.local" << 139 << std::optional<QString>("nas.local") << std::optional<int>(139);
    QTest::addRow("port 0") << "nas.local." << 0 << std::optional<QString>("nas.local") << std::optional<int>();
    QTest::addRow("port -1") << "nas.local." << -1 << std::optional<QString>("nas.local") << std::optional<int>();
    QTest::addRow("no host") << "" << 445 << std::optional<QString>() << std::optional<int>(445);
}

void TestServerList::resolve()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    // The afp NAS shares the name so the test can check that resolve changes only the smb row; the
    // smb row starts at old:1, which shows that resolve overwrites both fields, even with nothing.
    ServerList list = listOf({server("NAS", ShareProtocol::afp), server("NAS", ShareProtocol::smb, QString("old"), 1)});

    QVERIFY(list.resolve(ShareProtocol::smb, "NAS", host, port));

    // The afp row sorts ahead of the smb row, so index 0 is afp and index 1 is the smb row just
    // resolved.
    QCOMPARE(list.servers().at(0), server("NAS", ShareProtocol::afp));
    QTEST(list.servers().at(1).host, "expectedHost");
    QTEST(list.servers().at(1).port, "expectedPort");
}

void TestServerList::resolveAfterVanishingChangesNothing()
{
    ServerList list = listOf({server("NAS", ShareProtocol::afp)});
    // resolve returns false for a protocol and name that are not listed, and adds no row; the afp
    // row of the same name is left as it was.
    QVERIFY(!list.resolve(ShareProtocol::smb, "NAS", "nas.local.", 445));
    QCOMPARE(list.servers(), QList{server("NAS", ShareProtocol::afp)});
}

void TestServerList::advertisedPath_data()
{
    QTest::addColumn<ShareProtocol>("proto");
    QTest::addColumn<QList<QByteArray>>("txt");
    QTest::addColumn<std::optional<QString>>("path");

    const ShareProtocol webdav = ShareProtocol::webdav;
    // Entries are raw TXT bytes; the expected folder has its leading and trailing slashes
    // stripped, and an empty optional means the record gives no usable folder.
    QTest::addRow("folder") << webdav << QList<QByteArray>{"u=ann", "path=/dav/team/"} << std::optional<QString>("dav/team");
    // The key matches in any case, while the value keeps its case.
    QTest::addRow("key in any case") << webdav << QList<QByteArray>{"PATH=/Dav"} << std::optional<QString>("Dav");
    QTest::addRow("utf-8") << webdav << QList<QByteArray>{QStringLiteral("path=/Bücher").toUtf8()}
                           << std::optional<QString>(QStringLiteral("Bücher"));
    // A root path, an empty value and a key with no "=" all give no folder.
    QTest::addRow("root") << webdav << QList<QByteArray>{"path=/"} << std::optional<QString>();
    QTest::addRow("empty") << webdav << QList<QByteArray>{"path="} << std::optional<QString>();
    QTest::addRow("key without value") << webdav << QList<QByteArray>{"path"} << std::optional<QString>();
    // In the order of the record on the wire, the first occurrence of a key is the one that counts.
    QTest::addRow("repeated key") << webdav << QList<QByteArray>{"path=/first", "PATH=/second"}
                                  << std::optional<QString>("first");
    // A first entry without a value still counts as the first, so the later usable entry is never
    // taken.
    QTest::addRow("repeated key, first without value") << webdav << QList<QByteArray>{"path", "path=/second"}
                                                       << std::optional<QString>();
    QTest::addRow("repeated key, first unusable") << webdav << QList<QByteArray>{"path=/", "path=/second"}
                                                  << std::optional<QString>();
    // An entry with an empty key is skipped rather than read as a path, and the next entry is then
    // used.
    QTest::addRow("entry without key") << webdav << QList<QByteArray>{"=/nothing", "path=/dav"}
                                       << std::optional<QString>("dav");
    QTest::addRow("no path") << webdav << QList<QByteArray>{"u=ann"} << std::optional<QString>();
    // Only the whole key "path" matches, not a key that merely ends in it.
    QTest::addRow("other key ending in path") << webdav << QList<QByteArray>{"xpath=/x"} << std::optional<QString>();
    // A raw control character or a byte sequence that is not UTF-8 rejects the whole value, not
    // just that part.
    QTest::addRow("line break") << webdav << QList<QByteArray>{"path=/dav\nsmb://evil/"} << std::optional<QString>();
    QTest::addRow("not utf-8") << webdav << QList<QByteArray>{"path=/d\xffv"} << std::optional<QString>();
    // The value is a URL's path: its escapes are decoded before the filter looks at it.
    QTest::addRow("escaped nul") << webdav << QList<QByteArray>{"path=/dav%00x"} << std::optional<QString>();
    // The C0 controls %00, %0a and %1F, and the C1 next line U+0085 encoded as %C2%85, are all
    // rejected once decoded.
    QTest::addRow("escaped line break") << webdav << QList<QByteArray>{"path=/dav%0asmb://evil/"} << std::optional<QString>();
    QTest::addRow("escaped unit separator") << webdav << QList<QByteArray>{"path=/dav%1F"} << std::optional<QString>();
    QTest::addRow("escaped next line") << webdav << QList<QByteArray>{"path=/dav%C2%85"} << std::optional<QString>();
    QTest::addRow("escaped text decoded") << webdav << QList<QByteArray>{"path=/team%20files/B%C3%BCcher"}
                                          << std::optional<QString>(QStringLiteral("team files/Bücher"));
    // "%25" is decoded only once, to "%", and is not decoded again.
    QTest::addRow("escaped percent") << webdav << QList<QByteArray>{"path=/100%25"} << std::optional<QString>("100%");
    // What an address would parse away leaves no folder: the typed path stays.
    QTest::addRow("spaces only") << webdav << QList<QByteArray>{"path=   "} << std::optional<QString>();
    // Spaces between slashes, once decoded, leave no folder at all.
    QTest::addRow("escaped spaces only") << webdav << QList<QByteArray>{"path=/%20%20/"} << std::optional<QString>();
    // The query and the fragment are cut off, and what is left before them must still be a folder.
    QTest::addRow("query only") << webdav << QList<QByteArray>{"path=?x=1"} << std::optional<QString>();
    QTest::addRow("fragment after slash") << webdav << QList<QByteArray>{"path=/#top"} << std::optional<QString>();
    QTest::addRow("query after the folder") << webdav << QList<QByteArray>{"path=/dav/team?x=1"}
                                            << std::optional<QString>("dav/team");
    // An escaped "?" is part of the folder name and does not start a query.
    QTest::addRow("escaped question mark") << webdav << QList<QByteArray>{"path=/what%3F"} << std::optional<QString>("what?");
    // Unseen characters, and those that turn or break the line, make an address read
    // otherwise than it goes; the parser drops some of them, so the pick would never match.
    const auto path = [](const char32_t *folder) { return (QStringLiteral("path=/") + QString::fromUcs4(folder)).toUtf8(); };
    // Each of these format, invisible or line-breaking characters rejects the folder, whether it
    // comes in raw or, as below, escaped.
    QTest::addRow("zero-width space") << webdav << QList<QByteArray>{path(U"da\u200Bv")} << std::optional<QString>();
    QTest::addRow("word joiner") << webdav << QList<QByteArray>{path(U"da\u2060v")} << std::optional<QString>();
    QTest::addRow("byte-order mark") << webdav << QList<QByteArray>{path(U"da\uFEFFv")} << std::optional<QString>();
    QTest::addRow("right-to-left override") << webdav << QList<QByteArray>{path(U"dav/\u202Etxt.exe")}
                                            << std::optional<QString>();
    QTest::addRow("soft hyphen") << webdav << QList<QByteArray>{path(U"da\u00ADv")} << std::optional<QString>();
    QTest::addRow("tag beyond the BMP") << webdav << QList<QByteArray>{path(U"dav\U000E0041")} << std::optional<QString>();
    QTest::addRow("line separator") << webdav << QList<QByteArray>{path(U"dav\u2028smb://evil/")} << std::optional<QString>();
    QTest::addRow("paragraph separator") << webdav << QList<QByteArray>{path(U"dav\u2029x")} << std::optional<QString>();
    QTest::addRow("escaped zero-width space") << webdav << QList<QByteArray>{"path=/da%E2%80%8Bv"}
                                              << std::optional<QString>();
    QTest::addRow("escaped line separator") << webdav << QList<QByteArray>{"path=/dav%E2%80%A8x"}
                                            << std::optional<QString>();
    // An escape that stands for no text: the folder it names cannot be known.
    QTest::addRow("escaped byte not utf-8") << webdav << QList<QByteArray>{"path=/dav/%FF"} << std::optional<QString>();
    // "%C3" on its own is only the first byte of a two-byte UTF-8 sequence.
    QTest::addRow("escaped half a character") << webdav << QList<QByteArray>{"path=/B%C3"} << std::optional<QString>();
    // "zz" is not hex, so the escape cannot be decoded and the value is rejected.
    QTest::addRow("malformed escape") << webdav << QList<QByteArray>{"path=/dav%zz"} << std::optional<QString>();
    // A usable path in a record for another protocol still gives no folder.
    QTest::addRow("not webdav") << ShareProtocol(ShareProtocol::smb) << QList<QByteArray>{"path=/x"}
                                << std::optional<QString>();
}

void TestServerList::advertisedPath()
{
    QFETCH(ShareProtocol, proto);
    QFETCH(QList<QByteArray>, txt);
    // advertisedPath is static, so it needs only the protocol and the TXT entries, not a list.
    QTEST(ServerList::advertisedPath(proto, txt), "path");
}

QTEST_GUILESS_MAIN(TestServerList)
#include "tst_ServerList.moc"
