/*
 * Tests for ShareSpec, the stored description of one network share. make() cleans the host and
 * path and fills in a default name. displayURL() gives an unencoded address for people, while
 * url() gives a percent-encoded QUrl, or nothing when the host or port cannot form one.
 * effectivePort() and serverKey() group shares by server. toJson() and fromJson() store a spec
 * with strict type checks. The helpers use one fixed id, so whole specs and JSON objects can be
 * compared directly.
 */
#include "JsonFields.h"
#include "ShareSpec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Fixed id whose text matches the "id" in sampleJson, so a decoded sample can be compared with a
// known QUuid.
const QUuid someID = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));

// Uses askEveryTime false and keepConnected true, the opposite of sampleJson, so a decoder that
// ignored those keys would show up.
ShareSpec share(ShareProtocol proto, const QString &host, std::optional<int> port,
                const QString &path, const QString &user = {}, const QString &name = {})
{
    return ShareSpec::make(someID, name, proto, host, port, path, user, false, true);
}

// Holds all eight required keys plus a port. The switch values are non-default and the port 10445
// is not SMB's 445, so each field's decoding is visible.
QJsonObject sampleJson()
{
    return QJsonDocument::fromJson(R"({
        "id": "6F9619FF-8B86-D011-B42D-00C04FC964FF",
        "name": "Photos",
        "proto": "smb",
        "host": "nas",
        "port": 10445,
        "path": "Media/Photos",
        "user": "guest",
        "askEveryTime": true,
        "keepConnected": false
    })").object();
}

} // namespace

class TestShareSpec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void makeNormalises_data();
    void makeNormalises();
    void makeKeepsTheRest();
    void defaultName_data();
    void defaultName();
    void displayURL_data();
    void displayURL();
    void url_data();
    void url();
    void urlRefusesWhatCannotBeAHost_data();
    void urlRefusesWhatCannotBeAHost();
    void urlNeverCarriesAPassword();
    void effectivePortAndServerKey();
    void serverKeyIsSharedPerServerAndPort();
    void jsonRoundTrip();
    void jsonWithoutPort();
    void jsonPortAbsentOrNull();
    void jsonReadsValuesExactly();
    void jsonRejects_data();
    void jsonRejects();
    void jsonRejectsWhatIsNoObject();
    void equalityCoversEveryField();
    void parseTypedAddress();
};

// For the host, spaces and tabs are trimmed but a trailing newline is not. Exactly one surrounding
// bracket pair is removed: "[[x]]" gives "[x]", while an unclosed "[x" stays. The path loses its
// leading and trailing slashes. An empty name becomes defaultName of the cleaned path and host. A
// non-empty name, even a single space, is kept untrimmed, unlike ShareDraft's name.
void TestShareSpec::makeNormalises_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<QString>("expectedHost");
    QTest::addColumn<QString>("expectedPath");

    QTest::addRow("bracketed IPv6 with blanks")
        << "x" << " [fe80::1%eth0] " << "share" << "x" << "fe80::1%eth0" << "share";
    QTest::addRow("tabs trimmed") << "x" << "\t server\t" << "s" << "x" << "server" << "s";
    QTest::addRow("line break kept") << "x" << "server\n" << "s" << "x" << "server\n" << "s";
    QTest::addRow("empty brackets") << "x" << "[]" << "s" << "x" << "" << "s";
    QTest::addRow("unclosed bracket") << "x" << "[x" << "s" << "x" << "[x" << "s";
    QTest::addRow("one pair only") << "x" << "[[x]]" << "s" << "x" << "[x]" << "s";
    QTest::addRow("slashes stripped") << "x" << "nas" << "//Media/Photos/" << "x" << "nas" << "Media/Photos";
    QTest::addRow("default name from path") << "" << "nas" << "//Media/Photos/" << "Photos" << "nas" << "Media/Photos";
    QTest::addRow("default name from host") << "" << " server " << "" << "server" << "server" << "";
    QTest::addRow("slashes only give the host") << "" << "server" << "///" << "server" << "server" << "";
    QTest::addRow("name of one space stays") << " " << "nas" << "share" << " " << "nas" << "share";
    QTest::addRow("name untrimmed") << " Media " << "nas" << "share" << " Media " << "nas" << "share";
    QTest::addRow("everything empty") << "" << "" << "" << "" << "" << "";
}

