// The guide and the editor as the manager window's sheets: the guide on first run, the
// hand-over to the editor, and one sheet at a time.
#include "../Store/FakeServices.h"
#include "Patience.h"

#include "AddressBar.h"
#include "ManagerWindow.h"
#include "OnboardingView.h"
#include "SheetHost.h"
#include "ShareEditor.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Holds a store built by StoreFixture and a manager window over it. The window is declared after
// the store, so it is destroyed first.
struct WindowFixture
{
    StoreFixture fixture;
    std::unique_ptr<ShareStore> store = fixture.make();
    std::unique_ptr<ManagerWindow> window;

    ManagerWindow &open()
    {
        window = std::make_unique<ManagerWindow>(*store, fixture.settingsFile());
        window->present(std::nullopt, false, std::nullopt);
        return *window;
    }
    // The sheet the window is currently showing, or null when no sheet is showing.
    QDialog *sheet() const { return window->sheets()->current(); }
};

} // namespace

class TestWelcomeSheets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstRunShowsTheGuideOnce();
    void developerModesSuppressTheGuide_data();
    void developerModesSuppressTheGuide();
    void guideHandsOverToTheEditor();
    void oneSheetAtATime();
};

// Right after the window is presented, showWelcome is still false. It turns true after the
// window's delay, and the guide opens on page 0 as a window-modal sheet. Pressing Escape closes it
// and marks it seen, and presenting the window again does not bring the guide back.
void TestWelcomeSheets::firstRunShowsTheGuideOnce()
{
    WindowFixture f;
    f.open();
    QVERIFY(!f.store->showWelcome());
    QTRY_VERIFY_WITH_TIMEOUT(f.store->showWelcome(), Patience::ms);
    auto *guide = qobject_cast<OnboardingView *>(f.sheet());
    QVERIFY(guide);
    QCOMPARE(guide->page(), 0);
    QCOMPARE(guide->windowModality(), Qt::WindowModal);

    QTest::keyClick(guide, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!f.sheet(), Patience::ms);
    QVERIFY(!f.store->showWelcome());
    QVERIFY(f.store->settings().didShowWelcome());

    f.window->hide();
    f.window->present(std::nullopt, false, std::nullopt);
    QTest::qWait(ManagerWindow::welcomeDelayMs + 200);
    QVERIFY(!f.store->showWelcome());
}

void TestWelcomeSheets::developerModesSuppressTheGuide_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addRow("demo") << QByteArray("QUILLMERE_DEMO_DIR");
    QTest::addRow("snapshot") << QByteArray("QUILLMERE_SNAPSHOT_DIR");
}

// The variable is set, even to an empty value, for the whole time the window opens and its welcome
// delay passes. It is removed before the checks, because the decision to show the guide has
// already been made by then.
void TestWelcomeSheets::developerModesSuppressTheGuide()
{
    QFETCH(QByteArray, variable);
    qputenv(variable.constData(), "");
    WindowFixture f;
    f.open();
    QTest::qWait(ManagerWindow::welcomeDelayMs + 200);
    qunsetenv(variable.constData());
    QVERIFY(!f.store->showWelcome());
    QVERIFY(!f.sheet());
}

void TestWelcomeSheets::guideHandsOverToTheEditor()
{
    WindowFixture f;
    f.open();
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<OnboardingView *>(f.sheet()), Patience::ms);
    auto *guide = qobject_cast<OnboardingView *>(f.sheet());
    QVERIFY(guide);
    guide->go(3);
    QCOMPARE(guide->primaryButton()->text(), QStringLiteral("Add Your First Line"));
    QTest::mouseClick(guide->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!f.sheet(), Patience::ms);
    QVERIFY(f.store->settings().didShowWelcome());

    // Advancing the fake clock by 0.35 seconds after Done makes the store request an editor. The
    // sheet that follows is an empty editor for adding a line.
    f.fixture.clock->advance(0.35);
    QVERIFY(f.store->editor());
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ShareEditor *>(f.sheet()), Patience::ms);
    auto *editor = qobject_cast<ShareEditor *>(f.sheet());
    QCOMPARE(editor->title(), QStringLiteral("Add a Line"));
    QVERIFY(!editor->original());
}

void TestWelcomeSheets::oneSheetAtATime()
{
    WindowFixture f;
    // The guide is already marked seen, so only the editor asked for below takes the sheet.
    f.store->settings().setDidShowWelcome(true);
    f.open();
    f.store->setEditor(ShareEditorRequest::make(std::nullopt));
    auto *editor = qobject_cast<ShareEditor *>(f.sheet());
    QVERIFY(editor);
    // Typed text shows that the editor holding input is kept while other requests arrive.
    QTest::keyClicks(editor->addressBar()->field(), QStringLiteral("smb://nas/team"));

    // "Show Again" while the editor is open: the guide waits for it.
    f.store->setShowWelcome(true);
    QCOMPARE(f.sheet(), editor);
    QCOMPARE(f.window->sheets()->waiting(), 1);
    QCOMPARE(editor->addressBar()->text(), QStringLiteral("smb://nas/team"));

    // Another editor request keeps the one holding input.
    f.store->setEditor(ShareEditorRequest::make(std::nullopt));
    QCOMPARE(f.sheet(), editor);
    QCOMPARE(editor->addressBar()->text(), QStringLiteral("smb://nas/team"));

    // Cancelling the editor lets the waiting guide take the sheet, and nothing typed into the
    // editor is saved as a line.
    QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<OnboardingView *>(f.sheet()), Patience::ms);
    QVERIFY(f.store->shares().isEmpty());
}

QTEST_MAIN(TestWelcomeSheets)
#include "tst_WelcomeSheets.moc"
