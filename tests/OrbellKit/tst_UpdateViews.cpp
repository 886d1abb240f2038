#include "BrandStore.h"
#include "Orbell.h"
#include "RelativeDate.h"
#include "KitSpinner.h"
#include "OrbellCommands.h"
#include "UpdateFixtures.h"
#include "UpdateSettingsView.h"
#include "UpdateView.h"
#include "Updater.h"
#include "WindowHost.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

using Kind = UpdaterPhase::Kind;

Q_DECLARE_METATYPE(UpdaterPhase)

namespace {

const UpdateFeed withDownload{QStringLiteral("2.1"), QStringLiteral("https://example.org/release"),
                              QStringLiteral("Lines redraw <b>faster</b>; the tray shows drops."), {},
                              UpdateFeed::Download{QStringLiteral("http://127.0.0.1:1/q.zip"), 10, QStringLiteral("c2ln")}};
const UpdateFeed pageOnly{QStringLiteral("2.1"), QStringLiteral("https://example.org/release"), {}, {}, {}};

QStringList buttonTexts(const QWidget *view)
{
    QStringList texts;
    for (const QPushButton *button : view->findChildren<QPushButton *>())
        texts.append(QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&"))
                     + (button->isDefault() ? QStringLiteral(" (default)") : QString()));
    return texts;
}

QStringList labelTexts(const QWidget *view)
{
    QStringList texts;
    for (const QLabel *label : view->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

QPushButton *button(const QWidget *view, const QString &text)
{
    for (QPushButton *button : view->findChildren<QPushButton *>()) {
        if (QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) == text)
            return button;
    }
    return nullptr;
}

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    palette.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    palette.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    palette.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
    palette.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::PlaceholderText, QColor(0xEE, 0xEE, 0xEE, 140));
    palette.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x55));
    return palette;
}

} // namespace

class tst_UpdateViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void updateView_data();
    void updateView();
    void notesArePlainTextAndFallBack();
    void laterAndOkCloseOnly();
    void openDownloadPageOpensOnlyWebPages_data();
    void openDownloadPageOpensOnlyWebPages();
    void downloadAndInstallStartsTheDownload();
    void restartNowQuitsForRelaunch();
    void progressMovesWithoutRebuilding();
    void settingsStatus_data();
    void settingsStatus();
    void relativeDates_data();
    void relativeDates();
    void settingsSwitchWritesTheSetting();
    void checkNowStartsAUserCheck();
    void windowHostKeepsOneWindowPerId();
    void kitStartAndCommand();
    void renderShots();

private:
    std::unique_ptr<Updater> makeUpdater(bool installable = true, bool withKey = true,
                                         std::function<void()> quit = {});

    QTemporaryDir m_dir;
    int m_count = 0;
};

void tst_UpdateViews::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPixmap icon(128, 128);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2F, 0x80, 0xED));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(8, 8, 112, 112), 26, 26);
    painter.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(30, 64, 98, 64);
    painter.end();
    QApplication::setWindowIcon(QIcon(icon));
}

void tst_UpdateViews::cleanup()
{
    WindowHost::close(UpdateView::windowId);
}

std::unique_ptr<Updater> tst_UpdateViews::makeUpdater(bool installable, bool withKey, std::function<void()> quit)
{
    QJsonObject info = UpdateFixtures::info(QStringLiteral("org.quillmere.Quillmere"), QStringLiteral("2.0"));
    info.insert(QStringLiteral("OrbellUpdateFeedURL"), QStringLiteral("https://127.0.0.1:1/feed.json"));
    if (withKey)
        info.insert(QStringLiteral("OrbellUpdatePublicKey"), QStringLiteral("AAAA"));
    const QString parent = m_dir.filePath(QString::number(++m_count));
    UpdaterEnvironment env;
    env.bundle = AppBundle::at(UpdateFixtures::makeAppDir(parent, QStringLiteral("Quillmere"), info));
    env.executableName = QStringLiteral("quillmere");
    env.cacheRoot = parent + QStringLiteral("/cache");
    env.settingsFile = parent + QStringLiteral("/settings.conf");
    env.installableAt = [installable](const QString &) { return installable; };
    env.quit = std::move(quit);
    return std::make_unique<Updater>(env);
}

