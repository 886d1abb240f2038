/*
 * Runs SecretKeychain against a real Secret Service keyring in a test session. The items it leaves
 * are checked directly through keyringItems and, for other programs, through secret-tool and
 * libsecret's network schema. Each helper wraps one asynchronous call with a short-lived context,
 * waits up to Patience::ms, and aborts the whole run if the keyring never answers. The cases cover
 * the attributes written for each protocol, one item per user and server that later saves
 * overwrite, saves started together, reuse of items stored by the file manager, refusal of
 * nameless users and of passwords that are not text, and a locked keyring. The locked-keyring case
 * runs last and unlocks again at its end.
 */
#include "KeyringItems.h"
#include "Patience.h"
#include "SecretKeychain.h"

#include <QProcess>
#include <QTest>

#include <libsecret/secret.h>

// Runs inside scripts/test-session: a private session bus with an unlocked keyring.
namespace {

using AttributeMap = QMap<QString, QString>;

// This is libsecret's compatible network schema, the one the file manager's items use. Its
// attributes include user, server, protocol, port, domain and object.
const SecretSchema *networkSchema()
{
    return secret_get_schema(SECRET_SCHEMA_TYPE_COMPAT_NETWORK);
}

// The name is set to the host, which is why the label check in saveTwiceKeepsOneItem expects the
// host. By default the port is unset and the path is empty.
ShareSpec share(ShareProtocol proto, const QString &host, const QString &user, std::optional<int> port = std::nullopt,
                const QString &path = {})
{
    ShareSpec spec;
    spec.name = host;
    spec.proto = proto;
    spec.host = host;
    spec.user = user;
    spec.port = port;
    spec.path = path;
    return spec;
}

// What the file manager's side finds with its own attribute names.
QString secretToolLookup(const QStringList &attributes)
{
    // secret-tool prints the matching secret. A failure or timeout gives back a marker that none
    // of the test passwords equals.
    QProcess tool;
    tool.start("secret-tool", QStringList{"lookup"} + attributes);
    if (!tool.waitForFinished(Patience::ms) || tool.exitCode() != 0)
        return QStringLiteral("<not found>");
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

class TestSecretKeychain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void saveTwiceKeepsOneItem_data();
    void saveTwiceKeepsOneItem();
    void sharesOfOneServerShareTheirItem();
    void savesStartedTogetherKeepOneItem();
    void itemSavedByTheFileManagerIsUsed();
    void missingItemsAndNamelessShares();
    void passwordsThatAreNotText();
    void lockedKeyring();

private:
    PasswordLookup lookup(const ShareSpec &spec);
    std::optional<QString> password(const ShareSpec &spec);
    bool save(const QString &password, const ShareSpec &spec);
    bool hasPassword(const ShareSpec &spec);

    SecretKeychain m_keychain;
};

PasswordLookup TestSecretKeychain::lookup(const ShareSpec &spec)
{
    QObject context;
    std::optional<PasswordLookup> result;
    // The context and result live only for this call; the callback writes the result by reference.
    m_keychain.lookup(spec, false, &context, [&](const PasswordLookup &found) { result = found; });
    // qFatal ends the run rather than failing one check, because the return below dereferences the
    // result.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, Patience::ms))
        qFatal("the keyring did not answer");
    return *result;
}

std::optional<QString> TestSecretKeychain::password(const ShareSpec &spec)
{
    QObject context;
    // Answers are counted rather than checking the result, because nullopt is itself a valid
    // answer from password().
    int answers = 0;
    std::optional<QString> result;
    m_keychain.password(spec, &context, [&](const std::optional<QString> &password) {
        ++answers;
        result = password;
    });
    if (!QTest::qWaitFor([&] { return answers > 0; }, Patience::ms))
        qFatal("the keyring did not answer");
    return result;
}

bool TestSecretKeychain::save(const QString &password, const ShareSpec &spec)
{
    QObject context;
    int answers = 0;
    bool result = false;
    m_keychain.save(password, spec, &context, [&](bool saved) {
        ++answers;
        result = saved;
    });
    if (!QTest::qWaitFor([&] { return answers > 0; }, Patience::ms))
        qFatal("the keyring did not answer");
    return result;
}

bool TestSecretKeychain::hasPassword(const ShareSpec &spec)
{
    QObject context;
    int answers = 0;
    bool result = false;
    m_keychain.hasPassword(spec, &context, [&](bool has) {
        ++answers;
        result = has;
    });
    if (!QTest::qWaitFor([&] { return answers > 0; }, Patience::ms))
        qFatal("the keyring did not answer");
    return result;
}

void TestSecretKeychain::initTestCase()
{
    // The variable is set only inside the test session, so outside it the whole case is skipped.
    if (qEnvironmentVariableIsEmpty("QUILLMERE_TEST_SESSION_DIR"))
        QSKIP("runs inside scripts/test-session");
}

void TestSecretKeychain::saveTwiceKeepsOneItem_data()
{
    QTest::addColumn<int>("proto");
    QTest::addColumn<std::optional<int>>("port");
    QTest::addColumn<QString>("path");
    QTest::addColumn<AttributeMap>("attributes");

    // The path becomes the object attribute with a leading slash, and a port attribute appears
    // only when a port is given. webdav is stored as protocol http (and webdavs as https) with no
    // object, and nfs gets neither a protocol nor an object.
    QTest::addRow("smb") << int(ShareProtocol::smb) << std::optional<int>() << "Media/Movies"
                         << AttributeMap{{"user", "anna"}, {"protocol", "smb"}, {"object", "/Media/Movies"}};
    QTest::addRow("smb on its own port")
        << int(ShareProtocol::smb) << std::optional<int>(4455) << "Media"
        << AttributeMap{{"user", "anna"}, {"protocol", "smb"}, {"port", "4455"}, {"object", "/Media"}};
    QTest::addRow("afp") << int(ShareProtocol::afp) << std::optional<int>() << "Backups"
                         << AttributeMap{{"user", "anna"}, {"protocol", "afp"}, {"object", "/Backups"}};
    QTest::addRow("webdav") << int(ShareProtocol::webdav) << std::optional<int>(8080) << "dav"
                            << AttributeMap{{"user", "anna"}, {"protocol", "http"}, {"port", "8080"}};
    QTest::addRow("webdavs") << int(ShareProtocol::webdavs) << std::optional<int>() << "dav"
                             << AttributeMap{{"user", "anna"}, {"protocol", "https"}};
    QTest::addRow("nfs") << int(ShareProtocol::nfs) << std::optional<int>() << "export"
                         << AttributeMap{{"user", "anna"}};
}

void TestSecretKeychain::saveTwiceKeepsOneItem()
{
    QFETCH(int, proto);
    QFETCH(std::optional<int>, port);
    QFETCH(QString, path);
    QFETCH(AttributeMap, attributes);
    // The host comes from the data tag, so each row writes its own item. For example, "smb on its
    // own port" becomes smb-on-its-own-port.example.test.
    const QString host = QString("%1.example.test").arg(QTest::currentDataTag()).replace(' ', '-');
    const ShareSpec spec = share(ShareProtocol::Value(proto), host, "anna", port, path);
    attributes.insert("server", host);

    QVERIFY(save("first secret", spec));
    // The second save must overwrite the secret rather than add an item. Its non-ASCII character
    // checks that the text survives the UTF-8 round trip.
    QVERIFY(save("second sécret", spec));

    const QList<KeyringItem> items = keyringItems(host);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().attributes, attributes);
    QCOMPARE(items.first().label, host);
    QCOMPARE(items.first().secret, QString("second sécret"));
    QCOMPARE(password(spec), std::optional<QString>("second sécret"));
    QVERIFY(hasPassword(spec));

