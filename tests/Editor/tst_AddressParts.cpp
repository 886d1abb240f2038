// What the address group shows for a typed address, and what a pick of a nearby server writes.
#include "AddressParts.h"

#include <QTest>

class TestAddressParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cells_data();
    void cells();
    void status_data();
    void status();
    void picking_data();
    void picking();
    void pickKeepsWhatWasTyped_data();
    void pickKeepsWhatWasTyped();
    void namesTheTypedServer_data();
    void namesTheTypedServer();
};

namespace {

// "Proto=SMB|Server=nas|Port=445~|Share=team|User=guest~": ~ marks a faint value.
QString render(const QList<AddressParts::Cell> &cells)
{
    QStringList shown;
    for (const AddressParts::Cell &cell : cells)
        shown.append(cell.label + u'=' + cell.shown() + (cell.faint() ? QStringLiteral("~") : QString()));
    return shown.join(u'|');
}

} // namespace

void TestAddressParts::cells_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("cells");

    const QString none = QStringLiteral("Proto=—~|Server=—~|Port=—~|Share=—~|User=—~");
    QTest::addRow("empty") << "" << none;
    QTest::addRow("spaces") << "   " << none;
    QTest::addRow("server without share") << "smb://server" << "Proto=SMB|Server=server|Port=445~|Share=—|User=guest~";
    QTest::addRow("complete") << "smb://ann@nas.local/team" << "Proto=SMB|Server=nas.local|Port=445~|Share=team|User=ann";
    QTest::addRow("typed default port") << "smb://nas:445/team" << "Proto=SMB|Server=nas|Port=445|Share=team|User=guest~";
    QTest::addRow("nfs export") << "nfs://filer/export/data" << "Proto=NFS|Server=filer|Port=2049~|Export=export/data|User=—~";
    QTest::addRow("https") << "https://dav.example/files" << "Proto=DAVS|Server=dav.example|Port=443~|Path=files|User=guest~";
    QTest::addRow("http without path") << "http://dav.example" << "Proto=DAV|Server=dav.example|Port=80~|Path=—|User=guest~";
    QTest::addRow("bad port") << "smb://nas:70000/team" << none;
    QTest::addRow("ipv6 with zone") << "smb://[fe80::1%25eth0]/写真"
                                    << "Proto=SMB|Server=[fe80::1%eth0]|Port=445~|Share=写真|User=guest~";
    QTest::addRow("unc path") << "\\\\nas\\team" << "Proto=SMB|Server=nas|Port=445~|Share=team|User=guest~";
    QTest::addRow("password dropped") << "smb://ann:secret@nas/team" << "Proto=SMB|Server=nas|Port=445~|Share=team|User=ann";
}

void TestAddressParts::cells()
{
    QFETCH(QString, address);
    QFETCH(QString, cells);
    const AddressParts parts = AddressParts::of(ShareDraft{address, {}, false, true});
    QCOMPARE(render(parts.cells), cells);
    QVERIFY(parts.cells.last().last);
    QCOMPARE(parts.cells.at(1).wide, true);
    QCOMPARE(parts.cells.at(3).wide, true);
    QVERIFY(!parts.status.contains(QStringLiteral("secret")));
}

void TestAddressParts::status_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("problem");
    QTest::addColumn<LineContinuity>("preview");
    QTest::addColumn<bool>("ready");

    QTest::addRow("empty shows the hint")
        << "" << "Paste or type smb://, afp://, nfs://, https:// (WebDAV) or \\\\server\\share" << false
        << LineContinuity::dotted << false;
    QTest::addRow("spaces") << "  " << "Type or paste an address" << true << LineContinuity::dotted << false;
    QTest::addRow("no host") << "smb://" << "Add a server name" << true << LineContinuity::dotted << false;
    QTest::addRow("no share") << "smb://server" << "Add the share name after the server" << true
                              << LineContinuity::dashed << false;
    QTest::addRow("afp no share") << "afp://server/" << "Add the share name after the server" << true
                                  << LineContinuity::dashed << false;
    QTest::addRow("nfs no export") << "nfs://filer" << "Add the export path after the server" << true
                                   << LineContinuity::dashed << false;
    QTest::addRow("ready") << "smb://server/share" << "Ready to save" << false << LineContinuity::solid << true;
    QTest::addRow("webdav needs no path") << "http://dav.example" << "Ready to save" << false << LineContinuity::solid
                                          << true;
    QTest::addRow("bad port") << "smb://nas:0/x" << "“0” isn’t a port number" << true << LineContinuity::dotted << false;
    QTest::addRow("ftp") << "FTP://host/x" << "“FTP://” isn’t a file-sharing address" << true << LineContinuity::dotted
                         << false;
}

void TestAddressParts::status()
{
    QFETCH(QString, address);
    QFETCH(QString, status);
    QFETCH(bool, problem);
    QFETCH(LineContinuity, preview);
    QFETCH(bool, ready);
    const AddressParts parts = AddressParts::of(ShareDraft{address, {}, false, true});
    QCOMPARE(parts.status, status);
    QCOMPARE(parts.problem.has_value(), problem);
    QCOMPARE(parts.statusTone, problem ? AddressParts::Tone::secondary : AddressParts::Tone::faint);
    QCOMPARE(parts.preview, preview);
    QCOMPARE(parts.ready, ready);
}