void tst_UpdateViews::updateView_data()
{
    QTest::addColumn<UpdaterPhase>("phase");
    QTest::addColumn<bool>("installable");
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<bool>("spinner");
    QTest::addColumn<bool>("progress");

    const QString notes = *withDownload.notes;
    QTest::addRow("idle looks like checking") << UpdaterPhase::idle() << true << true
                                              << QStringList{"Checking for updates…"} << QStringList{"OK (default)"} << true << false;
    QTest::addRow("checking") << UpdaterPhase::checking() << true << true << QStringList{"Checking for updates…"}
                              << QStringList{"OK (default)"} << true << false;
    QTest::addRow("up to date") << UpdaterPhase::upToDate() << true << true
                                << QStringList{"You’re up to date", "Quillmere 2.0 is the newest version."}
                                << QStringList{"OK (default)"} << false << false;
    QTest::addRow("available, installable") << UpdaterPhase::available(withDownload) << true << true
                                            << QStringList{"Quillmere 2.1 is available", notes}
                                            << QStringList{"Later", "Download & Install (default)"} << false << false;
    QTest::addRow("available, not in place")
        << UpdaterPhase::available(withDownload) << false << true
        << QStringList{"Quillmere 2.1 is available", notes, "Move Quillmere into your home folder to get updates automatically."}
        << QStringList{"Later", "Open Download Page (default)"} << false << false;
    QTest::addRow("available, no key") << UpdaterPhase::available(withDownload) << true << false
                                       << QStringList{"Quillmere 2.1 is available", notes}
                                       << QStringList{"Later", "Open Download Page (default)"} << false << false;
    QTest::addRow("available, no download record") << UpdaterPhase::available(pageOnly) << true << true
                                                   << QStringList{"Quillmere 2.1 is available", "You have 2.0."}
                                                   << QStringList{"Later", "Open Download Page (default)"} << false << false;
    QTest::addRow("downloading") << UpdaterPhase::downloading(withDownload, 0.45) << true << true
                                 << QStringList{"Downloading Quillmere 2.1…"} << QStringList{} << false << true;
    QTest::addRow("ready") << UpdaterPhase::ready(withDownload) << true << true
                           << QStringList{"Quillmere 2.1 is ready", notes, "It installs automatically the next time you quit Quillmere."}
                           << QStringList{"Later", "Restart Now (default)"} << false << false;
    QTest::addRow("failed") << UpdaterPhase::failed(UpdateError::signatureMismatch()) << true << true
                            << QStringList{"Update problem", UpdateError::signatureMismatch()}
                            << QStringList{"OK (default)"} << false << false;
}

void tst_UpdateViews::updateView()
{
    QFETCH(UpdaterPhase, phase);
    QFETCH(bool, installable);
    QFETCH(bool, withKey);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, buttons);
    QFETCH(bool, spinner);
    QFETCH(bool, progress);
    auto updater = makeUpdater(installable, withKey);
    UpdateView view(*updater);
    updater->setPhaseForTesting(phase);
    QCOMPARE(labelTexts(&view), labels);
    QCOMPARE(buttonTexts(&view), buttons);
    QCOMPARE(view.findChildren<KitSpinner *>().size(), spinner ? 1 : 0);
    QCOMPARE(view.findChildren<QProgressBar *>().size(), progress ? 1 : 0);
    if (progress)
        QCOMPARE(view.findChild<QProgressBar *>()->value(), 450);
}

void tst_UpdateViews::notesArePlainTextAndFallBack()
{
    auto updater = makeUpdater();
    UpdateView view(*updater);
    updater->setPhaseForTesting(UpdaterPhase::ready(withDownload));
    auto *notes = view.findChild<QLabel *>(QStringLiteral("notes"));
    QCOMPARE(notes->textFormat(), Qt::PlainText);
    QVERIFY(notes->text().contains(QStringLiteral("<b>faster</b>")));
    UpdateFeed empty = withDownload;
    empty.notes = QString();
    updater->setPhaseForTesting(UpdaterPhase::ready(empty));
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("notes"))->text(), QString());
}