    // The lookup uses only the attribute names the file manager searches with, adding protocol
    // only where the item has one.
    QStringList lookup{"user", "anna", "server", host};
    if (attributes.contains("protocol"))
        lookup << "protocol" << attributes.value("protocol");
    QCOMPARE(secretToolLookup(lookup), QString("second sécret"));
}

void TestSecretKeychain::sharesOfOneServerShareTheirItem()
{
    const ShareSpec first = share(ShareProtocol::smb, "shared.example.test", "ben", std::nullopt, "Photos");
    // This share has the same user and server but a different port and path. It must land in the
    // first item, not start a second one.
    const ShareSpec second = share(ShareProtocol::smb, "shared.example.test", "ben", 445, "Music");
    const ShareSpec otherUser = share(ShareProtocol::smb, "shared.example.test", "cleo", std::nullopt, "Music");

    QVERIFY(save("one", first));
    QVERIFY(save("two", second));
    QVERIFY(save("three", otherUser));

    // Two items result, one for ben and one for cleo. ben's item holds the later secret "two".
    QCOMPARE(keyringItems("shared.example.test").size(), 2);
    QCOMPARE(password(first), std::optional<QString>("two"));
    QCOMPARE(password(second), std::optional<QString>("two"));
    QCOMPARE(password(otherUser), std::optional<QString>("three"));
    const auto firstItem = keyringItems("shared.example.test");
    // The update replaces the secret but keeps the attributes from the first save: object /Photos
    // and no port.
    const bool objectKept = std::any_of(firstItem.cbegin(), firstItem.cend(), [](const KeyringItem &item) {
        return item.attributes.value("user") == "ben" && item.attributes.value("object") == "/Photos"
            && !item.attributes.contains("port");
    });
    QVERIFY(objectKept);
}

