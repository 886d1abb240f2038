#include "ServerList.h"
#include "DiscoveredServerText.h"

#include <QTest>

namespace {

DiscoveredServer server(const QString &name, ShareProtocol proto, std::optional<QString> host = std::nullopt,
                        std::optional<int> port = std::nullopt)
{
    return DiscoveredServer{name, proto, std::move(host), port};
}

QStringList ids(const QList<DiscoveredServer> &servers)
{
    QStringList result;
    for (const DiscoveredServer &s : servers)
        result << s.id();
    return result;
}

} // namespace

class TestServerList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sortOrder_data();
    void sortOrder();
    void updateReplacesOnlyThatProtocol();
    void updateKeepsResolvedServersAndResolvesNewNamesOnce();
    void canonicallyEquivalentNamesAreOneServer();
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

    QTest::addRow("by lower-cased name")
        << QList{server("beta", ShareProtocol::smb), server("Alpha", ShareProtocol::smb), server("alpha2", ShareProtocol::nfs)}
        << QStringList{"smb|Alpha", "nfs|alpha2", "smb|beta"};
    QTest::addRow("case-only differences keep their order")
        << QList{server("NAS", ShareProtocol::smb), server("nas", ShareProtocol::smb), server("Nas", ShareProtocol::smb)}
        << QStringList{"smb|NAS", "smb|nas", "smb|Nas"};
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
    QTest::addRow("not by locale")
        << QList{server(QString::fromUcs4(U"\u00C4nne"), ShareProtocol::smb), server("berta", ShareProtocol::smb)}
        << QStringList{"smb|berta", QString::fromUcs4(U"smb|\u00C4nne")};
}

void TestServerList::sortOrder()
{
    QFETCH(QList<DiscoveredServer>, before);
    ServerList::sort(before);
    QTEST(ids(before), "after");
}

void TestServerList::updateReplacesOnlyThatProtocol()
{
    QList<DiscoveredServer> servers{server("Alpha", ShareProtocol::smb), server("Alpha", ShareProtocol::afp),
                                    server("Beta", ShareProtocol::smb), server("Gamma", ShareProtocol::nfs)};

    const QStringList added = ServerList::update(servers, ShareProtocol::smb, {"Beta", "Delta"});

    QCOMPARE(added, QStringList{"Delta"});
    QCOMPARE(ids(servers), (QStringList{"afp|Alpha", "smb|Beta", "smb|Delta", "nfs|Gamma"}));

    ServerList::update(servers, ShareProtocol::smb, {});
    QCOMPARE(ids(servers), (QStringList{"afp|Alpha", "nfs|Gamma"}));
}

void TestServerList::updateKeepsResolvedServersAndResolvesNewNamesOnce()
{
    QList<DiscoveredServer> servers{server("Office", ShareProtocol::smb, QString("office.local"), 445)};

    const QStringList added = ServerList::update(servers, ShareProtocol::smb, {"Office", "Attic", "Attic"});

    QCOMPARE(added, QStringList{"Attic"});
    QCOMPARE(servers, (QList{server("Attic", ShareProtocol::smb),
                             server("Office", ShareProtocol::smb, QString("office.local"), 445)}));
}

void TestServerList::canonicallyEquivalentNamesAreOneServer()
{
    const QString composedName = QString::fromUcs4(U"Caf\u00E9");
    const QString decomposedName = QString::fromUcs4(U"Cafe\u0301");
    QList<DiscoveredServer> servers{server(composedName, ShareProtocol::smb, QString("cafe.local"), 445)};

    QVERIFY(ServerList::update(servers, ShareProtocol::smb, {decomposedName}).isEmpty());
    QCOMPARE(servers, QList{server(composedName, ShareProtocol::smb, QString("cafe.local"), 445)});
}

void TestServerList::resolve_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<std::optional<QString>>("expectedHost");
    QTest::addColumn<std::optional<int>>("expectedPort");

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
    QList<DiscoveredServer> servers{server("NAS", ShareProtocol::afp), server("NAS", ShareProtocol::smb, QString("old"), 1)};

    QVERIFY(ServerList::resolve(servers, ShareProtocol::smb, "NAS", host, port));

    QCOMPARE(servers.at(0), server("NAS", ShareProtocol::afp));
    QTEST(servers.at(1).host, "expectedHost");
    QTEST(servers.at(1).port, "expectedPort");
}

void TestServerList::resolveAfterVanishingChangesNothing()
{
    QList<DiscoveredServer> servers{server("NAS", ShareProtocol::afp)};
    QVERIFY(!ServerList::resolve(servers, ShareProtocol::smb, "NAS", "nas.local.", 445));
    QCOMPARE(servers, QList{server("NAS", ShareProtocol::afp)});
}

void TestServerList::advertisedPath_data()
{
    QTest::addColumn<ShareProtocol>("proto");
    QTest::addColumn<QList<QByteArray>>("txt");
    QTest::addColumn<std::optional<QString>>("path");

    const ShareProtocol webdav = ShareProtocol::webdav;
    QTest::addRow("folder") << webdav << QList<QByteArray>{"u=ann", "path=/dav/team/"} << std::optional<QString>("dav/team");
    QTest::addRow("key in any case") << webdav << QList<QByteArray>{"PATH=/Dav"} << std::optional<QString>("Dav");
    QTest::addRow("utf-8") << webdav << QList<QByteArray>{QStringLiteral("path=/Bücher").toUtf8()}
                           << std::optional<QString>(QStringLiteral("Bücher"));
    QTest::addRow("root") << webdav << QList<QByteArray>{"path=/"} << std::optional<QString>();
    QTest::addRow("empty") << webdav << QList<QByteArray>{"path="} << std::optional<QString>();
    QTest::addRow("key without value") << webdav << QList<QByteArray>{"path"} << std::optional<QString>();
    QTest::addRow("no path") << webdav << QList<QByteArray>{"u=ann"} << std::optional<QString>();
    QTest::addRow("other key ending in path") << webdav << QList<QByteArray>{"xpath=/x"} << std::optional<QString>();
    QTest::addRow("line break") << webdav << QList<QByteArray>{"path=/dav\nsmb://evil/"} << std::optional<QString>();
    QTest::addRow("not utf-8") << webdav << QList<QByteArray>{"path=/d\xffv"} << std::optional<QString>();
    QTest::addRow("not webdav") << ShareProtocol(ShareProtocol::smb) << QList<QByteArray>{"path=/x"}
                                << std::optional<QString>();
}

void TestServerList::advertisedPath()
{
    QFETCH(ShareProtocol, proto);
    QFETCH(QList<QByteArray>, txt);
    QTEST(ServerList::advertisedPath(proto, txt), "path");
}

QTEST_GUILESS_MAIN(TestServerList)
#include "tst_ServerList.moc"
