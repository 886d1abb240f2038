// Names, hosts and addresses never act as keyboard mnemonics: every button, tab and action of
// the popover, the board, the Routes page and the editor built from names with an "&" shows
// the "&" as typed and gives no Alt shortcut.
#include "../Editor/FakeServerBrowser.h"
#include "FakeServices.h"

#include <ManagerView.h>
#include <ManagerWindow.h>
#include <PageHost.h>
#include <PopoverView.h>
#include <RouteSwitch.h>
#include <ShareEditor.h>

#include <QAbstractButton>
#include <QAction>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>

namespace {

// What in `root` a user could reach with Alt and a letter: button, tab and action texts.
QStringList mnemonics(QWidget *root)
{
    QStringList found;
    const auto check = [&found](const QString &what, const QString &text) {
        if (!QKeySequence::mnemonic(text).isEmpty())
            found.append(what + QStringLiteral(": ") + text);
    };
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (const QWidget *widget : widgets) {
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            check(QString::fromLatin1(widget->metaObject()->className()), button->text());
        if (const auto *bar = qobject_cast<const QTabBar *>(widget)) {
            for (int i = 0; i < bar->count(); ++i)
                check(QStringLiteral("tab"), bar->tabText(i));
        }
        for (const QAction *action : widget->actions())
            check(QStringLiteral("action"), action->text());
    }
    for (const QAction *action : root->findChildren<QAction *>())
        check(QStringLiteral("action"), action->text());
    return found;
}

// A store whose names all carry an "&", made at run time.
struct AmpersandStore
{
    StoreFixture fixture;
    std::unique_ptr<ShareStore> store = fixture.make();
    ShareSpec line;
    Profile research;

    AmpersandStore()
    {
        const QString suffix = QString::number(QRandomGenerator::global()->bounded(1000));
        line = makeShare(QStringLiteral("Q&A ") + suffix, QStringLiteral("nas.local"), QStringLiteral("team"));
        store->upsert(line, std::nullopt);
        research = Profile{QUuid::createUuid(), QStringLiteral("R&D"), QStringLiteral("folder"), {line.id}, false};
        const Profile away{QUuid::createUuid(), QStringLiteral("Home & Away"), QStringLiteral("house"), {}, false};
        store->setProfiles({away, research});
        fixture.mountTable->volumes = {MountedVolume::make(QStringLiteral("/media/ann/S&M"), QStringLiteral("smbfs"),
                                                           QStringLiteral("//ann@files.local/S&M"))};
        store->start();
        store->setToast(std::nullopt);
    }
};

} // namespace

class tst_OutsideTextMnemonics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void popoverGivesNoShortcut()
    {
        AmpersandStore s;
        PopoverView popover(*s.store, {});
        popover.show();
        popover.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&popover));
        // Alt+D would press the "R&D" chip (its click follows a moment later) and switch the
        // active route, mounting and ejecting lines.
        QAbstractButton *chip = popover.routeSwitch()->chip(s.research.id);
        QTest::keyClick(&popover, Qt::Key_D, Qt::AltModifier);
        QVERIFY(!chip->isDown());
        QVERIFY(!s.store->activeProfileID());
        QCOMPARE(mnemonics(&popover), QStringList());
        QCOMPARE(chip->accessibleName(), QStringLiteral("R&D"));
    }

    void boardAndRoutesPageGiveNoShortcut()
    {
        AmpersandStore s;
        ManagerWindow window(*s.store, s.fixture.settingsFile());
        window.present(ManagerPage::shares, false, std::nullopt);
        QCOMPARE(mnemonics(window.view()->pageHost()->pageView()), QStringList());
        window.present(ManagerPage::profiles, false, std::nullopt);
        QCOMPARE(mnemonics(window.view()->pageHost()->pageView()), QStringList());
    }

    void editorGivesNoShortcut()
    {
        AmpersandStore s;
        auto browser = std::make_unique<FakeServerBrowser>();
        FakeServerBrowser *servers = browser.get();
        ShareEditor editor(*s.store, s.line, nullptr, std::move(browser));
        editor.show();
        servers->found({DiscoveredServer{QStringLiteral("Lab & Co"), ShareProtocol::smb, QStringLiteral("lab.local"), 445}});
        QCOMPARE(mnemonics(&editor), QStringList());
        editor.reject();
    }
};

QTEST_MAIN(tst_OutsideTextMnemonics)
#include "tst_OutsideTextMnemonics.moc"
