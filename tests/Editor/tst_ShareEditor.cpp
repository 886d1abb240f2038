// The share editor driven as a user drives it: typing and pasting addresses, picking a
// server, the protocol switch, the password row, and saving with Save, Save & Connect,
// Return and Escape.
#include "../Store/FakeServices.h"
#include "Patience.h"
#include "FakeServerBrowser.h"

#include "AddressBar.h"
#include "DemoAnchors.h"
#include "Motion.h"
#include "MotionValue.h"
#include "PartsStrip.h"
#include "ProtocolSwitch.h"
#include "Reveal.h"
#include "ShareEditor.h"
#include "SignalLine.h"
#include "StationList.h"
#include "StatusLine.h"
#include "ThemedLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QVariantAnimation>

namespace {

// An editor on a store of fakes, shown as a user would see it.
struct EditorFixture
{
    StoreFixture fixture;
    std::unique_ptr<ShareStore> store = fixture.make();
    FakeServerBrowser *browser = nullptr;
    std::unique_ptr<ShareEditor> editor;

    ShareEditor &open(const std::optional<ShareSpec> &original = std::nullopt)
    {
        auto owned = std::make_unique<FakeServerBrowser>();
        browser = owned.get();
        editor = std::make_unique<ShareEditor>(*store, original, nullptr, std::move(owned));
        editor->show();
        editor->activateWindow();
        if (!QTest::qWaitForWindowActive(editor.get()))
            qWarning("the editor did not become active");
        return *editor;
    }

    QLineEdit *field() const { return editor->addressBar()->field(); }
    void type(const QString &text) const { QTest::keyClicks(field(), text); }
    void replace(const QString &text) const
    {
        field()->selectAll();
        QTest::keyClick(field(), Qt::Key_Backspace);
        type(text);
    }
    QString cells() const
    {
        QStringList shown;
        for (const AddressParts::Cell &cell : editor->parts()->cells())
            shown.append(cell.label + u'=' + cell.shown());
        return shown.join(u'|');
    }
    QString prompt() const { return editor->passwordField()->placeholderText(); }
    // A saved line "team" on nas.local for ann, whose password "old-secret" is in the keyring.
    ShareSpec savedLine() const
    {
        const ShareSpec line = makeShare(QStringLiteral("team"), QStringLiteral("nas.local"), QStringLiteral("team"));
        store->upsert(line, QStringLiteral("old-secret"));
        fixture.keychain->saves.clear();
        return line;
    }
};

// The desktop's reduce-motion preference for one test; the suite runs with it on.
struct ReduceMotion
{
    explicit ReduceMotion(bool on) { qputenv("QUILLMERE_REDUCE_MOTION", on ? "1" : "0"); }
    ~ReduceMotion() { qputenv("QUILLMERE_REDUCE_MOTION", "1"); }
};

// One row with the desktop's animations, one with reduce motion.
void motionRows()
{
    QTest::addColumn<bool>("reduce");
    QTest::addRow("motion") << false;
    QTest::addRow("reduced motion") << true;
}

// Moves a running animation to `fraction` of its course, as the clock would.
void step(MotionValue *value, double fraction = 1.0)
{
    if (value->isAnimating())
        value->animation()->setCurrentTime(int(value->animation()->duration() * fraction));
}

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

DiscoveredServer station(const QString &name, const std::optional<QString> &host = std::nullopt)
{
    return {name, ShareProtocol::smb, host, host ? std::optional<int>(445) : std::nullopt};
}

// A click on the box itself, as a user aims at it.
void tick(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

} // namespace

class TestShareEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensEmptyForANewLine();
    void fieldsFitWithoutAScrollBar();
    void typingAndPastingShowTheParts();
    void returnCommitsOnceAndConnectsLater();
    void returnDoesNothingUntilReady();
    void saveAndConnectWaitsForTheKeyringSave();
    void escapeAndCancelSaveNothing();
    void saveAddsWithoutConnecting();
    void editingKeepsTheLineAndItsSavedPassword();
    void savedPasswordFollowsTheTypedIdentity();
    void lateKeyringAnswerForAnotherUserIsDropped();
    void askEveryTimePassesNoPassword();
    void passwordNeverReachesTheFiles();
    void nfsHidesThePasswordRow_data();
    void nfsHidesThePasswordRow();
    void protocolSwitchRewritesTheScheme_data();
    void protocolSwitchRewritesTheScheme();
    void clearButtonEmptiesOnlyTheAddress();
    void nearbyServersFillTheAddress();
    void pickMarksOnlyThatStation();
    void unresolvedStationIsPickedOnceResolved();
    void waitingPickIsDropped_data();
    void waitingPickIsDropped();
    void pickWritesWhereTheServerIsNow();
    void pickThatWritesNothingSaysWhy_data();
    void pickThatWritesNothingSaysWhy();
    void stationRowsEnterAndLeave_data();
    void stationRowsEnterAndLeave();
    void tabFollowsTheStationsShown_data();
    void tabFollowsTheStationsShown();
    void statusLineFadesWhenTheProblemChanges_data();
    void statusLineFadesWhenTheProblemChanges();
    void demoModeTypesAndListsDemoServers();
    void hidingAndShowingAgainResumesTheNearbyList();
};

void TestShareEditor::opensEmptyForANewLine()
{
    EditorFixture f;
    ShareEditor &editor = f.open();
    QCOMPARE(editor.title(), QStringLiteral("Add a Line"));
    QCOMPARE(f.field()->text(), QString());
    QCOMPARE(f.field()->placeholderText(), QStringLiteral("smb://user@server/share"));
    QVERIFY(!editor.addressBar()->clearButton()->isVisible());
    QCOMPARE(editor.nameField()->text(), QString());
    QCOMPARE(editor.nameField()->placeholderText(), QStringLiteral("Shown on the board"));
    QVERIFY(!editor.askEveryTimeBox()->isChecked());
    QVERIFY(editor.keepConnectedBox()->isChecked());
    QVERIFY(editor.passwordRow()->isVisible());
    QCOMPARE(f.prompt(), QStringLiteral("Optional"));
    QCOMPARE(editor.passwordNote()->text(), QStringLiteral("Passwords are stored in your keyring, never in Quillmere’s files."));
    QVERIFY(!editor.saveButton()->isEnabled());
    QVERIFY(!editor.saveConnectButton()->isEnabled());
    QVERIFY(editor.saveConnectButton()->isDefault());
    QVERIFY(!editor.saveButton()->autoDefault() && !editor.cancelButton()->autoDefault());
    QCOMPARE(editor.saveConnectButton()->toolTip(), QStringLiteral("Save this line and connect it now (Return)"));
    QCOMPARE(editor.statusLine()->text(),
             QStringLiteral("Paste or type smb://, afp://, nfs://, https:// (WebDAV) or \\\\server\\share"));
    QCOMPARE(editor.preview()->params().continuity, LineContinuity::dotted);
    QCOMPARE(f.browser->starts, 1);
    QVERIFY(DemoAnchors::shared().frame(QStringLiteral("addressBar")));
    QVERIFY(DemoAnchors::shared().frame(QStringLiteral("saveConnect")));
}

