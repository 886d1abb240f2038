/*
 * Exercises the Settings window, its About view and the developer-mode folder lookup through their
 * public calls only. The window tests open, switch, key-close and reopen a window, checking its
 * fixed size, that a close drops its tabs, and which tab a later open lands on. The About tests
 * check its texts, its sample line and that each button runs its own callback once. Two pieces of
 * process-wide state are changed here, the application appearance and the snapshot environment
 * variable, and each test puts them back before it ends.
 */
#include "FakeServices.h"
#include "Patience.h"

#include "AboutView.h"
#include "ApplicationAppearance.h"
#include "DeveloperModes.h"
#include "SettingsTabs.h"
#include "SettingsWindow.h"
#include "SignalLine.h"
#include "ThemeText.h"

#include <QDir>
#include <QPushButton>
#include <QTabBar>
#include <QScopeGuard>
#include <QTest>

// Lets the data tables and QFETCH carry std::optional<QString> values.
Q_DECLARE_METATYPE(std::optional<QString>)

// The Settings window and its About tab; the developer modes' folders.
class tst_SettingsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tabsKeepTheirSize()
    {
        SettingsWindow window({});
        window.open(SettingsTabs::about);
        QCOMPARE(window.tabs()->currentIndex(), int(SettingsTabs::about));
        QCOMPARE(window.tabs()->tabText(0), QStringLiteral("General"));
        for (int tab = 0; tab < window.tabs()->count(); ++tab) {
            window.tabs()->setCurrentIndex(tab);
            // Every tab must leave the window at the same 520 × 560 size.
            QCOMPARE(window.size(), QSize(520, 560));
        }
        // Closed and opened again: a fresh start on "General".
        window.close();
        // After a close the tab widget is gone, which is why the next open starts again on
        // General.
        QVERIFY(!window.tabs());
        window.open();
        QCOMPARE(window.tabs()->currentIndex(), int(SettingsTabs::general));
    }

    void closingKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // The key travels as an int through the data table and is cast back to Qt::Key when it is
        // sent.
        QTest::addRow("Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers();
        QTest::addRow("Ctrl+W") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ControlModifier);
    }
    // The keys that close the guide close Settings too, whichever control has the focus.
    void closingKeys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        SettingsWindow window({});
        window.open(SettingsTabs::general);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused && window.isAncestorOf(focused));
        // The key goes to whichever child holds the focus, not to the window, so the close must
        // work from any control.
        QTest::keyClick(focused, Qt::Key(key), modifiers);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.tabs()); // closed as the window manager would close it
    }

    // Settings… (Ctrl+,) while the window is open brings it forward on the tab the user chose.
    void openingAgainKeepsTheChosenTab()
    {
        SettingsWindow window({});
        window.open();
        QTabBar *bar = window.tabs()->tabBar();
        // A real click on the tab's centre makes it the user's choice, rather than a
        // setCurrentIndex call.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(SettingsTabs::about).center());
        QCOMPARE(window.tabs()->currentIndex(), int(SettingsTabs::about));
        // An open with no tab keeps the current one, while the open below with a tab switches to
        // it.
        window.open();
        QCOMPARE(window.tabs()->currentIndex(), int(SettingsTabs::about));
        window.open(SettingsTabs::updates);
        QCOMPARE(window.tabs()->currentIndex(), int(SettingsTabs::updates));
    }

    // The tab glyphs are drawn in the ink of the appearance in force, also after it changes
    // while the window is open.
    void tabGlyphsFollowTheAppearance()
    {
        // The ink is read from the most opaque pixel, the first one found with the highest alpha,
        // so faint antialiased edges do not count.
        const auto glyphLightness = [](const QIcon &icon) {
            const QImage image = icon.pixmap(16).toImage();
            QColor strongest(Qt::transparent);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).alpha() > strongest.alpha())
                        strongest = image.pixelColor(x, y);
            return strongest.lightness();
        };
        ApplicationAppearance::fix(Appearance::light);
        // The guard restores the appearance even when a failed check returns from the test early.
        const auto release = qScopeGuard([] { ApplicationAppearance::fix(std::nullopt); });
        SettingsWindow window({});
        window.open(SettingsTabs::general);
        for (int tab = 0; tab < window.tabs()->count(); ++tab)
            QVERIFY(glyphLightness(window.tabs()->tabIcon(tab)) < 100);

        ApplicationAppearance::fix(Appearance::dark);
        for (int tab = 0; tab < window.tabs()->count(); ++tab)
            QTRY_VERIFY_WITH_TIMEOUT(glyphLightness(window.tabs()->tabIcon(tab)) > 150, Patience::ms);
    }

    void versionText_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("text");
        QTest::addRow("set") << QStringLiteral("0.1.0") << QStringLiteral("Version 0.1.0");
        // A null version falls back to "Version 1.0".
        QTest::addRow("missing") << QString() << QStringLiteral("Version 1.0");
    }

    void versionText()
    {
        QFETCH(QString, version);
        QFETCH(QString, text);
        QCOMPARE(AboutView::versionText(version), text);
    }

    void aboutShowsItsLineAndButtons()
    {
        int checks = 0;
        int welcomes = 0;
        // The two callbacks count the check button and the welcome button separately, so a click
        // that ran the wrong callback would show in the counts.
        AboutView about({[&] { ++checks; }, [&] { ++welcomes; }});
        QStringList texts;
        for (ThemeText *text : about.findChildren<ThemeText *>())
            texts.append(text->text());
        QCOMPARE(texts, (QStringList{QStringLiteral("Quillmere"), AboutView::versionText(QString()),
                                     QStringLiteral("Your network shares, drawn as lines and kept connected.")}));
        const SignalLine *line = about.findChild<SignalLine *>();
        QCOMPARE(line->size(), QSize(300, 40));
        QCOMPARE(line->params().continuity, LineContinuity::solid);
        QCOMPARE(line->params().samples.size(), 40);
        QTest::mouseClick(about.checkButton(), Qt::LeftButton);
        QTest::mouseClick(about.welcomeButton(), Qt::LeftButton);
        QCOMPARE(checks, 1);
        QCOMPARE(welcomes, 1);
    }

    void sampleLineCoversTheLastTenMinutes()
    {
        // A fixed time keeps the expected sample dates exact.
        const QDateTime now(QDate(2026, 3, 2), QTime(9, 5), Qt::UTC);
        const QList<LatencySample> samples = AboutView::sampleLine(now);
        QCOMPARE(samples.size(), 40);
        // The samples are 15 s apart, so 40 of them run from 600 s to 15 s before now, and none
        // falls on now itself.
        QCOMPARE(samples.first().date, now.addSecs(-600));
        QCOMPARE(samples.last().date, now.addSecs(-15));
        for (const LatencySample &sample : samples)
            QVERIFY(sample.ms && *sample.ms >= 0.4);
        QCOMPARE(*samples.first().ms, 2.4 + 0.5 * 1.1); // sin 0 = 0, cos 0 = 1
    }

    void developerFolders_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<std::optional<QString>>("folder");
        // Unset gives no folder, an empty value gives the current folder, a relative path is
        // resolved against it, and an absolute one loses its trailing slash.
        QTest::addRow("unset") << std::optional<QString>() << std::optional<QString>();
        QTest::addRow("empty: the current folder") << std::optional<QString>(QString())
                                                  << std::optional<QString>(QDir::currentPath());
        QTest::addRow("relative") << std::optional<QString>(QStringLiteral("shots/a"))
                                  << std::optional<QString>(QDir::currentPath() + QStringLiteral("/shots/a"));
        QTest::addRow("absolute") << std::optional<QString>(QStringLiteral("/tmp/x/"))
                                  << std::optional<QString>(QStringLiteral("/tmp/x"));
    }

    void developerFolders()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(std::optional<QString>, folder);
        if (value)
            qputenv(DeveloperModes::snapshot, value->toUtf8());
        else
            qunsetenv(DeveloperModes::snapshot);
        // isOn follows only whether the variable is set, so an empty value still counts as on.
        QCOMPARE(DeveloperModes::isOn(DeveloperModes::snapshot), value.has_value());
        QCOMPARE(DeveloperModes::folder(DeveloperModes::snapshot), folder);
        // Unsetting the variable afterwards leaves the next row and later tests starting clean.
        qunsetenv(DeveloperModes::snapshot);
    }
};

QTEST_MAIN(tst_SettingsWindow)
#include "tst_SettingsWindow.moc"