void TestSecretKeychain::savesStartedTogetherKeepOneItem()
{
    const QString host = QStringLiteral("together.example.test");
    QObject context;
    int answers = 0;
    const QStringList paths{"One", "Two", "Three", "Four", "Five"};
    for (const QString &path : paths) {
        // All five saves start before any answers. A failed QVERIFY returns from the lambda before
        // counting, so the wait below then times out.
        m_keychain.save(path, share(ShareProtocol::smb, host, "dana", std::nullopt, path), &context, [&](bool saved) {
            QVERIFY(saved);
            ++answers;
        });
    }
    QTRY_COMPARE_WITH_TIMEOUT(answers, int(paths.size()), Patience::ms);

    // There is one item, and it holds the last save's secret, "Five".
    const QList<KeyringItem> items = keyringItems(host);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().secret, paths.last());
}

void TestSecretKeychain::itemSavedByTheFileManagerIsUsed()
{
    // As GVfs saves a password the user typed into the file manager.
    g_autoptr(GError) error = nullptr;
    // Stores the item as the file manager would, with a port, a domain and a user@server:port
    // label. The keychain must read this item and update it in place.
    QVERIFY(secret_password_store_sync(networkSchema(), SECRET_COLLECTION_DEFAULT, "dora@files.example.test:4466",
                                       "from the file manager", nullptr, &error, "user", "dora", "server",
                                       "files.example.test", "protocol", "smb", "port", 4466, "domain", "WORKGROUP",
                                       nullptr));
    const ShareSpec spec = share(ShareProtocol::smb, "files.example.test", "dora", 4466, "share");

    QCOMPARE(password(spec), std::optional<QString>("from the file manager"));
    QVERIFY(save("changed here", spec));

    const QList<KeyringItem> items = keyringItems("files.example.test");
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().secret, QString("changed here"));
    // The update keeps the domain and label written by the other program.
    QCOMPARE(items.first().attributes.value("domain"), QString("WORKGROUP"));
    QCOMPARE(items.first().label, QString("dora@files.example.test:4466"));
}