void TestShareSpec::makeNormalises()
{
    QFETCH(QString, name);
    QFETCH(QString, host);
    QFETCH(QString, path);
    const ShareSpec spec = share(ShareProtocol::smb, host, std::nullopt, path, {}, name);
    QTEST(spec.name, "expectedName");
    QTEST(spec.host, "expectedHost");
    QTEST(spec.path, "expectedPath");
}

// make() keeps the user untrimmed, and keeps the id, protocol, port and both switches as given.
void TestShareSpec::makeKeepsTheRest()
{
    const QUuid id = QUuid::createUuid();
    const ShareSpec spec = ShareSpec::make(id, QStringLiteral("n"), ShareProtocol::afp, QStringLiteral("h"),
                                           8548, QStringLiteral("p"), QStringLiteral(" guest "), true, false);
    QCOMPARE(spec.id, id);
    QCOMPARE(spec.proto.value(), ShareProtocol::afp);
    QCOMPARE(spec.port.value_or(-1), 8548);
    QCOMPARE(spec.user, QStringLiteral(" guest "));
    QCOMPARE(spec.askEveryTime, true);
    QCOMPARE(spec.keepConnected, false);
}

// The path is split on '/', empty pieces are dropped and the last piece is used. When nothing is
// left, the host is used, so "//" with "nas" gives "nas".
void TestShareSpec::defaultName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("expected");

    QTest::addRow("last component") << "Media/Photos" << "nas" << "Photos";
    QTest::addRow("single") << "Media" << "nas" << "Media";
    QTest::addRow("empty pieces dropped") << "/Media//Photos//" << "nas" << "Photos";
    QTest::addRow("empty path") << "" << "nas" << "nas";
    QTest::addRow("slashes only") << "//" << "nas" << "nas";
}

void TestShareSpec::defaultName()
{
    QFETCH(QString, path);
    QFETCH(QString, host);
    QTEST(ShareSpec::defaultName(path, host), "expected");
}

void TestShareSpec::displayURL_data()
{
    QTest::addColumn<int>("proto");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port"); // -1: none
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected");

    QTest::addRow("IPv6 with user and port")
        << int(ShareProtocol::smb) << "fe80::1" << 10445 << "Media" << "guest" << "smb://guest@[fe80::1]:10445/Media";
    QTest::addRow("NFS leaves the user out")
        << int(ShareProtocol::nfs) << "server" << -1 << "export" << "root" << "nfs://server/export";
    QTest::addRow("scheme and host only") << int(ShareProtocol::webdav) << "server" << -1 << "" << "" << "http://server";
    QTest::addRow("https with port") << int(ShareProtocol::webdavs) << "dav.example" << 8443 << "remote/dav" << ""
                                     << "https://dav.example:8443/remote/dav";
    QTest::addRow("stored port, even the default") << int(ShareProtocol::afp) << "mac" << 548 << "Public" << ""
                                                   << "afp://mac:548/Public";
    QTest::addRow("nothing percent-encoded") << int(ShareProtocol::smb) << "my server" << -1 << "My Share/50%" << "a b"
                                             << "smb://a b@my server/My Share/50%";
}

void TestShareSpec::displayURL()
{
    QFETCH(int, proto);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, path);
    QFETCH(QString, user);
    const ShareSpec spec = share(static_cast<ShareProtocol::Value>(proto), host,
                                 port < 0 ? std::nullopt : std::optional<int>(port), path, user);
    QTEST(spec.displayURL(), "expected");
}

// url() encodes the zone "%eth0" as "%25eth0" inside the brackets. Space, '%', '?' and '#' in the
// path are encoded. In the user, '@' becomes "%40" while ';' is left as is.
void TestShareSpec::url_data()
{
    QTest::addColumn<int>("proto");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected"); // fully encoded

    QTest::addRow("IPv6 zone") << int(ShareProtocol::smb) << "fe80::1%eth0" << -1 << "Media" << ""
                               << "smb://[fe80::1%25eth0]/Media";
    QTest::addRow("empty path is /") << int(ShareProtocol::smb) << "nas" << -1 << "" << "" << "smb://nas/";
    QTest::addRow("NFS carries no user") << int(ShareProtocol::nfs) << "server" << -1 << "export/data" << "root"
                                         << "nfs://server/export/data";
    QTest::addRow("user and port") << int(ShareProtocol::afp) << "mac" << 10548 << "Public" << "guest"
                                   << "afp://guest@mac:10548/Public";
    QTest::addRow("WebDAV over TLS") << int(ShareProtocol::webdavs) << "dav.example" << -1 << "remote" << ""
                                     << "https://dav.example/remote";
    QTest::addRow("path characters encoded") << int(ShareProtocol::smb) << "nas" << -1 << "My Share/50%?#" << ""
                                             << "smb://nas/My%20Share/50%25%3F%23";
    QTest::addRow("user characters encoded") << int(ShareProtocol::smb) << "nas" << -1 << "s" << "dom;guest@corp"
                                             << "smb://dom;guest%40corp@nas/s";
}

