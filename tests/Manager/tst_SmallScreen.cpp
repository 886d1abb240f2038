// The manager window on a small screen: a 1440 × 900 display at twice the scale leaves
// 720 × 450 logical pixels. The window and its minimum size fit on it, and whatever takes
// the focus is in sight: every page, the popover's list and both sheets scroll to it, so a
// lap of Tab or Shift+Tab never leaves the focus hidden, and a sheet's buttons are reached.
#include "ManagerTesting.h"
#include "Patience.h"

#include "../Editor/FakeServerBrowser.h"

#include <AddressBar.h>
#include <ManagerPage.h>
#include <ManagerSheets.h>
#include <ManagerWindow.h>
#include <PopoverView.h>
#include <SheetHost.h>
#include <ShareEditor.h>

#include <QAbstractScrollArea>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

namespace {

constexpr QSize logicalScreen(720, 450);

struct SmallFixture
{
    StoreFixture fixture;
    std::unique_ptr<ShareStore> store = fixture.make();

    SmallFixture()
    {
        // A first run's guide would open over the window by itself.
        store->settings().setDidShowWelcome(true);
        QList<QUuid> ids;
        for (int i = 0; i < 8; ++i) {
            const ShareSpec spec = makeShare(QStringLiteral("Share %1").arg(i), QStringLiteral("nas%1.local").arg(i),
                                             QStringLiteral("team"));
            store->upsert(spec, std::nullopt);
            ids.append(spec.id);
        }
        QList<Profile> routes;
        for (int i = 0; i < 4; ++i)
            routes.append(Profile{QUuid::createUuid(), QStringLiteral("Route %1").arg(i), QStringLiteral("house"),
                                  {ids.at(i), ids.at(i + 4)}, false});
        store->setProfiles(routes);
        for (int i = 0; i < 6; ++i)
            store->log(ActivityEvent::Kind::mounted, QStringLiteral("Share %1").arg(i), QStringLiteral("Connected"));
    }
};

QString describe(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->accessibleName().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(widget->accessibleName());
    else if (auto *button = qobject_cast<const QAbstractButton *>(widget); button && !button->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(button->text());
    return name;
}

QString rectText(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Why a user cannot see `widget`: it lies outside the view of a scroll area around it, or
// outside its window. A widget taller or wider than the view need only show its start.
QString outOfSight(QWidget *widget)
{
    QWidget *window = widget->window();
    for (QWidget *up = widget->parentWidget(); up; up = up == window ? nullptr : up->parentWidget()) {
        QWidget *view = up == window ? window : nullptr;
        if (auto *area = qobject_cast<QAbstractScrollArea *>(up); area && area->viewport()->isAncestorOf(widget))
            view = area->viewport();
        if (!view)
            continue;
        const QRect at(widget->mapTo(view, QPoint(0, 0)), widget->size());
        const QRect start(at.topLeft(), at.size().boundedTo(view->size()));
        if (!view->rect().contains(start))
            return QStringLiteral("at %1 in a view of %2x%3 (%4)")
                .arg(rectText(at))
                .arg(view->width())
                .arg(view->height())
                .arg(QString::fromLatin1(up->metaObject()->className()));
    }
    return {};
}

struct Lap
{
    QStringList stops;
    QStringList hidden;
};

// Tab (or Shift+Tab) twice round from where the focus is, noting the stops of a round and
// each stop that lands out of sight. The second round matters: it comes into a page that
// the first one left scrolled to its end.
Lap lap(bool forward)
{
    Lap lap;
    QList<QWidget *> passed;
    for (int i = 0; i < 400; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus) {
            lap.hidden.append(QStringLiteral("the focus went nowhere"));
            break;
        }
        QTest::keyClick(focus, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QWidget *now = QApplication::focusWidget();
        if (!now)
            continue;
        if (const QString where = outOfSight(now); !where.isEmpty())
            lap.hidden.append(describe(now) + QStringLiteral(" ") + where);
        if (passed.count(now) == 2)
            break;
        if (!passed.contains(now))
            lap.stops.append(describe(now));
        passed.append(now);
    }
    return lap;
}

} // namespace

class tst_SmallScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(screen->availableGeometry().size(), logicalScreen);
    }