void TestAddressParts::picking_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ShareProtocol>("proto");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port"); // 0: unresolved
    QTest::addColumn<QString>("advertisedPath");
    QTest::addColumn<QString>("current");
    QTest::addColumn<std::optional<QString>>("address");

    const ShareProtocol smb = ShareProtocol::smb;
    const ShareProtocol webdav = ShareProtocol::webdav;
    // Its name is not where it lives, nor is the protocol's port the one it advertises.
    QTest::addRow("unresolved writes nothing") << "Leaving Box" << smb << "" << 0 << "" << "smb://ann@old/Media"
                                               << std::optional<QString>();
    QTest::addRow("default port omitted") << "nas" << smb << "nas.local" << 445 << "" << "smb://ann@old/team"
                                          << std::optional<QString>("smb://ann@nas.local/team");
    QTest::addRow("advertised port kept") << "Leaving Box" << smb << "quillmere-test.local" << 4461 << "" << ""
                                          << std::optional<QString>("smb://quillmere-test.local:4461/");
    QTest::addRow("other port kept") << "mac" << ShareProtocol(ShareProtocol::afp) << "mac.local" << 10548 << ""
                                     << "smb://ann@old/Media" << std::optional<QString>("afp://ann@mac.local:10548/Media");
    QTest::addRow("webdav ready at once") << "box" << webdav << "box.local" << 80 << "" << ""
                                          << std::optional<QString>("http://box.local/");
    QTest::addRow("webdav folder advertised") << "box" << webdav << "box.local" << 8080 << "dav/team" << ""
                                              << std::optional<QString>("http://box.local:8080/dav/team");
    QTest::addRow("typed path outside the folder") << "box" << webdav << "box.local" << 8080 << "dav/team"
                                                   << "smb://ann@old/dav/teamwork"
                                                   << std::optional<QString>("http://ann@box.local:8080/dav/team");
    // Picking it again, or after typing further into its folder, keeps what is there.
    QTest::addRow("typed path inside the folder") << "box" << webdav << "box.local" << 8080 << "dav/team"
                                                  << "http://box.local:8080/dav/team/plans"
                                                  << std::optional<QString>("http://box.local:8080/dav/team/plans");
    QTest::addRow("nfs drops the user") << "filer" << ShareProtocol(ShareProtocol::nfs) << "filer.local" << 2049 << ""
                                        << "smb://ann@old/export" << std::optional<QString>("nfs://filer.local/export");
    QTest::addRow("ipv6 host bracketed") << "v6" << smb << "fe80::2" << 445 << "" << ""
                                         << std::optional<QString>("smb://[fe80::2]/");
    QTest::addRow("unparsable bar") << "nas" << smb << "nas.local" << 445 << "" << "smb://old:99999/x"
                                    << std::optional<QString>("smb://nas.local/");
}

void TestAddressParts::picking()
{
    QFETCH(QString, name);
    QFETCH(ShareProtocol, proto);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, advertisedPath);
    QFETCH(QString, current);
    DiscoveredServer server{name, proto, std::nullopt, std::nullopt};
    if (port) {
        server.host = host;
        server.port = port;
    }
    if (!advertisedPath.isEmpty())
        server.path = advertisedPath;
    QTEST(AddressParts::picking(server, ShareAddress::parse(current).address), "address");
}