void tst_UpdateViews::laterAndOkCloseOnly()
{
    auto updater = makeUpdater();
    updater->setPhaseForTesting(UpdaterPhase::ready(withDownload));
    UpdateView::showWindow(*updater);
    QWidget *window = WindowHost::window(UpdateView::windowId);
    QVERIFY(window && window->isVisible());
    button(window, QStringLiteral("Later"))->click();
    QVERIFY(!window->isVisible());
    QCOMPARE(updater->phase().kind, Kind::ready);

    updater->setPhaseForTesting(UpdaterPhase::upToDate());
    UpdateView::showWindow(*updater);
    window = WindowHost::window(UpdateView::windowId);
    QTest::keyClick(window->findChild<UpdateView *>(), Qt::Key_Return);
    QVERIFY(!window->isVisible());
    QCOMPARE(updater->phase().kind, Kind::upToDate);
}

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

void tst_UpdateViews::openDownloadPageOpensOnlyWebPages_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    QTest::addRow("https") << "https://example.org/release" << true;
    QTest::addRow("http") << "http://example.org/release" << true;
    QTest::addRow("file") << "file:///etc/passwd" << false;
    QTest::addRow("javascript") << "javascript:alert(1)" << false;
    QTest::addRow("malformed") << "https://exa mple.org/%%" << false;
}

void tst_UpdateViews::openDownloadPageOpensOnlyWebPages()
{
    QFETCH(QString, url);
    QFETCH(bool, opens);
    UrlCatcher catcher;
    for (const char *scheme : {"https", "http", "file", "javascript"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    auto updater = makeUpdater(false);
    UpdateFeed feed = pageOnly;
    feed.url = url;
    updater->setPhaseForTesting(UpdaterPhase::available(feed));
    UpdateView::showWindow(*updater);
    QWidget *window = WindowHost::window(UpdateView::windowId);
    button(window, QStringLiteral("Open Download Page"))->click();
    QCOMPARE(catcher.opened.size(), opens ? 1 : 0);
    QVERIFY(!window->isVisible());
    for (const char *scheme : {"https", "http", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void tst_UpdateViews::downloadAndInstallStartsTheDownload()
{
    auto updater = makeUpdater();
    UpdateView view(*updater);
    updater->setPhaseForTesting(UpdaterPhase::available(withDownload));
    button(&view, QStringLiteral("Download & Install"))->click();
    QTRY_COMPARE(updater->phase().kind, Kind::downloading);
    QCOMPARE(buttonTexts(&view), QStringList());
    QSignalSpy finished(updater.get(), &Updater::downloadFinished);
    QVERIFY(finished.wait(20000));
    QCOMPARE(updater->phase().kind, Kind::failed);
    QVERIFY(labelTexts(&view).contains(updater->phase().message));
}

void tst_UpdateViews::restartNowQuitsForRelaunch()
{
    int quits = 0;
    auto updater = makeUpdater(true, true, [&quits] { ++quits; });
    UpdateView view(*updater);
    updater->setPhaseForTesting(UpdaterPhase::ready(withDownload));
    button(&view, QStringLiteral("Restart Now"))->click();
    QCOMPARE(quits, 1);
    QVERIFY(updater->relaunchAfterInstall());
}

void tst_UpdateViews::progressMovesWithoutRebuilding()
{
    auto updater = makeUpdater();
    UpdateView view(*updater);
    updater->setPhaseForTesting(UpdaterPhase::downloading(withDownload, 0.1));
    QProgressBar *bar = view.findChild<QProgressBar *>();
    updater->setPhaseForTesting(UpdaterPhase::downloading(withDownload, 0.7));
    QCOMPARE(view.findChild<QProgressBar *>(), bar);
    QCOMPARE(bar->value(), 700);
}

void tst_UpdateViews::settingsStatus_data()
{
    QTest::addColumn<UpdaterPhase>("phase");
    QTest::addColumn<QString>("status");
    QTest::addRow("idle, never checked") << UpdaterPhase::idle() << "";
    QTest::addRow("checking") << UpdaterPhase::checking() << "Checking…";
    QTest::addRow("up to date") << UpdaterPhase::upToDate() << "You’re up to date.";
    QTest::addRow("available") << UpdaterPhase::available(withDownload) << "Version 2.1 is available.";
    QTest::addRow("downloading cuts the percentage") << UpdaterPhase::downloading(withDownload, 0.456)
                                                     << "Downloading 2.1… 45%";
    QTest::addRow("ready") << UpdaterPhase::ready(withDownload) << "Version 2.1 installs when you quit.";
    QTest::addRow("failed") << UpdaterPhase::failed(UpdateError::checkFailed()) << UpdateError::checkFailed();
}

void tst_UpdateViews::settingsStatus()
{
    QFETCH(UpdaterPhase, phase);
    QFETCH(QString, status);
    auto updater = makeUpdater();
    UpdateSettingsView view(*updater);
    updater->setPhaseForTesting(phase);
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("status"))->text(), status);
}

void tst_UpdateViews::relativeDates_data()
{
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("text");
    QTest::addRow("now") << qint64(0) << "now";
    QTest::addRow("one second") << qint64(1) << "1 second ago";
    QTest::addRow("five minutes") << qint64(300) << "5 minutes ago";
    QTest::addRow("one hour") << qint64(3600) << "1 hour ago";
    QTest::addRow("yesterday") << qint64(86400) << "yesterday";
    QTest::addRow("three days") << qint64(3 * 86400) << "3 days ago";
    QTest::addRow("future reads as now") << qint64(-50) << "now";
}

void tst_UpdateViews::relativeDates()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, text);
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    QCOMPARE(RelativeDate::describe(now.addSecs(-secondsAgo), now), text);
}

void tst_UpdateViews::settingsSwitchWritesTheSetting()
{
    auto updater = makeUpdater();
    UpdateSettingsView view(*updater);
    QCOMPARE(labelTexts(&view).mid(0, 3), (QStringList{"Updates", "Version", "2.0"}));
    QVERIFY(labelTexts(&view).contains(QStringLiteral("New versions download in the background and install when you quit Quillmere.")));
    auto *toggle = view.findChild<QCheckBox *>();
    QCOMPARE(toggle->text(), QStringLiteral("Download and install updates automatically"));
    QVERIFY(toggle->isChecked());
    const QString file = m_dir.filePath(QString::number(m_count) + QStringLiteral("/settings.conf"));
    toggle->click();
    QCOMPARE(updater->automaticallyDownloads(), false);
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(Updater::autoUpdateKey).toString(), QStringLiteral("false"));
    toggle->click();
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(Updater::autoUpdateKey).toString(), QStringLiteral("true"));
    QVERIFY(view.minimumWidth() >= 420 && view.minimumHeight() >= 260);
}