// Besides the encoded text, the QUrl's decoded path must be '/' plus the stored path. Its port()
// must equal the column, where -1 is also QUrl's value for no port.
void TestShareSpec::url()
{
    QFETCH(int, proto);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, path);
    QFETCH(QString, user);
    const ShareSpec spec = share(static_cast<ShareProtocol::Value>(proto), host,
                                 port < 0 ? std::nullopt : std::optional<int>(port), path, user);
    const std::optional<QUrl> url = spec.url();
    QVERIFY(url);
    QVERIFY(url->isValid());
    QTEST(url->toString(QUrl::FullyEncoded), "expected");
    QCOMPARE(url->path(), u'/' + spec.path);
    QCOMPARE(url->port(), port);
}

// Neither host can be a valid host: "fe80::1 x" has a blank and "a:b" has a colon without being an
// IPv6 literal. The ports lie outside 0 to 65535: 70000 is too large and -5 is negative.
void TestShareSpec::urlRefusesWhatCannotBeAHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    QTest::addRow("IPv6 with a blank") << "fe80::1 x" << -1;
    QTest::addRow("colon in a name") << "a:b" << -1;
    QTest::addRow("port out of range") << "nas" << 70000;
    QTest::addRow("negative port") << "nas" << -5;
}

void TestShareSpec::urlRefusesWhatCannotBeAHost()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    ShareSpec spec = share(ShareProtocol::smb, host, std::nullopt, QStringLiteral("s"));
    // -1 leaves the port unset, so the first two rows test only the host; the others set the port
    // directly on the spec after make().
    if (port != -1)
        spec.port = port;
    QVERIFY(!spec.url());
}

// The whole "guest:secret" text becomes the URL user name, colon included, and the password stays
// empty.
void TestShareSpec::urlNeverCarriesAPassword()
{
    const ShareSpec spec = share(ShareProtocol::smb, QStringLiteral("nas"), std::nullopt,
                                 QStringLiteral("s"), QStringLiteral("guest:secret"));
    const std::optional<QUrl> url = spec.url();
    QVERIFY(url);
    QCOMPARE(url->userName(), QStringLiteral("guest:secret"));
    QVERIFY(url->password().isEmpty());
}

// With no stored port, the effective port is the protocol default, 443 for webdavs. serverKey
// joins the host and effective port with ':'. The host is lowercased and its brackets stripped, so
// "[FE80::1]" over NFS gives "fe80::1:2049".
void TestShareSpec::effectivePortAndServerKey()
{
    const ShareSpec plain = share(ShareProtocol::webdavs, QStringLiteral("dav.example"), std::nullopt, {});
    QCOMPARE(plain.effectivePort(), 443);
    QCOMPARE(plain.serverKey(), QStringLiteral("dav.example:443"));

    const ShareSpec explicitPort = share(ShareProtocol::webdavs, QStringLiteral("dav.example"), 8443, {});
    QCOMPARE(explicitPort.effectivePort(), 8443);
    QVERIFY(explicitPort.serverKey().endsWith(QStringLiteral(":8443")));

    QCOMPARE(share(ShareProtocol::nfs, QStringLiteral("[FE80::1]"), std::nullopt, {}).serverKey(),
             QStringLiteral("fe80::1:2049"));
}

