// The editor against the session's real keyring: a password typed into the editor goes to
// the keyring and nowhere else, the line connects once with it, and "Saved in keyring"
// follows the server, user and protocol typed.
#include "../Services/KeyringItems.h"
#include "Patience.h"
#include "../Store/FakeServices.h"
#include "FakeServerBrowser.h"

#include "AddressBar.h"
#include "SecretKeychain.h"
#include "Reveal.h"
#include "ShareEditor.h"
#include "ThemedLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestEditorKeyring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void passwordGoesOnlyToTheKeyring();

private:
    std::unique_ptr<ShareEditor> open(ShareStore &store, const std::optional<ShareSpec> &original = std::nullopt);
};

void TestEditorKeyring::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("QUILLMERE_TEST_SESSION_DIR"))
        QSKIP("needs the private session of scripts/test-session");
}

std::unique_ptr<ShareEditor> TestEditorKeyring::open(ShareStore &store, const std::optional<ShareSpec> &original)
{
    auto editor = std::make_unique<ShareEditor>(store, original, nullptr, std::make_unique<FakeServerBrowser>());
    editor->show();
    editor->activateWindow();
    if (!QTest::qWaitForWindowActive(editor.get()))
        qWarning("the editor did not become active");
    return editor;
}

void TestEditorKeyring::passwordGoesOnlyToTheKeyring()
{
    StoreFixture fixture;
    StoreEnvironment environment = fixture.environment();
    environment.services.keychain = std::make_shared<SecretKeychain>();
    ShareStore store(environment);
    store.start();
    const QString server = QStringLiteral("nas.quillmere.test");

    // A new line: the address pasted, the password typed, "Save & Connect".
    auto editor = open(store);
    QApplication::clipboard()->setText(QStringLiteral("smb://ann:inaddress@") + server + QStringLiteral("/team"));
    QTest::keyClick(editor->addressBar()->field(), Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(editor->passwordField()->placeholderText(), QStringLiteral("Optional"), Patience::ms);
    QTest::keyClicks(editor->passwordField(), QStringLiteral("first-secret"));
    QTest::mouseClick(editor->saveConnectButton(), Qt::LeftButton);
    QVERIFY(!editor->isVisible());

    QCOMPARE(store.shares().size(), 1);
    const ShareSpec line = store.shares().first();
    QFile file(fixture.dataFile(QStringLiteral("shares.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    QVERIFY(saved.contains(server.toUtf8()));
    QVERIFY(!saved.contains("first-secret") && !saved.contains("inaddress"));
    QTRY_COMPARE_WITH_TIMEOUT(keyringItems(server).size(), 1, Patience::ms);
    const KeyringItem item = keyringItems(server).first();
    QCOMPARE(item.secret, QStringLiteral("first-secret"));
    QCOMPARE(item.attributes.value(QStringLiteral("user")), QStringLiteral("ann"));
    QCOMPARE(item.attributes.value(QStringLiteral("protocol")), QStringLiteral("smb"));

    // Connected once, 0.2 s after the sheet closed, with the keyring's password.
    QVERIFY(fixture.mounter->mounts.isEmpty());
    fixture.clock->advance(0.2);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.mounter->mounts.size(), 1, Patience::ms);
    QCOMPARE(fixture.mounter->mounts.first().spec.id, line.id);
    QCOMPARE(fixture.mounter->mounts.first().password, std::optional<QString>(QStringLiteral("first-secret")));
    QTest::qWait(200);
    fixture.clock->advance(1);
    QCOMPARE(fixture.mounter->mounts.size(), 1);

    // Editing: "Saved in keyring" for ann, not for bob, and again for ann.
    editor = open(store, line);
    QTRY_COMPARE_WITH_TIMEOUT(editor->passwordField()->placeholderText(), QStringLiteral("Saved in keyring"),
                              Patience::ms);
    QLineEdit *field = editor->addressBar()->field();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("smb://bob@") + server + QStringLiteral("/team"));
    QTRY_COMPARE_WITH_TIMEOUT(editor->passwordField()->placeholderText(), QStringLiteral("Optional"), Patience::ms);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("smb://ann@") + server + QStringLiteral("/team"));
    QTRY_COMPARE_WITH_TIMEOUT(editor->passwordField()->placeholderText(), QStringLiteral("Saved in keyring"),
                              Patience::ms);

    // Another share on the same server and account, asking every time: the keyring's
    // password is the one the system logs in with, and the editor says so plainly.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("smb://ann@") + server + QStringLiteral("/archive"));
    QTRY_COMPARE_WITH_TIMEOUT(editor->passwordField()->placeholderText(), QStringLiteral("Saved in keyring"),
                              Patience::ms);
    QCOMPARE(editor->passwordNote()->text(), QStringLiteral("Passwords are stored in your keyring, never in Quillmere’s files."));
    QTest::mouseClick(editor->askEveryTimeBox(), Qt::LeftButton);
    QVERIFY(editor->askEveryTimeBox()->isChecked());
    const QString keyringUsed = QStringLiteral("Your keyring already holds a password for ann on ") + server
        + QStringLiteral(", and connecting tries it first: the password you type when asked must be that one, "
                         "unless the server refuses it.");
    QCOMPARE(editor->passwordNote()->text(), keyringUsed);
    // The longer note gets the lines it needs, within the row's place.
    ThemedLabel *note = editor->passwordNote();
    QTRY_VERIFY_WITH_TIMEOUT(note->height() >= note->heightForWidth(note->width()), Patience::ms);
    QTRY_VERIFY_WITH_TIMEOUT(editor->passwordReveal()->height() >= note->mapTo(editor->passwordReveal(), QPoint(0, note->height())).y(),
                             Patience::ms);
    // Not for an account the keyring knows nothing of.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("smb://bob@") + server + QStringLiteral("/archive"));
    QTRY_COMPARE_WITH_TIMEOUT(editor->passwordField()->placeholderText(), QStringLiteral("Asked when connecting"),
                              Patience::ms);
    QCOMPARE(editor->passwordNote()->text(), QStringLiteral("Passwords are stored in your keyring, never in Quillmere’s files."));
    QTest::mouseClick(editor->askEveryTimeBox(), Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("smb://ann@") + server + QStringLiteral("/team"));
    QTRY_COMPARE_WITH_TIMEOUT(editor->passwordField()->placeholderText(), QStringLiteral("Saved in keyring"),
                              Patience::ms);

    // Saved with the password field left empty: the keyring keeps the password.
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QCOMPARE(store.shares().size(), 1);
    QTest::qWait(300);
    QCOMPARE(keyringItems(server).size(), 1);
    QCOMPARE(keyringItems(server).first().secret, QStringLiteral("first-secret"));

    // A new password replaces the saved one in the same item.
    editor = open(store, line);
    QTest::keyClicks(editor->passwordField(), QStringLiteral("second-secret"));
    QTest::keyClick(editor->addressBar()->field(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(keyringItems(server).first().secret, QStringLiteral("second-secret"), Patience::ms);
    QCOMPARE(keyringItems(server).size(), 1);

    // Escape with a typed password stores nothing.
    editor = open(store);
    QTest::keyClicks(editor->addressBar()->field(), QStringLiteral("smb://carol@other.quillmere.test/x"));
    QTest::keyClicks(editor->passwordField(), QStringLiteral("never-kept"));
    QTest::keyClick(editor->passwordField(), Qt::Key_Escape);
    QVERIFY(!editor->isVisible());
    QTest::qWait(300);
    QVERIFY(keyringItems(QStringLiteral("other.quillmere.test")).isEmpty());
    QCOMPARE(store.shares().size(), 1);
}

QTEST_MAIN(TestEditorKeyring)
#include "tst_EditorKeyring.moc"