void tst_UpdateViews::checkNowStartsAUserCheck()
{
    auto updater = makeUpdater();
    UpdateSettingsView view(*updater);
    QSignalSpy window(updater.get(), &Updater::windowRequested);
    auto *checkNow = button(&view, QStringLiteral("Check Now"));
    QVERIFY(checkNow->isEnabled());
    checkNow->click();
    QCOMPARE(updater->phase().kind, Kind::idle); // the check runs after the click returns
    QTRY_COMPARE(view.findChild<QLabel *>(QStringLiteral("status"))->text(), QStringLiteral("Checking…"));
    QCOMPARE(window.count(), 1);
    QSignalSpy finished(updater.get(), &Updater::checkFinished);
    QVERIFY(finished.wait(25000));
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("status"))->text(), UpdateError::checkFailed());
}

void tst_UpdateViews::windowHostKeepsOneWindowPerId()
{
    int built = 0;
    const auto content = [&built] {
        ++built;
        return new QLabel(QStringLiteral("content"));
    };
    WindowHost::close(QStringLiteral("never-shown"));
    WindowHost::show(QStringLiteral("a"), QStringLiteral("A"), QSize(300, 0), content);
    const QPointer<QWidget> first = WindowHost::window(QStringLiteral("a"));
    WindowHost::show(QStringLiteral("a"), QStringLiteral("Other"), QSize(500, 0), content);
    QCOMPARE(WindowHost::window(QStringLiteral("a")), first);
    QCOMPARE(built, 1);
    QCOMPARE(first->windowTitle(), QStringLiteral("A"));
    QCOMPARE(first->width(), 300);
    QCOMPARE(first->minimumWidth(), first->maximumWidth());
    QVERIFY(first->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY((first->windowFlags() & Qt::Tool) == Qt::Tool);
    QVERIFY(!(first->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    WindowHost::show(QStringLiteral("b"), QStringLiteral("B"), QSize(300, 0), content);
    QVERIFY(WindowHost::window(QStringLiteral("b")) != first);
    WindowHost::close(QStringLiteral("a"));
    QVERIFY(!first->isVisible());
    QVERIFY(WindowHost::window(QStringLiteral("b"))->isVisible());
    WindowHost::show(QStringLiteral("a"), QStringLiteral("A"), QSize(300, 0), content);
    QVERIFY(WindowHost::window(QStringLiteral("a")) != first);
    QCOMPARE(built, 3);
    WindowHost::close(QStringLiteral("a"));
    WindowHost::close(QStringLiteral("b"));
    // The host keeps a closed window until it is shown again, and hands a replaced one to
    // the event loop, which this test never returns to: the test's windows go with it.
    delete WindowHost::window(QStringLiteral("a"));
    delete WindowHost::window(QStringLiteral("b"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
}

void tst_UpdateViews::kitStartAndCommand()
{
    const QColor accent = QApplication::palette().color(QPalette::Highlight);
    QCOMPARE(Orbell::brand(), (QList<QColor>{accent, accent}));
    const QList<QColor> three{QColor(0x2F, 0x80, 0xED), QColor(0x56, 0xCC, 0xF2), Qt::red};
    Orbell::start(three);
    QCOMPARE(Orbell::brand(), three);
    Orbell::start({Qt::green});
    QCOMPARE(Orbell::brand(), three);
    // The test program is no application folder: its updater has no feed and stays idle.
    QVERIFY(!Orbell::updater().feedURL());
    QCOMPARE(&Orbell::updater(), &Orbell::updater());

    QObject owner;
    QAction *action = OrbellCommands::checkForUpdatesAction(&owner);
    QCOMPARE(action->text(), QStringLiteral("Check for Updates…"));
    QVERIFY(action->shortcut().isEmpty());
    action->trigger();
    QTest::qWait(20);
    QCOMPARE(Orbell::updater().phase().kind, Kind::idle);
}

void tst_UpdateViews::renderShots()
{
    const QString folder = QStringLiteral(KIT_SHOTS_DIR);
    QDir().mkpath(folder);
    const QPalette light = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
        const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        const QList<QPair<QString, UpdaterPhase>> phases{
            {QStringLiteral("checking"), UpdaterPhase::checking()},
            {QStringLiteral("upToDate"), UpdaterPhase::upToDate()},
            {QStringLiteral("available"), UpdaterPhase::available(withDownload)},
            {QStringLiteral("downloading"), UpdaterPhase::downloading(withDownload, 0.45)},
            {QStringLiteral("ready"), UpdaterPhase::ready(withDownload)},
            {QStringLiteral("failed"), UpdaterPhase::failed(UpdateError::signatureMismatch())}};
        for (const auto &[name, phase] : phases) {
            auto updater = makeUpdater(name != u"failed");
            updater->setPhaseForTesting(phase);
            UpdateView::showWindow(*updater);
            QWidget *window = WindowHost::window(UpdateView::windowId);
            QVERIFY(window->grab().save(folder + QStringLiteral("/update-") + name + suffix));
            QCOMPARE(window->width(), 420);
            WindowHost::close(UpdateView::windowId);
        }
        auto updater = makeUpdater();
        updater->setPhaseForTesting(UpdaterPhase::downloading(withDownload, 0.456));
        UpdateSettingsView settings(*updater);
        settings.resize(520, 520);
        settings.show();
        QVERIFY(settings.grab().save(folder + QStringLiteral("/updates-tab") + suffix));
    }
    QApplication::setPalette(light);
}

QTEST_MAIN(tst_UpdateViews)
#include "tst_UpdateViews.moc"