// The key ignores protocol and path. "NAS.local" on the default 445 gives "nas:445", the same as
// "nas" with an explicit 445, so case and the ".local" ending are dropped. AFP on "nas" without a
// port uses 548 and so gets a different key.
void TestShareSpec::serverKeyIsSharedPerServerAndPort()
{
    const ShareSpec a = share(ShareProtocol::smb, QStringLiteral("NAS.local"), std::nullopt, QStringLiteral("a"));
    const ShareSpec b = share(ShareProtocol::smb, QStringLiteral("nas"), 445, QStringLiteral("b"));
    const ShareSpec c = share(ShareProtocol::afp, QStringLiteral("nas"), 445, QStringLiteral("c"));
    const ShareSpec d = share(ShareProtocol::afp, QStringLiteral("nas"), std::nullopt, QStringLiteral("d"));
    QCOMPARE(a.serverKey(), QStringLiteral("nas:445"));
    QCOMPARE(b.serverKey(), a.serverKey());
    QCOMPARE(c.serverKey(), a.serverKey()); // another protocol on the same port
    QVERIFY(d.serverKey() != a.serverKey());
}

// Decodes the sample and checks each field. Re-encoding must give back the identical object, and
// decoding that output must give the same spec. Every protocol is then written with its raw value
// as "proto" and read back equal.
void TestShareSpec::jsonRoundTrip()
{
    const std::optional<ShareSpec> decoded = ShareSpec::fromJson(sampleJson());
    QVERIFY(decoded);
    QCOMPARE(decoded->id, someID);
    QCOMPARE(decoded->name, QStringLiteral("Photos"));
    QCOMPARE(decoded->proto.value(), ShareProtocol::smb);
    QCOMPARE(decoded->host, QStringLiteral("nas"));
    QCOMPARE(decoded->port.value_or(-1), 10445);
    QCOMPARE(decoded->path, QStringLiteral("Media/Photos"));
    QCOMPARE(decoded->user, QStringLiteral("guest"));
    QCOMPARE(decoded->askEveryTime, true);
    QCOMPARE(decoded->keepConnected, false);
    QCOMPARE(decoded->toJson(), sampleJson());
    QCOMPARE(ShareSpec::fromJson(decoded->toJson()), decoded);

    for (const ShareProtocol proto : ShareProtocol::allCases()) {
        const ShareSpec spec = share(proto, QStringLiteral("h"), std::nullopt, QStringLiteral("p"));
        QCOMPARE(spec.toJson().value(QLatin1String("proto")).toString(), proto.rawValue());
        QCOMPARE(ShareSpec::fromJson(spec.toJson()), std::optional<ShareSpec>(spec));
    }
}

// Without a port, the "port" key is left out rather than written as null. An empty user is still
// written as an empty string. The id is written upper-case, as JsonFields::uuidText gives it.
// QJsonObject::keys() is sorted, so the list is alphabetical and names exactly eight keys.
void TestShareSpec::jsonWithoutPort()
{
    const ShareSpec spec = ShareSpec::make(QUuid::createUuid(), {}, ShareProtocol::nfs, QStringLiteral("h"),
                                           std::nullopt, QStringLiteral("export"), {}, false, false);
    const QJsonObject object = spec.toJson();
    QVERIFY(!object.contains(QLatin1String("port")));
    QCOMPARE(object.value(QLatin1String("user")), QJsonValue(QString()));
    QCOMPARE(object.value(QLatin1String("id")).toString(), JsonFields::uuidText(spec.id));
    QCOMPARE(object.value(QLatin1String("id")).toString(), object.value(QLatin1String("id")).toString().toUpper());
    QCOMPARE(object.keys(), QStringList({"askEveryTime", "host", "id", "keepConnected", "name", "path", "proto", "user"}));
}

// A missing "port" and an explicit null both read as no port.
void TestShareSpec::jsonPortAbsentOrNull()
{
    QJsonObject absent = sampleJson();
    absent.remove(QLatin1String("port"));
    QJsonObject null = sampleJson();
    null.insert(QLatin1String("port"), QJsonValue::Null);
    for (const QJsonObject &object : {absent, null}) {
        const std::optional<ShareSpec> spec = ShareSpec::fromJson(object);
        QVERIFY(spec);
        QVERIFY(!spec->port);
    }
}