    // The window opens whole on the screen, on a first run and with a frame kept from a
    // larger screen, and cannot be made larger than the screen by its minimum size.
    void windowFitsItsScreen_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addRow("first run") << QString();
        QTest::addRow("frame kept from a larger screen") << QStringLiteral("100 80 1080 680");
    }

    void windowFitsItsScreen()
    {
        QFETCH(QString, saved);
        SmallFixture f;
        if (!saved.isEmpty())
            QSettings(f.fixture.settingsFile(), QSettings::IniFormat).setValue(ManagerWindow::frameKey, saved);
        ManagerWindow window(*f.store, f.fixture.settingsFile());
        window.present(ManagerPage::shares, false, std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect available = window.screen()->availableGeometry();
        QVERIFY2(available.contains(window.frameGeometry()),
                 qPrintable(rectText(window.frameGeometry()) + QStringLiteral(" on ") + rectText(available)));
        QVERIFY2(window.minimumSize().width() <= available.width() && window.minimumSize().height() <= available.height(),
                 qPrintable(QStringLiteral("minimum %1x%2").arg(window.minimumSize().width()).arg(window.minimumSize().height())));
    }

    // A lap of Tab and one of Shift+Tab on each page, in each sheet and in the popover:
    // every stop is in sight as it takes the focus, and `reached` are among the stops.
    void focusStaysInSight_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QStringList>("reached");
        QTest::addRow("Lines") << QStringLiteral("shares") << QStringList{};
        QTest::addRow("Routes") << QStringLiteral("profiles") << QStringList{};
        QTest::addRow("Signal Log") << QStringLiteral("activity") << QStringList{};
        QTest::addRow("Settings") << QStringLiteral("settings")
                                  << QStringList{QStringLiteral("QComboBox"), QStringLiteral("QPushButton \"Show Again\"")};
        QTest::addRow("editor sheet") << QStringLiteral("editor")
                                      << QStringList{QStringLiteral("QPushButton \"Cancel\""),
                                                     QStringLiteral("QPushButton \"Save && Connect\"")};
        QTest::addRow("welcome guide") << QStringLiteral("guide")
                                       << QStringList{QStringLiteral("QAbstractButton \"Skip\""),
                                                      QStringLiteral("QPushButton \"Continue\"")};
        QTest::addRow("popover") << QStringLiteral("popover") << QStringList{};
    }

    void focusStaysInSight()
    {
        QFETCH(QString, surface);
        QFETCH(QStringList, reached);
        SmallFixture f;
        std::unique_ptr<ManagerWindow> manager;
        std::unique_ptr<PopoverView> popover;
        QWidget *root = nullptr;
        if (surface == QStringLiteral("popover")) {
            popover = std::make_unique<PopoverView>(*f.store, PopoverActions{});
            popover->show();
            root = popover.get();
        } else {
            manager = std::make_unique<ManagerWindow>(*f.store, f.fixture.settingsFile());
            manager->setSheetBuilders({[](ShareStore &store, const std::optional<ShareSpec> &original, QWidget *window) {
                                           return new ShareEditor(store, original, window,
                                                                  std::make_unique<FakeServerBrowser>());
                                       },
                                       [](ShareStore &store, int page, QWidget *window) -> QDialog * {
                                           return ManagerSheets::buildWelcome(store, page, window);
                                       },
                                       {}});
            const std::optional<ManagerPage> page = ManagerPages::fromRawValue(surface);
            manager->present(page.value_or(ManagerPage::shares), surface == QStringLiteral("editor"), std::nullopt);
            if (surface == QStringLiteral("guide"))
                f.store->setShowWelcome(true);
            root = manager.get();
        }
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root));
        if (manager && manager->sheets()->current()) {
            QDialog *sheet = manager->sheets()->current();
            QTRY_VERIFY_WITH_TIMEOUT(sheet->isAncestorOf(QApplication::focusWidget()), Patience::ms);
            if (auto *editor = qobject_cast<ShareEditor *>(sheet))
                QTest::keyClicks(editor->addressBar()->field(), QStringLiteral("smb://ann@nas.local/team"));
        }
        if (!QApplication::focusWidget())
            QTest::keyClick(root, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget());

        for (const bool forward : {true, false}) {
            const Lap round = lap(forward);
            QVERIFY2(round.stops.size() > 1, qPrintable(round.stops.join(QStringLiteral(", "))));
            QVERIFY2(round.hidden.isEmpty(), qPrintable((forward ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab"))
                                                        + QStringLiteral(" left the focus out of sight:\n  ")
                                                        + round.hidden.join(QStringLiteral("\n  "))));
            for (const QString &stop : std::as_const(reached))
                QVERIFY2(round.stops.contains(stop), qPrintable(stop + QStringLiteral(" is not among ")
                                                               + round.stops.join(QStringLiteral(", "))));
        }
    }
};

int main(int argc, char **argv)
{
    // The offscreen platform's one screen, 1440 × 900 pixels, shown at twice the scale.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [{"name": "Small", "x": 0, "y": 0, "width": 1440, "height": 900,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    tst_SmallScreen test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SmallScreen.moc"