// At the sheet's fixed size every row shows whole: nothing to scroll, so no scroll bar.
void TestShareEditor::fieldsFitWithoutAScrollBar()
{
    EditorFixture f;
    ShareEditor &editor = f.open();
    QCOMPARE(editor.size(), QSize(740, 520));
    auto *scroll = editor.findChild<QScrollArea *>(QStringLiteral("fieldsScroll"));
    QVERIFY(scroll);
    QTRY_COMPARE_WITH_TIMEOUT(scroll->verticalScrollBar()->maximum(), 0, Patience::ms);
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    const QWidget *hold = editor.keepConnectedBox()->parentWidget();
    QVERIFY(hold->mapTo(scroll->viewport(), QPoint(0, hold->height())).y() <= scroll->viewport()->height());

    f.type(QStringLiteral("smb://ann@nas.local/Projects"));
    QTest::mouseClick(editor.askEveryTimeBox(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(scroll->verticalScrollBar()->maximum(), 0, Patience::ms);
}

void TestShareEditor::typingAndPastingShowTheParts()
{
    EditorFixture f;
    ShareEditor &editor = f.open();

    f.type(QStringLiteral("smb://server"));
    QCOMPARE(f.cells(), QStringLiteral("Proto=SMB|Server=server|Port=445|Share=—|User=guest"));
    QCOMPARE(editor.statusLine()->text(), QStringLiteral("Add the share name after the server"));
    QCOMPARE(editor.preview()->params().continuity, LineContinuity::dashed);
    QCOMPARE(editor.protocolSwitch()->active()->rawValue(), QStringLiteral("smb"));
    QVERIFY(!editor.saveConnectButton()->isEnabled());

    f.type(QStringLiteral("/share"));
    QCOMPARE(editor.statusLine()->text(), QStringLiteral("Ready to save"));
    QCOMPARE(editor.preview()->params().continuity, LineContinuity::solid);
    QCOMPARE(editor.nameField()->placeholderText(), QStringLiteral("share"));
    QVERIFY(editor.saveConnectButton()->isEnabled());

    // Pasted over a selection, as from another program.
    QApplication::clipboard()->setText(QStringLiteral("  https://ann:pw@dav.example:8443/files/team \n"));
    f.field()->selectAll();
    QTest::keyClick(f.field(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.cells(), QStringLiteral("Proto=DAVS|Server=dav.example|Port=8443|Path=files/team|User=ann"));
    QCOMPARE(editor.passwordNote()->text(),
             QStringLiteral("The password in the address isn’t kept there; type it above to save it in your keyring."));
    QCOMPARE(editor.statusLine()->text(), QStringLiteral("Ready to save"));

    f.replace(QStringLiteral("ftp://host/x"));
    QCOMPARE(editor.statusLine()->text(), QStringLiteral("“ftp://” isn’t a file-sharing address"));
    QCOMPARE(f.cells(), QStringLiteral("Proto=—|Server=—|Port=—|Share=—|User=—"));
    QVERIFY(!editor.protocolSwitch()->active());

    f.replace(QStringLiteral("smb://nas:99999/x"));
    QCOMPARE(editor.statusLine()->text(), QStringLiteral("“99999” isn’t a port number"));
    QCOMPARE(editor.preview()->params().continuity, LineContinuity::dotted);
}

void TestShareEditor::returnCommitsOnceAndConnectsLater()
{
    EditorFixture f;
    ShareEditor &editor = f.open();
    f.type(QStringLiteral("smb://ann@nas.local/team"));
    QTest::keyClicks(editor.passwordField(), QStringLiteral("s3cret"));

    QTest::keyClick(f.field(), Qt::Key_Return);
    QTest::keyClick(f.field(), Qt::Key_Return);

    QVERIFY(!editor.isVisible());
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(f.store->shares().size(), 1);
    const ShareSpec saved = f.store->shares().first();
    QCOMPARE(saved.displayURL(), QStringLiteral("smb://ann@nas.local/team"));
    QCOMPARE(saved.name, QStringLiteral("team"));
    QVERIFY(saved.keepConnected);
    QCOMPARE(f.fixture.keychain->saves.size(), 1);
    QCOMPARE(f.fixture.keychain->saves.first().first, QStringLiteral("s3cret"));
    QCOMPARE(f.store->toast()->text, QStringLiteral("Added “team”"));
    QCOMPARE(editor.passwordField()->text(), QString());

    f.fixture.clock->advance(0.19);
    QCOMPARE(f.fixture.mounter->mounts.size(), 0);
    f.fixture.clock->advance(0.02);
    QCOMPARE(f.fixture.mounter->mounts.size(), 1);
    QCOMPARE(f.fixture.mounter->mounts.first().spec.id, saved.id);
    f.fixture.clock->advance(5);
    QCOMPARE(f.fixture.mounter->mounts.size(), 1);
}

// The keyring asks to be unlocked before it takes the new password: the connect that follows
// reads the password only once it is saved, never the old one nor none.
void TestShareEditor::saveAndConnectWaitsForTheKeyringSave()
{
    EditorFixture f;
    const ShareSpec line = f.savedLine();
    f.fixture.keychain->holdSaves = true;
    ShareEditor &editor = f.open(line);
    QTest::keyClicks(editor.passwordField(), QStringLiteral("new-secret"));
    QTest::mouseClick(editor.saveConnectButton(), Qt::LeftButton);
    QCOMPARE(f.fixture.keychain->heldSaves.size(), 1);

    f.fixture.clock->advance(0.3);
    QCOMPARE(f.fixture.keychain->reads, 0);
    QVERIFY(f.fixture.mounter->mounts.isEmpty());

    f.fixture.keychain->answerSave();
    QCOMPARE(f.fixture.keychain->reads, 1);
    QCOMPARE(f.fixture.mounter->mounts.size(), 1);
    QCOMPARE(f.fixture.mounter->mounts.first().password, std::optional<QString>(QStringLiteral("new-secret")));
}

void TestShareEditor::returnDoesNothingUntilReady()
{
    EditorFixture f;
    ShareEditor &editor = f.open();
    f.type(QStringLiteral("smb://nas.local"));
    QTest::keyClick(f.field(), Qt::Key_Return);
    QTest::keyClick(editor.nameField(), Qt::Key_Return);
    QVERIFY(editor.isVisible());
    QVERIFY(f.store->shares().isEmpty());
    editor.commit(true);
    QVERIFY(editor.isVisible());
    QVERIFY(f.store->shares().isEmpty());
}

void TestShareEditor::escapeAndCancelSaveNothing()
{
    for (bool escape : {true, false}) {
        EditorFixture f;
        ShareEditor &editor = f.open();
        f.type(QStringLiteral("smb://nas.local/team"));
        if (escape)
            QTest::keyClick(f.field(), Qt::Key_Escape);
        else
            QTest::mouseClick(editor.cancelButton(), Qt::LeftButton);
        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QVERIFY(f.store->shares().isEmpty());
        QVERIFY(!f.store->toast());
        QVERIFY(!ShareEditor::demoTyping);
        QCOMPARE(f.browser->stops > 0, true);
        f.fixture.clock->advance(1);
        QVERIFY(f.fixture.mounter->mounts.isEmpty());
    }
}

void TestShareEditor::saveAddsWithoutConnecting()
{
    EditorFixture f;
    ShareEditor &editor = f.open();
    f.type(QStringLiteral("nfs://filer/export/media"));
    QTest::keyClicks(editor.nameField(), QStringLiteral("  Media  "));
    tick(editor.keepConnectedBox());
    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);

    QCOMPARE(f.store->shares().size(), 1);
    QCOMPARE(f.store->shares().first().name, QStringLiteral("Media"));
    QVERIFY(!f.store->shares().first().keepConnected);
    QCOMPARE(f.store->toast()->text, QStringLiteral("Added “Media”"));
    f.fixture.clock->advance(1);
    QVERIFY(f.fixture.mounter->mounts.isEmpty());
}

void TestShareEditor::editingKeepsTheLineAndItsSavedPassword()
{
    EditorFixture f;
    const ShareSpec line = f.savedLine();

    ShareEditor &editor = f.open(line);
    QCOMPARE(editor.title(), QStringLiteral("Edit Line"));
    QCOMPARE(f.field()->text(), QStringLiteral("smb://ann@nas.local/team"));
    QCOMPARE(editor.nameField()->text(), QString()); // the default name stays a prompt
    QCOMPARE(editor.nameField()->placeholderText(), QStringLiteral("team"));
    QVERIFY(editor.keepConnectedBox()->isChecked());
    QCOMPARE(editor.passwordField()->text(), QString());
    QVERIFY(editor.hadPassword());
    QCOMPARE(f.prompt(), QStringLiteral("Saved in keyring"));

    tick(editor.askEveryTimeBox());
    QCOMPARE(f.prompt(), QStringLiteral("Saved in keyring"));
    QVERIFY(!editor.passwordField()->isEnabled());
    tick(editor.askEveryTimeBox());

    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    QCOMPARE(f.store->shares().size(), 1);
    QCOMPARE(f.store->shares().first(), line);
    QCOMPARE(f.store->toast()->text, QStringLiteral("Saved “team”"));
    QVERIFY(f.fixture.keychain->saves.isEmpty());
    QCOMPARE(f.fixture.keychain->items.value(FakeKeychain::key(line)), QStringLiteral("old-secret"));
}

void TestShareEditor::savedPasswordFollowsTheTypedIdentity()
{
    EditorFixture f;
    const ShareSpec line = f.savedLine();
    ShareEditor &editor = f.open(line);
    QCOMPARE(f.prompt(), QStringLiteral("Saved in keyring"));

    // Another user on the same server has no saved password.
    f.replace(QStringLiteral("smb://bob@nas.local/team"));
    QCOMPARE(f.prompt(), QStringLiteral("Optional"));
    // Another protocol for the same user neither.
    f.replace(QStringLiteral("afp://ann@nas.local/team"));
    QCOMPARE(f.prompt(), QStringLiteral("Optional"));
    f.replace(QStringLiteral("smb://ann@nas.local/other"));
    QCOMPARE(f.prompt(), QStringLiteral("Saved in keyring"));
    QTest::mouseClick(editor.addressBar()->clearButton(), Qt::LeftButton);
    QCOMPARE(f.prompt(), QStringLiteral("Optional"));

    f.replace(QStringLiteral("smb://bob@nas.local/team"));
    QTest::keyClicks(editor.passwordField(), QStringLiteral("bobs"));
    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    QCOMPARE(f.fixture.keychain->saves.size(), 1);
    QCOMPARE(f.fixture.keychain->saves.first().second.user, QStringLiteral("bob"));
    QCOMPARE(f.fixture.keychain->items.value(FakeKeychain::key(line)), QStringLiteral("old-secret"));
}

void TestShareEditor::lateKeyringAnswerForAnotherUserIsDropped()
{
    // A keyring that answers only when the test says so.
    class SlowKeychain : public FakeKeychain
    {
    public:
        QList<std::pair<QString, FlagDone>> asked;
        void hasPassword(const ShareSpec &spec, QObject *, FlagDone done) override
        {
            asked.append({spec.user, std::move(done)});
        }
    };
    auto slow = std::make_shared<SlowKeychain>();
    EditorFixture f;
    StoreEnvironment environment = f.fixture.environment();
    environment.services.keychain = slow;
    f.store = std::make_unique<ShareStore>(environment);

    ShareEditor &editor = f.open();
    f.type(QStringLiteral("smb://ann@nas.local/team"));
    f.replace(QStringLiteral("smb://bob@nas.local/team"));
    QCOMPARE(slow->asked.last().first, QStringLiteral("bob"));
    const auto answerFor = [&](const QString &user, bool saved) {
        for (auto &[asked, done] : slow->asked) {
            if (asked == user)
                done(saved);
        }
    };
    answerFor(QStringLiteral("ann"), true);
    QCOMPARE(f.prompt(), QStringLiteral("Optional"));
    QVERIFY(!editor.hadPassword());
    answerFor(QStringLiteral("bob"), true);
    QCOMPARE(f.prompt(), QStringLiteral("Saved in keyring"));
}

void TestShareEditor::askEveryTimePassesNoPassword()
{
    EditorFixture f;
    ShareEditor &editor = f.open();
    f.type(QStringLiteral("smb://ann@nas.local/team"));
    QTest::keyClicks(editor.passwordField(), QStringLiteral("typed"));
    tick(editor.askEveryTimeBox());
    QCOMPARE(f.prompt(), QStringLiteral("Asked when connecting"));
    QVERIFY(!editor.passwordField()->isEnabled());
    QTest::mouseClick(editor.saveConnectButton(), Qt::LeftButton);
    QVERIFY(f.store->shares().first().askEveryTime);
    QVERIFY(f.fixture.keychain->saves.isEmpty());
}

void TestShareEditor::passwordNeverReachesTheFiles()
{
    EditorFixture f;
    f.store->start();
    ShareEditor &editor = f.open();
    f.type(QStringLiteral("smb://ann:inaddress@nas.local/team"));
    QTest::keyClicks(editor.passwordField(), QStringLiteral("typedsecret"));
    QVERIFY(editor.passwordField()->toolTip().isEmpty());
    QTest::keyClick(f.field(), Qt::Key_Return);

    QFile file(f.fixture.dataFile(QStringLiteral("shares.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    QVERIFY(saved.contains("nas.local"));
    QVERIFY(!saved.contains("inaddress"));
    QVERIFY(!saved.contains("typedsecret"));
    QVERIFY(!f.store->toast()->text.contains(QStringLiteral("secret")));
    f.fixture.clock->advance(0.2);
    for (const ActivityEvent &event : f.store->events())
        QVERIFY(!event.message.contains(QStringLiteral("secret")) && !event.message.contains(QStringLiteral("inaddress")));
}

void TestShareEditor::nfsHidesThePasswordRow_data()
{
    motionRows();
}

// An NFS address closes the password row: it fades out while the rows below it move up
// along the spring (a fade under reduce motion), frame by frame, never in one jump at the
// end; an SMB address opens it again the same way, and the form rests as it was. The
// switch keeps its value while the row is closed.
void TestShareEditor::nfsHidesThePasswordRow()
{
    QFETCH(bool, reduce);
    const ReduceMotion motion(reduce);
    EditorFixture f;
    ShareEditor &editor = f.open();
    tick(editor.askEveryTimeBox());
    f.type(QStringLiteral("smb://filer/export"));
    Reveal *reveal = editor.passwordReveal();
    QVERIFY(!reveal->isAnimating());
    QWidget *fields = reveal->parentWidget();
    const auto top = [fields](QWidget *widget) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return widget->mapTo(fields, QPoint(0, 0)).y();
    };
    QWidget *hold = editor.keepConnectedBox()->parentWidget()->parentWidget(); // the "Hold" row
    const int opened = top(hold);
    // The rows stand 14 apart.
    QWidget *nameRow = editor.nameField()->parentWidget();
    const int belowName = top(nameRow) + nameRow->height() + 14;
    QCOMPARE(top(editor.passwordRow()), belowName);
    QCOMPARE(opened, top(editor.passwordRow()) + editor.passwordRow()->height() + 14);

    const auto runs = [&](bool closing) {
        QVERIFY(reveal->isAnimating());
        QCOMPARE(reveal->presence()->animation()->duration(),
                 Motion::durationMs(reduce ? Motion::fade() : Motion::spring()));
        int last = top(hold);
        for (int i = 1; i < 4; ++i) {
            step(reveal->presence(), i / 10.0);
            const int now = top(hold);
            QVERIFY2(closing ? now < last : now > last, qPrintable(QStringLiteral("%1: %2").arg(i).arg(now)));
            const auto *effect = qobject_cast<QGraphicsOpacityEffect *>(editor.passwordRow()->graphicsEffect());
            QVERIFY(effect && effect->opacity() > 0 && effect->opacity() < 1);
            QVERIFY(editor.passwordRow()->isVisible());
            last = now;
        }
        step(reveal->presence());
        QVERIFY(!reveal->isAnimating());
        QVERIFY(!editor.passwordRow()->graphicsEffect());
    };

    f.replace(QStringLiteral("nfs://filer/export"));
    runs(true);
    QVERIFY(!editor.passwordRow()->isVisible());
    QVERIFY(editor.draft().askEveryTime);
    QCOMPARE(top(hold), belowName);

    f.replace(QStringLiteral("smb://filer/export"));
    runs(false);
    QVERIFY(editor.passwordRow()->isVisible());
    QVERIFY(editor.askEveryTimeBox()->isChecked());
    QCOMPARE(top(hold), opened);

    // A sheet closed mid-way ends the move at once.
    f.replace(QStringLiteral("nfs://filer/export"));
    QVERIFY(reveal->isAnimating());
    editor.hide();
    QVERIFY(!reveal->isAnimating());
    QVERIFY(!editor.passwordRow()->graphicsEffect());
}

void TestShareEditor::protocolSwitchRewritesTheScheme_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("proto");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("status");

    QTest::addRow("empty, NFS") << "" << "nfs" << "nfs://" << "" << "Add a server name";
    QTest::addRow("smb to DAVS") << "smb://server/share" << "webdavs" << "https://server/share" << "webdavs"
                                 << "Ready to save";
    QTest::addRow("unc to AFP") << "\\\\server\\share" << "afp" << "afp://server/share" << "afp" << "Ready to save";
    QTest::addRow("no scheme") << "server/share" << "smb" << "smb://server/share" << "smb" << "Ready to save";
    QTest::addRow("cifs alias") << " cifs://server/share " << "smb" << "smb://server/share" << "smb" << "Ready to save";
    QTest::addRow("bad port kept") << "smb://nas:0/x" << "afp" << "afp://nas:0/x" << "" << "“0” isn’t a port number";
}

void TestShareEditor::protocolSwitchRewritesTheScheme()
{
    QFETCH(QString, typed);
    QFETCH(QString, proto);
    QFETCH(QString, result);
    QFETCH(QString, active);
    QFETCH(QString, status);
    EditorFixture f;
    ShareEditor &editor = f.open();
    f.type(typed);
    editor.nameField()->setFocus();
    QTest::mouseClick(editor.protocolSwitch()->button(*ShareProtocol::fromRawValue(proto)), Qt::LeftButton);
    QCOMPARE(f.field()->text(), result);
    QCOMPARE(editor.protocolSwitch()->active() ? editor.protocolSwitch()->active()->rawValue() : QString(), active);
    QCOMPARE(editor.statusLine()->text(), status);
    QCOMPARE(QApplication::focusWidget(), f.field());
    QCOMPARE(editor.protocolSwitch()->button(ShareProtocol::webdavs)->toolTip(),
             QStringLiteral("Use WebDAV (TLS) (https://)"));
}

void TestShareEditor::clearButtonEmptiesOnlyTheAddress()
{
    EditorFixture f;
    ShareEditor &editor = f.open();
    QTest::keyClicks(editor.nameField(), QStringLiteral("Team"));
    f.type(QStringLiteral("smb://nas/team"));
    QVERIFY(editor.addressBar()->clearButton()->isVisible());
    QTest::mouseClick(editor.addressBar()->clearButton(), Qt::LeftButton);
    QCOMPARE(f.field()->text(), QString());
    QCOMPARE(editor.draft().address, QString());
    QCOMPARE(editor.draft().name, QStringLiteral("Team"));
    QVERIFY(!editor.addressBar()->clearButton()->isVisible());
    QVERIFY(!editor.saveButton()->isEnabled());
    QCOMPARE(QApplication::focusWidget(), f.field());
}

void TestShareEditor::nearbyServersFillTheAddress()
{
    EditorFixture f;
    ShareEditor &editor = f.open();
    StationList *stations = editor.stations();
    QVERIFY(stations->isShowingSpinner());
    QCOMPARE(stations->emptyText(), QStringLiteral("Listening for file servers…"));
    f.browser->quiet();
    QVERIFY(!stations->isShowingSpinner());
    QCOMPARE(stations->emptyText(), QStringLiteral("No servers are advertising file sharing here."));

    f.browser->found({{QStringLiteral("Studio"), ShareProtocol::afp, QStringLiteral("studio.local"), 10548},
                      {QStringLiteral("Studio"), ShareProtocol::smb, std::nullopt, std::nullopt}});
    QCOMPARE(stations->rows().size(), 2);
    QCOMPARE(stations->rows().at(0)->hostText(), QStringLiteral("studio.local"));
    QCOMPARE(stations->rows().at(1)->hostText(), QStringLiteral("resolving…"));
    QVERIFY(!stations->rows().at(0)->isLast());
    QVERIFY(stations->rows().at(1)->isLast());
    QCOMPARE(QTextDocumentFragment::fromHtml(stations->rows().at(0)->toolTip()).toPlainText(), QStringLiteral("Use Studio"));

    f.type(QStringLiteral("smb://ann@x/Media"));
    editor.nameField()->setFocus();
    StationRow *afpRow = stations->rows().at(0);
    QTest::mouseClick(afpRow, Qt::LeftButton);
    QCOMPARE(f.field()->text(), QStringLiteral("afp://ann@studio.local:10548/Media"));
    QCOMPARE(QApplication::focusWidget(), f.field());
    QVERIFY(afpRow->isPicked());
    QVERIFY(!stations->rows().at(1)->isPicked()); // the same name over another protocol

    // The server resolves while the list is shown: the row is updated in place.
    f.browser->found({{QStringLiteral("Studio"), ShareProtocol::afp, QStringLiteral("studio.local"), 10548},
                      {QStringLiteral("Studio"), ShareProtocol::smb, QStringLiteral("STUDIO.local"), 445}});
    QCOMPARE(stations->rows().at(0), afpRow);
    QCOMPARE(stations->rows().at(1)->hostText(), QStringLiteral("STUDIO.local"));
    QVERIFY(afpRow->isPicked());
    QVERIFY(!stations->rows().at(1)->isPicked());

    // A name is shown as advertised, markup characters included.
    f.browser->found({{QStringLiteral("<b>Lab</b> & Co"), ShareProtocol::smb, std::nullopt, std::nullopt}});
    QCOMPARE(stations->rows().first()->accessibleName(), QStringLiteral("Use <b>Lab</b> & Co"));
    QCOMPARE(QTextDocumentFragment::fromHtml(stations->rows().first()->toolTip()).toPlainText(),
             QStringLiteral("Use <b>Lab</b> & Co"));

    editor.reject();
    QCOMPARE(f.browser->isBrowsing(), false);
}

void TestShareEditor::pickMarksOnlyThatStation()
{
    EditorFixture f;
    ShareEditor &editor = f.open();
    StationList *stations = editor.stations();
    const QString host = QStringLiteral("quillmere-test.local");
    f.browser->found({{QStringLiteral("Box"), ShareProtocol::afp, host, 548},
                      {QStringLiteral("Box"), ShareProtocol::smb, host, 4461},
                      {QStringLiteral("Other Box"), ShareProtocol::smb, host, 445},
                      {QStringLiteral("Files"), ShareProtocol::webdav, host, 8080, QStringLiteral("dav/team")}});
    const auto marked = [stations] {
        QStringList ids;
        for (StationRow *row : stations->rows()) {
            if (row->isPicked())
                ids << row->server().id();
        }
        return ids;
    };

    QTest::mouseClick(stations->rows().at(1), Qt::LeftButton);
    QCOMPARE(f.field()->text(), QStringLiteral("smb://quillmere-test.local:4461/"));
    QCOMPARE(marked(), QStringList{QStringLiteral("smb|Box")});

    QTest::mouseClick(stations->rows().at(2), Qt::LeftButton);
    QCOMPARE(f.field()->text(), QStringLiteral("smb://quillmere-test.local/"));
    QCOMPARE(marked(), QStringList{QStringLiteral("smb|Other Box")});

    // A WebDAV server's advertised folder goes into the address.
    QTest::mouseClick(stations->row(QStringLiteral("Files")), Qt::LeftButton);
    QCOMPARE(f.field()->text(), QStringLiteral("http://quillmere-test.local:8080/dav/team"));
    QCOMPARE(marked(), QStringList{QStringLiteral("webdav|Files")});
}

void TestShareEditor::unresolvedStationIsPickedOnceResolved()
{
    EditorFixture f;
    ShareEditor &editor = f.open();
    StationList *stations = editor.stations();
    const QString name = QStringLiteral("Leaving Box");
    const DiscoveredServer studio = station(QStringLiteral("Studio"), QStringLiteral("studio.local"));
    f.browser->found({{name, ShareProtocol::smb, std::nullopt, std::nullopt}, studio});
    f.type(QStringLiteral("smb://ann@studio.local/Media"));
    QVERIFY(stations->row(QStringLiteral("Studio"))->isPicked());

    // Picked while it resolves: no address is made up for it, and its row alone is marked.
    QTest::mouseClick(stations->row(name), Qt::LeftButton);
    QCOMPARE(f.field()->text(), QStringLiteral("smb://ann@studio.local/Media"));
    QVERIFY(stations->row(name)->isPicked());
    QVERIFY(!stations->row(QStringLiteral("Studio"))->isPicked());

    // Resolved, the pick is made with the host and port it advertises.
    f.browser->found({{name, ShareProtocol::smb, QStringLiteral("quillmere-test.local"), 4461}, studio});
    QCOMPARE(f.field()->text(), QStringLiteral("smb://ann@quillmere-test.local:4461/Media"));
    QCOMPARE(QApplication::focusWidget(), f.field());
    QVERIFY(stations->row(name)->isPicked());

    // The user goes on to the name meanwhile: the address is filled in, the focus stays.
    const DiscoveredServer attic{QStringLiteral("Attic"), ShareProtocol::smb, std::nullopt, std::nullopt};
    f.browser->found({attic, studio});
    QTest::mouseClick(stations->row(attic.name), Qt::LeftButton);
    editor.nameField()->setFocus();
    f.browser->found({{attic.name, ShareProtocol::smb, QStringLiteral("attic.local"), 445}, studio});
    QCOMPARE(f.field()->text(), QStringLiteral("smb://ann@attic.local/Media"));
    QCOMPARE(QApplication::focusWidget(), editor.nameField());
}

void TestShareEditor::waitingPickIsDropped_data()
{
    QTest::addColumn<QString>("then");
    QTest::addRow("address typed") << "type";
    QTest::addRow("another server picked") << "pick";
    QTest::addRow("server gone") << "gone";
}

void TestShareEditor::waitingPickIsDropped()
{
    QFETCH(QString, then);
    EditorFixture f;
    ShareEditor &editor = f.open();
    StationList *stations = editor.stations();
    const DiscoveredServer late{QStringLiteral("Late"), ShareProtocol::smb, std::nullopt, std::nullopt};
    const DiscoveredServer studio = station(QStringLiteral("Studio"), QStringLiteral("studio.local"));
    f.browser->found({late, studio});
    QTest::mouseClick(stations->row(late.name), Qt::LeftButton);
    QCOMPARE(f.field()->text(), QString());

    if (then == "type")
        f.type(QStringLiteral("nas/team"));
    else if (then == "pick")
        QTest::mouseClick(stations->row(studio.name), Qt::LeftButton);
    else
        f.browser->found({studio});
    const QString address = f.field()->text();
    f.browser->found({{late.name, ShareProtocol::smb, QStringLiteral("late.local"), 445}, studio});

    QCOMPARE(f.field()->text(), address);
    QVERIFY(!stations->row(late.name)->isPicked());
}

void TestShareEditor::pickWritesWhereTheServerIsNow()
{
    EditorFixture f;
    ShareEditor &editor = f.open();
    const DiscoveredServer listed{QStringLiteral("Hopping Box"), ShareProtocol::smb, QStringLiteral("first.local"), 445};
    f.browser->found({listed});
    f.type(QStringLiteral("smb://ann@x/Media"));

    // Its record replaced in place since the list heard of it: what the pick asks afresh is
    // what it writes, never the address the list still holds.
    f.browser->answer(listed.id(), DiscoveredServer{listed.name, ShareProtocol::smb, QStringLiteral("hop.local"), 4451});
    QTest::mouseClick(editor.stations()->row(listed.name), Qt::LeftButton);

    QCOMPARE(f.browser->located, QStringList{listed.id()});
    QCOMPARE(f.field()->text(), QStringLiteral("smb://ann@hop.local:4451/Media"));
    QCOMPARE(QApplication::focusWidget(), f.field());
}

void TestShareEditor::pickThatWritesNothingSaysWhy_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("says");
    QTest::addRow("no answer") << "silent" << QStringLiteral("“Box” didn’t say where it is. Pick it again, or type its address.");
    QTest::addRow("a host no address can hold")
        << "blank host" << QStringLiteral("“Box” gives an address that can’t be written out. Type its address instead.");
    QTest::addRow("a folder no address can hold")
        << "hidden folder" << QStringLiteral("“Box” gives an address that can’t be written out. Type its address instead.");
    QTest::addRow("gone from the network") << "gone" << QStringLiteral("“Box” is no longer on this network.");
}

// A pick always ends: with an address, or with a sentence saying why there is none, and the
// status line follows the address again as soon as it changes.
void TestShareEditor::pickThatWritesNothingSaysWhy()
{
    QFETCH(QString, ending);
    QFETCH(QString, says);
    EditorFixture f;
    ShareEditor &editor = f.open();
    StationList *stations = editor.stations();
    const DiscoveredServer box{QStringLiteral("Box"), ShareProtocol::webdav, std::nullopt, std::nullopt};
    const DiscoveredServer studio = station(QStringLiteral("Studio"), QStringLiteral("studio.local"));
    f.browser->found({box, studio});
    f.type(QStringLiteral("smb://ann@studio.local/Media"));
    const QString status = editor.statusLine()->text();
    QTest::mouseClick(stations->row(box.name), Qt::LeftButton);
    QVERIFY(stations->row(box.name)->isPicked());

    if (ending == "silent") {
        f.browser->answer(box.id(), std::nullopt);
    } else if (ending == "blank host") {
        f.browser->found({{box.name, box.proto, QStringLiteral(" box.local "), 8080}, studio});
    } else if (ending == "hidden folder") {
        f.browser->found({{box.name, box.proto, QStringLiteral("box.local"), 8080, QString::fromUcs4(U"da\u200Bv")}, studio});
    } else {
        f.browser->found({studio});
    }

    QCOMPARE(editor.statusLine()->text(), says);
    QCOMPARE(f.field()->text(), QStringLiteral("smb://ann@studio.local/Media"));
    if (StationRow *row = stations->row(box.name))
        QVERIFY(!row->isPicked());
    QVERIFY(stations->row(studio.name)->isPicked());
    QVERIFY(editor.saveButton()->isEnabled());

    f.type(QStringLiteral("/2024"));
    QCOMPARE(editor.statusLine()->text(), status);
}

void TestShareEditor::stationRowsEnterAndLeave_data()
{
    motionRows();
}

void TestShareEditor::stationRowsEnterAndLeave()
{
    QFETCH(bool, reduce);
    const ReduceMotion motion(reduce);
    const int duration = Motion::durationMs(reduce ? Motion::fade() : Motion::spring());
    EditorFixture f;
    ShareEditor &editor = f.open();
    StationList *stations = editor.stations();

    f.browser->found({station(QStringLiteral("Atlas")), station(QStringLiteral("Birch")), station(QStringLiteral("Cedar"))});
    const QList<StationRow *> rows = stations->rows();
    QCOMPARE(rows.size(), 3);
    for (StationRow *row : rows) {
        QVERIFY(row->presence()->isAnimating());
        QCOMPARE(row->presence()->animation()->duration(), duration);
        QCOMPARE(row->slides(), !reduce);
        step(row->presence());
        QCOMPARE(row->presence()->value(), 1.0);
    }

    // A server resolving, or the address bar naming it, moves no row.
    f.browser->found({station(QStringLiteral("Atlas"), QStringLiteral("atlas.local")), station(QStringLiteral("Birch")),
                      station(QStringLiteral("Cedar"))});
    f.type(QStringLiteral("smb://atlas.local/x"));
    QCOMPARE(stations->rows(), rows);
    QVERIFY(rows.at(0)->isPicked());
    for (StationRow *row : rows)
        QVERIFY(!row->presence()->isAnimating());

    // Birch goes: its row fades out where it was, out of reach of clicks and focus, and is
    // gone once it has faded; another publish meanwhile neither keeps nor doubles it.
    QPointer<StationRow> birch = rows.at(1);
    f.browser->found({station(QStringLiteral("Atlas"), QStringLiteral("atlas.local")), station(QStringLiteral("Cedar"))});
    QCOMPARE(stations->rows(), (QList<StationRow *>{rows.at(0), rows.at(2)}));
    QCOMPARE(stations->leavingRows(), QList<StationRow *>{birch});
    QVERIFY(!stations->row(QStringLiteral("Birch")));
    QVERIFY(birch->isLeaving());
    QCOMPARE(birch->presence()->animation()->duration(), duration);
    QCOMPARE(birch->slides(), !reduce);
    QVERIFY(birch->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(birch->focusPolicy(), Qt::NoFocus);
    f.browser->found({station(QStringLiteral("Atlas"), QStringLiteral("atlas.local")),
                      station(QStringLiteral("Cedar"), QStringLiteral("cedar.local"))});
    QCOMPARE(stations->leavingRows().size(), 1);
    step(birch->presence());
    runDeferredDeletes();
    QVERIFY(!birch);
    QVERIFY(stations->leavingRows().isEmpty());

    // Cedar goes and comes back halfway out: the same row, live again, returns from there.
    StationRow *cedar = rows.at(2);
    f.browser->found({station(QStringLiteral("Atlas"), QStringLiteral("atlas.local"))});
    step(cedar->presence(), 0.5);
    const double halfway = cedar->presence()->value();
    QVERIFY(halfway > 0 && halfway < 1);
    f.browser->found({station(QStringLiteral("Atlas"), QStringLiteral("atlas.local")),
                      station(QStringLiteral("Cedar"), QStringLiteral("cedar.local"))});
    QCOMPARE(stations->rows(), (QList<StationRow *>{rows.at(0), cedar}));
    QVERIFY(stations->leavingRows().isEmpty());
    QVERIFY(!cedar->isLeaving());
    QCOMPARE(cedar->presence()->value(), halfway);
    step(cedar->presence());
    runDeferredDeletes();
    QCOMPARE(stations->row(QStringLiteral("Cedar")), cedar);
    QCOMPARE(cedar->presence()->value(), 1.0);
    QTest::mouseClick(cedar, Qt::LeftButton);
    QCOMPARE(f.field()->text(), QStringLiteral("smb://cedar.local/x"));
    QVERIFY(DemoAnchors::shared().frame(QStringLiteral("station-Cedar")));

    // The list empties while a row is on its way out: the empty state takes the list's
    // place at once, and no row stays behind.
    f.browser->found({station(QStringLiteral("Atlas"), QStringLiteral("atlas.local"))});
    QCOMPARE(stations->leavingRows().size(), 1);
    f.browser->found({});
    QVERIFY(stations->leavingRows().isEmpty());
    QCOMPARE(stations->emptyText(), QStringLiteral("Listening for file servers…"));
    runDeferredDeletes();
    QVERIFY(stations->findChildren<StationRow *>().isEmpty());

    // Closing the sheet ends every exit at once: nothing animates out of sight.
    f.browser->found({station(QStringLiteral("Atlas")), station(QStringLiteral("Dune"))});
    QPointer<StationRow> dune = stations->row(QStringLiteral("Dune"));
    f.browser->found({station(QStringLiteral("Atlas"))});
    QVERIFY(dune && dune->isLeaving());
    editor.reject();
    QVERIFY(stations->leavingRows().isEmpty());
    QVERIFY(!stations->row(QStringLiteral("Atlas"))->presence()->isAnimating());
    runDeferredDeletes();
    QVERIFY(!dune);
}

void TestShareEditor::tabFollowsTheStationsShown_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addRow("one between") << QStringList{"Atlas", "Cedar"} << QStringList{"Atlas", "Birch", "Cedar"};
    QTest::addRow("one at the top") << QStringList{"Birch", "Cedar"} << QStringList{"Atlas", "Birch", "Cedar"};
    QTest::addRow("several above and below") << QStringList{"Cedar"} << QStringList{"Atlas", "Birch", "Cedar", "Dune"};
    QTest::addRow("one gone, two come") << QStringList{"Birch", "Cedar", "Elm"}
                                        << QStringList{"Atlas", "Birch", "Dune", "Elm"};
}

void TestShareEditor::tabFollowsTheStationsShown()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    EditorFixture f;
    ShareEditor &editor = f.open();
    StationList *stations = editor.stations();
    const auto publish = [&f](const QStringList &names) {
        QList<DiscoveredServer> servers;
        for (const QString &name : names)
            servers.append(station(name));
        f.browser->found(servers);
    };
    publish(before);
    QPointer<StationRow> focused = stations->row(before.last());
    focused->setFocus(Qt::TabFocusReason);
    publish(after);

    // The row in use keeps the focus while others come and go around it.
    QCOMPARE(QApplication::focusWidget(), focused.data());
    const QList<StationRow *> rows = stations->rows();
    QCOMPARE(rows.size(), after.size());
    for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
        rows.at(i)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(rows.at(i), Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() == rows.at(i + 1),
                 qPrintable(QStringLiteral("Tab from %1 went elsewhere").arg(after.at(i))));
        QTest::keyClick(rows.at(i + 1), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY2(QApplication::focusWidget() == rows.at(i),
                 qPrintable(QStringLiteral("Shift+Tab from %1 went elsewhere").arg(after.at(i + 1))));
    }
}

void TestShareEditor::statusLineFadesWhenTheProblemChanges_data()
{
    motionRows();
}

void TestShareEditor::statusLineFadesWhenTheProblemChanges()
{
    QFETCH(bool, reduce);
    const ReduceMotion motion(reduce);
    // Counted until the editor is gone: closing it stops the fade, which still reports.
    int fades = 0;
    EditorFixture f;
    ShareEditor &editor = f.open();
    StatusLine *status = editor.statusLine();
    QVERIFY(!status->isFading());
    connect(status->fade()->animation(), &QAbstractAnimation::stateChanged, status,
            [&fades](QAbstractAnimation::State state) { fades += state == QAbstractAnimation::Running ? 1 : 0; });

    f.type(QStringLiteral("smb://x"));
    QCOMPARE(status->text(), QStringLiteral("Add the share name after the server"));
    QVERIFY(fades > 0);
    step(status->fade());
    fades = 0;

    // Keystrokes that leave the problem as it was change nothing on the line.
    f.type(QStringLiteral("y/"));
    QCOMPARE(status->text(), QStringLiteral("Add the share name after the server"));
    QCOMPARE(fades, 0);

    // The problem mended: "Ready to save" fades in over it.
    const QImage before = status->grab().toImage();
    f.type(QStringLiteral("s"));
    QCOMPARE(status->text(), QStringLiteral("Ready to save"));
    QCOMPARE(status->color(), Theme::ink3);
    QCOMPARE(fades, 1);
    QVERIFY(status->isFading());
    QCOMPARE(status->fade()->animation()->duration(), Motion::durationMs(reduce ? Motion::fade() : Motion::snappy()));
    step(status->fade(), 0.3);
    const QImage midway = status->grab().toImage();
    step(status->fade());
    QVERIFY(!status->isFading());
    const QImage after = status->grab().toImage();
    QVERIFY(midway != before && midway != after && before != after);

    f.type(QStringLiteral("hare"));
    QCOMPARE(fades, 1);

    // Between "Ready to save" and the hint there is no problem either side: no fade.
    QTest::mouseClick(editor.addressBar()->clearButton(), Qt::LeftButton);
    QCOMPARE(status->text(), QStringLiteral("Paste or type smb://, afp://, nfs://, https:// (WebDAV) or \\\\server\\share"));
    QApplication::clipboard()->setText(QStringLiteral("nfs://x/export"));
    QTest::keyClick(f.field(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(status->text(), QStringLiteral("Ready to save"));
    QCOMPARE(fades, 1);
    QVERIFY(!status->isFading());

    // One problem reworded as another fades too.
    f.replace(QStringLiteral("nfs://x"));
    QCOMPARE(status->text(), QStringLiteral("Add the export path after the server"));
    step(status->fade());
    fades = 0;
    QTest::mouseClick(editor.protocolSwitch()->button(ShareProtocol::smb), Qt::LeftButton);
    QCOMPARE(status->text(), QStringLiteral("Add the share name after the server"));
    QCOMPARE(status->color(), Theme::ink2);
    QCOMPARE(fades, 1);
}

void TestShareEditor::demoModeTypesAndListsDemoServers()
{
    EditorFixture f;
    f.store->loadDemo();
    const ShareSpec line = f.store->shares().last();
    f.fixture.keychain->items.insert(FakeKeychain::key(line), QStringLiteral("x"));
    ShareEditor &editor = f.open(line);
    QVERIFY(!editor.hadPassword());
    QCOMPARE(f.browser->starts, 0);
    QCOMPARE(editor.stations()->rows().size(), ShareStore::demoStations().size());
    QVERIFY(!editor.stations()->isShowingSpinner());

    QVERIFY(ShareEditor::demoTyping);
    ShareEditor::demoTyping(QStringLiteral("smb://studio-nas.local"));
    QCOMPARE(f.field()->text(), QStringLiteral("smb://studio-nas.local"));
    QCOMPARE(editor.statusLine()->text(), QStringLiteral("Add the share name after the server"));

    // The demo's servers are asked nothing: a pick writes what the demo lists.
    QTest::mouseClick(editor.stations()->row(QStringLiteral("Den PC")), Qt::LeftButton);
    QCOMPARE(f.field()->text(), QStringLiteral("smb://den-pc.local/"));
    QVERIFY(f.browser->located.isEmpty());
    editor.reject();
    QVERIFY(!ShareEditor::demoTyping);
}

// The sheet hidden and shown again (its window minimised and restored) lists the servers
// nearby again, and in demo mode takes the scripted typing again.
void TestShareEditor::hidingAndShowingAgainResumesTheNearbyList()
{
    EditorFixture f;
    ShareEditor &editor = f.open();
    QVERIFY(editor.stations()->isShowingSpinner());
    editor.hide();
    QVERIFY(!f.browser->isBrowsing());
    QVERIFY(!editor.stations()->isShowingSpinner());
    editor.show();
    QCOMPARE(f.browser->starts, 2);
    QVERIFY(f.browser->isBrowsing());
    QVERIFY(editor.stations()->isShowingSpinner());

    EditorFixture demo;
    demo.store->loadDemo();
    ShareEditor &demoEditor = demo.open();
    demoEditor.hide();
    QVERIFY(!ShareEditor::demoTyping);
    demoEditor.show();
    QVERIFY(ShareEditor::demoTyping);
    ShareEditor::demoTyping(QStringLiteral("smb://studio-nas.local"));
    QCOMPARE(demo.field()->text(), QStringLiteral("smb://studio-nas.local"));
    demoEditor.reject();
}

QTEST_MAIN(TestShareEditor)
#include "tst_ShareEditor.moc"