// fromJson does none of make()'s cleaning: the bracketed, blank-padded host, the slashed path and
// the empty name stay as stored. A lower-case id is accepted, and the unknown "extra" key is
// ignored.
void TestShareSpec::jsonReadsValuesExactly()
{
    QJsonObject object = sampleJson();
    object.insert(QLatin1String("host"), QStringLiteral(" [fe80::1] "));
    object.insert(QLatin1String("path"), QStringLiteral("/Media/"));
    object.insert(QLatin1String("name"), QString());
    object.insert(QLatin1String("id"), QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    object.insert(QLatin1String("extra"), 1);
    const std::optional<ShareSpec> spec = ShareSpec::fromJson(object);
    QVERIFY(spec);
    QCOMPARE(spec->id, someID);
    QCOMPARE(spec->host, QStringLiteral(" [fe80::1] "));
    QCOMPARE(spec->path, QStringLiteral("/Media/"));
    QCOMPARE(spec->name, QString());
}

// Each row changes one key of the otherwise valid sample, and an Undefined value means the key is
// removed. Every key except port is required. Wrong JSON types are not converted, a braced id is
// refused, only the exact raw protocol names are accepted, and a port must be a whole number.
void TestShareSpec::jsonRejects_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value"); // undefined: the key is removed

    for (const char *key : {"id", "name", "proto", "host", "path", "user", "askEveryTime", "keepConnected"})
        QTest::addRow("without %s", key) << QString::fromLatin1(key) << QJsonValue(QJsonValue::Undefined);
    QTest::addRow("null name") << "name" << QJsonValue(QJsonValue::Null);
    QTest::addRow("numeric host") << "host" << QJsonValue(12);
    QTest::addRow("string Boolean") << "askEveryTime" << QJsonValue(QStringLiteral("true"));
    QTest::addRow("numeric Boolean") << "keepConnected" << QJsonValue(1);
    QTest::addRow("malformed id") << "id" << QJsonValue(QStringLiteral("not-a-uuid"));
    QTest::addRow("braced id") << "id" << QJsonValue(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    QTest::addRow("proto in capitals") << "proto" << QJsonValue(QStringLiteral("SMB"));
    QTest::addRow("proto as a scheme") << "proto" << QJsonValue(QStringLiteral("http"));
    QTest::addRow("port as text") << "port" << QJsonValue(QStringLiteral("445"));
    QTest::addRow("fractional port") << "port" << QJsonValue(1.5);
    QTest::addRow("port as Boolean") << "port" << QJsonValue(true);
}

void TestShareSpec::jsonRejects()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QJsonObject object = sampleJson();
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    // A single bad or missing key makes the whole decode fail rather than falling back to a
    // default.
    QVERIFY(!ShareSpec::fromJson(object));
}

// Changing only keepConnected, or only the name, breaks equality, so operator== compares those
// fields too.
void TestShareSpec::equalityCoversEveryField()
{
    const ShareSpec base = share(ShareProtocol::smb, QStringLiteral("nas"), std::nullopt, QStringLiteral("s"));
    ShareSpec other = base;
    QCOMPARE(other, base);
    other.keepConnected = !other.keepConnected;
    QVERIFY(!(other == base));
    other = base;
    other.name = QStringLiteral("another");
    QVERIFY(!(other == base));
}

// fromJson takes any QJsonValue: a string, an array holding a valid object, and null all give
// nothing.
void TestShareSpec::jsonRejectsWhatIsNoObject()
{
    QVERIFY(!ShareSpec::fromJson(QJsonValue(QStringLiteral("text"))));
    QVERIFY(!ShareSpec::fromJson(QJsonValue(QJsonArray({sampleJson()}))));
    QVERIFY(!ShareSpec::fromJson(QJsonValue(QJsonValue::Null)));
}

// parse() reads a typed address without a scheme as SMB and takes the name from the path. It sets
// keepConnected true and askEveryTime false, and gives each result a new non-null id, so two
// parses of the same text differ in id. An empty string or an unsupported scheme gives nothing.
void TestShareSpec::parseTypedAddress()
{
    const std::optional<ShareSpec> spec = ShareSpec::parse(QStringLiteral("server/share"));
    QVERIFY(spec);
    QCOMPARE(spec->proto.value(), ShareProtocol::smb);
    QCOMPARE(spec->host, QStringLiteral("server"));
    QCOMPARE(spec->path, QStringLiteral("share"));
    QCOMPARE(spec->name, QStringLiteral("share"));
    QCOMPARE(spec->keepConnected, true);
    QCOMPARE(spec->askEveryTime, false);
    QVERIFY(!spec->id.isNull());
    QVERIFY(ShareSpec::parse(QStringLiteral("server/share"))->id != spec->id);

    QVERIFY(!ShareSpec::parse(QString()));
    QVERIFY(!ShareSpec::parse(QStringLiteral("ftp://host/x")));
}

QTEST_GUILESS_MAIN(TestShareSpec)
#include "tst_ShareSpec.moc"
