// Every control a user reaches with Tab shows that it has the focus: the Tab chain of each
// surface is walked stop by stop, and every stop must look different focused from unfocused.
#include "ManagerTesting.h"

#include "../Editor/FakeServerBrowser.h"

#include <AddressBar.h>
#include <ApplicationAppearance.h>
#include <ManagerWindow.h>
#include <PopoverView.h>
#include <ShareEditor.h>

#include <QLineEdit>
#include <QPointer>
#include <QStyleHints>

namespace {

enum class Surface { lines, routes, log, settings, popover, editor };

// A store with what each surface shows: lines on two servers, two routes (one active) and
// a few log entries.
struct FocusFixture
{
    StoreFixture fixture;
    std::unique_ptr<ShareStore> store = fixture.make();

    FocusFixture()
    {
        const ShareSpec projects = makeShare(QStringLiteral("Projects"), QStringLiteral("nas.local"), QStringLiteral("projects"));
        const ShareSpec media = makeShare(QStringLiteral("Media"), QStringLiteral("media.local"), QStringLiteral("media"));
        store->upsert(projects, std::nullopt);
        store->upsert(media, std::nullopt);
        store->setProfiles({Profile{QUuid::createUuid(), QStringLiteral("Office"), QStringLiteral("building.2"), {projects.id}, false},
                            Profile{QUuid::createUuid(), QStringLiteral("Home"), QStringLiteral("house"), {media.id}, true}});
        store->setActiveProfileID(store->profiles().first().id);
        store->log(ActivityEvent::Kind::mounted, projects.name, QStringLiteral("Connected Projects"));
        store->log(ActivityEvent::Kind::dropped, media.name, QStringLiteral("Lost Media"));
    }
};

// What a user sees of `control`: its rectangle as its parent draws it, so that a ring the
// parent draws around a child counts as well as one the control draws itself.
QImage look(QWidget *control)
{
    QWidget *parent = control->parentWidget();
    if (!parent)
        return control->grab().toImage();
    return parent->grab(control->geometry()).toImage();
}

QString describe(const QWidget *control)
{
    QString name = QString::fromLatin1(control->metaObject()->className());
    if (!control->accessibleName().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(control->accessibleName());
    else if (!control->objectName().isEmpty())
        name += QStringLiteral(" #%1").arg(control->objectName());
    if (const QWidget *parent = control->parentWidget())
        name += QStringLiteral(" in %1").arg(QString::fromLatin1(parent->metaObject()->className()));
    return name;
}

void tab()
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_Tab);
}

} // namespace

Q_DECLARE_METATYPE(Surface)
Q_DECLARE_METATYPE(Appearance)

class tst_FocusRings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // A steady caret: a text field shows its focus the same way on every grab.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
    }
    void cleanupTestCase() { ApplicationAppearance::fix(std::nullopt); }

    void everyTabStopShowsFocus_data()
    {
        QTest::addColumn<Surface>("surface");
        QTest::addColumn<Appearance>("appearance");
        const QList<std::pair<const char *, Surface>> surfaces = {
            {"lines", Surface::lines},       {"routes", Surface::routes},   {"log", Surface::log},
            {"settings", Surface::settings}, {"popover", Surface::popover}, {"editor", Surface::editor}};
        for (const auto &[name, surface] : surfaces) {
            QTest::addRow("%s, light", name) << surface << Appearance::light;
            QTest::addRow("%s, dark", name) << surface << Appearance::dark;
        }
    }

    void everyTabStopShowsFocus()
    {
        QFETCH(Surface, surface);
        QFETCH(Appearance, appearance);
        ApplicationAppearance::fix(appearance);
        FocusFixture f;
        std::unique_ptr<ManagerWindow> manager;
        std::unique_ptr<PopoverView> popover;
        std::unique_ptr<ShareEditor> editor;
        QWidget *root = nullptr;
        switch (surface) {
        case Surface::lines:
        case Surface::routes:
        case Surface::log:
        case Surface::settings: {
            const ManagerPage page = surface == Surface::lines    ? ManagerPage::shares
                                     : surface == Surface::routes ? ManagerPage::profiles
                                     : surface == Surface::log    ? ManagerPage::activity
                                                                  : ManagerPage::settings;
            manager = std::make_unique<ManagerWindow>(*f.store, f.fixture.settingsFile());
            manager->present(page, false, std::nullopt);
            root = manager.get();
            break;
        }
        case Surface::popover:
            popover = std::make_unique<PopoverView>(*f.store, PopoverActions{});
            popover->show();
            root = popover.get();
            break;
        case Surface::editor:
            editor = std::make_unique<ShareEditor>(*f.store, std::nullopt, nullptr, std::make_unique<FakeServerBrowser>());
            editor->show();
            root = editor.get();
            break;
        }
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root));
        if (editor)
            QTest::keyClicks(editor->addressBar()->field(), QStringLiteral("smb://ann@nas.local/team"));
        if (!QApplication::focusWidget())
            QTest::keyClick(root, Qt::Key_Tab);

        // The chain, once round from wherever the focus starts.
        QList<QPointer<QWidget>> chain;
        for (int stops = 0; stops < 300; ++stops) {
            tab();
            QWidget *now = QApplication::focusWidget();
            QVERIFY(now);
            if (chain.contains(now))
                break;
            chain.append(now);
        }
        // The focus is back on a stop it passed: the round starts there (the stops before it
        // led in from where the window put the focus first).
        chain = chain.mid(chain.indexOf(QApplication::focusWidget()));
        QVERIFY(chain.size() > 1);
        chain.append(chain.takeFirst());

        QStringList unmarked;
        for (const QPointer<QWidget> &control : std::as_const(chain)) {
            QVERIFY(control);
            const QImage unfocused = look(control);
            tab();
            QVERIFY2(QApplication::focusWidget() == control,
                     qPrintable(describe(QApplication::focusWidget()) + QStringLiteral(" instead of ") + describe(control)));
            // A ring may ease in: give it time before calling it missing.
            if (!QTest::qWaitFor([&] { return look(control) != unfocused; }, 2000))
                unmarked.append(describe(control));
        }
        QVERIFY2(unmarked.isEmpty(), qPrintable(QStringLiteral("no visible focus: ") + unmarked.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(tst_FocusRings)
#include "tst_FocusRings.moc"