void TestSecretKeychain::missingItemsAndNamelessShares()
{
    const ShareSpec missing = share(ShareProtocol::smb, "missing.example.test", "erik");
    // With no item, the lookup answers nullopt and hasPassword is false.
    QCOMPARE(password(missing), std::nullopt);
    QVERIFY(!hasPassword(missing));

    const ShareSpec nameless = share(ShareProtocol::smb, "nameless.example.test", "");
    // A share with an empty user name is refused, and nothing is written under its server.
    QVERIFY(!save("secret", nameless));
    QCOMPARE(password(nameless), std::nullopt);
    QVERIFY(!hasPassword(nameless));
    QVERIFY(keyringItems("nameless.example.test").isEmpty());

    const ShareSpec otherProtocol = share(ShareProtocol::afp, "missing.example.test", "erik");
    QVERIFY(save("afp only", otherProtocol));
    // The afp item does not match an smb lookup. An nfs lookup, whose attributes carry no
    // protocol, does find it.
    QCOMPARE(password(missing), std::nullopt);
    QCOMPARE(password(share(ShareProtocol::nfs, "missing.example.test", "erik")), std::optional<QString>("afp only"));
}

void TestSecretKeychain::passwordsThatAreNotText()
{
    const ShareSpec empty = share(ShareProtocol::smb, "empty.example.test", "fay");
    // An empty password is a real password, and reading it back gives an empty string, not
    // nullopt.
    QVERIFY(save("", empty));
    QCOMPARE(password(empty), std::optional<QString>(""));

    const ShareSpec broken = share(ShareProtocol::smb, "surrogate.example.test", "fay");
    // A lone surrogate cannot be encoded as UTF-8, so the save fails and leaves no item.
    QVERIFY(!save(QString(QChar(0xD800)) + "x", broken));
    QVERIFY(keyringItems("surrogate.example.test").isEmpty());

    // Stored by another program as bytes that are not UTF-8.
    g_autoptr(GError) error = nullptr;
    g_autoptr(GHashTable) attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char *>("user"), const_cast<char *>("fay"));
    g_hash_table_insert(attributes, const_cast<char *>("server"), const_cast<char *>("latin1.example.test"));
    g_hash_table_insert(attributes, const_cast<char *>("protocol"), const_cast<char *>("smb"));
    SecretValue *latin1 = secret_value_new("caf\xe9", 4, "application/octet-stream");
    const bool stored = secret_service_store_sync(nullptr, networkSchema(), attributes, SECRET_COLLECTION_DEFAULT,
                                                  "latin1", latin1, nullptr, &error);
    secret_value_unref(latin1);
    QVERIFY(stored);
    const ShareSpec latin = share(ShareProtocol::smb, "latin1.example.test", "fay");
    // The item exists, so hasPassword is true, but its bytes are not UTF-8, so password() answers
    // nullopt.
    QCOMPARE(password(latin), std::nullopt);
    QVERIFY(hasPassword(latin));
}

// Last: the keyring stays locked, as nobody is there to type its password.
// A locked keyring is not an empty one: the lookup says it is locked, where an item is
// there, and nothing saved where none is. Nothing is saved beside the locked item.
void TestSecretKeychain::lockedKeyring()
{
    const ShareSpec spec = share(ShareProtocol::smb, "locked.example.test", "gus");
    const ShareSpec unsaved = share(ShareProtocol::smb, "locked.example.test", "nobody-saved");
    QVERIFY(save("before the lock", spec));
    QCOMPARE(lookup(spec), PasswordLookup::found("before the lock"));
    // Everything after this runs against the locked keyring until unlockKeyring below.
    QVERIFY(lockKeyring());

    // A lookup under the lock reports locked where an item exists and none where nothing was
    // saved.
    QCOMPARE(lookup(spec), PasswordLookup::of(PasswordLookup::Kind::locked));
    QCOMPARE(lookup(unsaved), PasswordLookup::of(PasswordLookup::Kind::none));
    QCOMPARE(password(spec), std::nullopt);
    // hasPassword still finds the item, while password() gets no secret and a new save fails
    // without adding an item.
    QVERIFY(hasPassword(spec));
    QVERIFY(!save("after the lock", spec));
    QCOMPARE(keyringItems("locked.example.test").size(), 1);

    QVERIFY(unlockKeyring());
    // After unlocking, the secret saved before the lock is found unchanged.
    QCOMPARE(lookup(spec), PasswordLookup::found("before the lock"));
}

QTEST_GUILESS_MAIN(TestSecretKeychain)
#include "tst_SecretKeychain.moc"