void TestAddressParts::pickKeepsWhatWasTyped_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<ShareProtocol>("proto");
    QTest::addColumn<QString>("host");
    QTest::addColumn<std::optional<QString>>("address");

    const ShareProtocol smb = ShareProtocol::smb;
    const ShareProtocol webdav = ShareProtocol::webdav;
    // User names: decoded, each of these would end the user name or split off a host.
    QTest::addRow("user with a slash") << "smb://a%2Fb@old/x" << smb << "nas.local"
                                       << std::optional<QString>("smb://a%2Fb@nas.local/x");
    QTest::addRow("user with a question mark") << "dav://x%3Fy@old/" << webdav << "box.local"
                                               << std::optional<QString>("http://x%3Fy@box.local/");
    QTest::addRow("user with a colon") << "smb://a%3Ab@old/x" << smb << "nas.local"
                                       << std::optional<QString>("smb://a%3Ab@nas.local/x");
    QTest::addRow("user with an at sign") << "smb://a%40b@old/x" << smb << "nas.local"
                                          << std::optional<QString>("smb://a%40b@nas.local/x");
    QTest::addRow("user with a percent sign") << "smb://a%2541@old/x" << smb << "nas.local"
                                              << std::optional<QString>("smb://a%2541@nas.local/x");
    // Only where needed: a hash ends nothing in an SMB address.
    QTest::addRow("user with a hash, smb") << "smb://a%23b@old/x" << smb << "nas.local"
                                           << std::optional<QString>("smb://a#b@nas.local/x");
    // Paths: decoded, these would be decoded again, cut off or trimmed away.
    QTest::addRow("path with an escape's text") << "smb://old/a%2541" << smb << "nas.local"
                                                << std::optional<QString>("smb://nas.local/a%2541");
    QTest::addRow("webdav path with a question mark") << "http://old/what%3Fnow" << webdav << "box.local"
                                                      << std::optional<QString>("http://box.local/what%3Fnow");
    QTest::addRow("webdav path with a hash") << "http://old/a%23b" << webdav << "box.local"
                                             << std::optional<QString>("http://box.local/a%23b");
    QTest::addRow("path ending in a blank") << "smb://old/team%20" << smb << "nas.local"
                                            << std::optional<QString>("smb://nas.local/team%20");
    QTest::addRow("path with a line break") << "smb://old/a%0Ab" << smb << "nas.local"
                                            << std::optional<QString>("smb://nas.local/a%0Ab");
    QTest::addRow("path with inner blanks") << "smb://old/My Share/2024" << smb << "nas.local"
                                            << std::optional<QString>("smb://nas.local/My Share/2024");
    QTest::addRow("unicode kept as typed") << "smb://%C3%A4nne@old/B%C3%BCcher" << smb << "nas.local"
                                           << std::optional<QString>(QStringLiteral("smb://änne@nas.local/Bücher"));
    // Hosts as the network names them.
    QTest::addRow("host with an at sign") << "smb://ann@old/x" << smb << "ev@il.local"
                                          << std::optional<QString>("smb://ann@ev%40il.local/x");
    QTest::addRow("host with a slash") << "" << smb << "a/b.local" << std::optional<QString>("smb://a%2Fb.local/");
    QTest::addRow("ipv6 host with a zone") << "" << smb << "fe80::1%eth0"
                                           << std::optional<QString>("smb://[fe80::1%25eth0]/");
    QTest::addRow("host no address can name") << "smb://ann@old/x" << smb << "nas.local " << std::optional<QString>();
}

// Whatever the user typed, the picked address reads back as the picked host with the typed
// user name and path.
void TestAddressParts::pickKeepsWhatWasTyped()
{
    QFETCH(QString, current);
    QFETCH(ShareProtocol, proto);
    QFETCH(QString, host);
    QFETCH(std::optional<QString>, address);
    const DiscoveredServer server{"Picked", proto, host, proto.defaultPort()};
    const std::optional<ShareAddress> typed = ShareAddress::parse(current).address;

    const std::optional<QString> picked = AddressParts::picking(server, typed);

    QCOMPARE(picked, address);
    if (!picked)
        return;
    const std::optional<ShareAddress> read = ShareAddress::parse(*picked).address;
    QVERIFY(read);
    QCOMPARE(read->host, host);
    QCOMPARE(read->proto, proto);
    QCOMPARE(read->user, typed ? typed->user : QString());
    QCOMPARE(read->path, typed ? typed->path : QString());
    QVERIFY(!read->hadPassword);
}

void TestAddressParts::namesTheTypedServer_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("serverHost"); // empty: unresolved
    QTest::addColumn<int>("serverPort");     // 0: none
    QTest::addColumn<bool>("names");

    QTest::addRow("same host") << "smb://nas.local/x" << "nas.local" << 0 << true;
    QTest::addRow("upper case") << "smb://NAS.LOCAL/x" << "nas.local" << 0 << true;
    QTest::addRow("without .local") << "smb://nas/x" << "nas.local." << 0 << true;
    QTest::addRow("unresolved by name") << "smb://Studio.local/" << "" << 0 << true;
    QTest::addRow("other host") << "smb://den/x" << "nas.local" << 0 << false;
    QTest::addRow("nothing parses") << "" << "nas.local" << 0 << false;
    // One host often carries several of the listed servers.
    QTest::addRow("same host, other protocol") << "afp://nas.local/x" << "nas.local" << 0 << false;
    QTest::addRow("same host, other port") << "smb://nas.local:4461/x" << "nas.local" << 445 << false;
    QTest::addRow("same host, its port") << "smb://nas.local:4461/x" << "nas.local" << 4461 << true;
    QTest::addRow("default port typed") << "smb://nas.local:445/x" << "nas.local" << 0 << true;
    QTest::addRow("default port advertised") << "smb://nas.local/x" << "nas.local" << 445 << true;
}

void TestAddressParts::namesTheTypedServer()
{
    QFETCH(QString, typed);
    QFETCH(QString, serverHost);
    QFETCH(int, serverPort);
    QFETCH(bool, names);
    DiscoveredServer server{QStringLiteral("Studio"), ShareProtocol::smb, std::nullopt, std::nullopt};
    if (!serverHost.isEmpty())
        server.host = serverHost;
    if (serverPort)
        server.port = serverPort;
    QCOMPARE(AddressParts::names(server, ShareAddress::parse(typed).address), names);
}

QTEST_GUILESS_MAIN(TestAddressParts)
#include "tst_AddressParts.moc"
