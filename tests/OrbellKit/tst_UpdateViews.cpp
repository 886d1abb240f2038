/*
 * Widget tests for the update window (UpdateView), the settings tab (UpdateSettingsView),
 * WindowHost, RelativeDate and the kit's entry points. Most tests build an Updater with
 * makeUpdater, which lays out a fresh fixture app folder under m_dir. They then force a phase with
 * setPhaseForTesting and read the resulting widgets back through labelTexts, buttonTexts and
 * button. Tests set the phase after building a view and check at once, so views must follow phase
 * changes as they happen. Windows opened by UpdateView::showWindow live in WindowHost under
 * UpdateView::windowId, and cleanup closes that window after every test. Some tests need the event
 * loop or a local HTTPS server, and two skip unless run as root.
 */
#include "BrandStore.h"
#include "Patience.h"
#include "Orbell.h"
#include "RelativeDate.h"
#include "TestHttpsServer.h"
#include "KitSpinner.h"
#include "NotesView.h"
#include "OrbellCommands.h"
#include "UpdateFixtures.h"
#include "UpdateSettingsView.h"
#include "UpdateView.h"
#include "Updater.h"
#include "WindowHost.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

using Kind = UpdaterPhase::Kind;

// Lets UpdaterPhase sit in a QTest column.
Q_DECLARE_METATYPE(UpdaterPhase)

namespace {

// A feed offering a downloadable archive, with markup in its notes; its download URL is on
// loopback port 1, and the download test expects a download started from it to end in the failed
// phase.
const UpdateFeed withDownload{QStringLiteral("2.1"), QStringLiteral("https://example.org/release"),
                              QStringLiteral("Lines redraw <b>faster</b>; the tray shows drops."), {},
                              UpdateFeed::Download{QStringLiteral("https://127.0.0.1:1/q.zip"), 10, QStringLiteral("c2ln")}};
// Where a copy with no feed gets its updates.
const QString updateSource = QStringLiteral(
    "This copy of Quillmere gets its updates from where you installed it, such as your system’s package manager.");
// The same release with no notes and no download record, so the window can only offer the download
// page.
const UpdateFeed pageOnly{QStringLiteral("2.1"), QStringLiteral("https://example.org/release"), {}, {}, {}};

QStringList buttonTexts(const QWidget *view)
{
    // Texts of every push button below view, with the mnemonic escape && shown as a single &, and
    // " (default)" appended to the default button, for example "Download & Install (default)".
    QStringList texts;
    for (const QPushButton *button : view->findChildren<QPushButton *>())
        texts.append(QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&"))
                     + (button->isDefault() ? QStringLiteral(" (default)") : QString()));
    return texts;
}

// The texts of labels and release notes, in the order they were made.
QStringList labelTexts(const QWidget *view)
{
    QStringList texts;
    for (const QWidget *widget : view->findChildren<QWidget *>()) {
        QString text;
        // Only QLabel and NotesView contribute, the notes read through toPlainText so that markup
        // shows as typed; empty texts are skipped, so expectations never list blank labels.
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            text = label->text();
        else if (const auto *notes = qobject_cast<const NotesView *>(widget))
            text = notes->toPlainText();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

// The first push button whose displayed text, with && folded to &, equals text; null when none
// matches.
QPushButton *button(const QWidget *view, const QString &text)
{
    for (QPushButton *button : view->findChildren<QPushButton *>()) {
        if (QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) == text)
            return button;
    }
    return nullptr;
}

// A dark scheme that sets only these roles; PlaceholderText is light grey with alpha 140, and the
// notes test expects the notes' text colour to follow it.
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
    void notesFollowALightDarkSwitch();
    void notesOfAnyLengthStayCheap_data();
    void notesOfAnyLengthStayCheap();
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
    void lastCheckedAfterAFailedScheduledCheck();
    void settingsSwitchWritesTheSetting();
    void checkNowStartsAUserCheck();
    void windowHostKeepsOneWindowPerId();
    void aCopyWithoutAFeedSaysWhereItsUpdatesComeFrom_data();
    void aCopyWithoutAFeedSaysWhereItsUpdatesComeFrom();
    void aFolderItsGroupMayWriteSaysTheTruth_data();
    void aFolderItsGroupMayWriteSaysTheTruth();
    void kitStartAndCommand();
    void renderShots();

private:
    // With the defaults, the copy can install in place, has a public key, gets no quit callback
    // and uses a feed on loopback port 1.
    std::unique_ptr<Updater> makeUpdater(bool installable = true, bool withKey = true,
                                         std::function<void()> quit = {},
                                         const QString &feed = QStringLiteral("https://127.0.0.1:1/feed.json"));

    // Parent for every fixture app folder, cache and settings file made during the run.
    QTemporaryDir m_dir;
    // Number of the last updater made; makeUpdater's next folder is m_count + 1, which some tests
    // compute ahead of the call.
    int m_count = 0;
};

void tst_UpdateViews::initTestCase()
{
    // Fusion gives the checks and the saved shots one look on every platform; the painted
    // 128-pixel rounded square then becomes the application's window icon.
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
    // Each test starts without an update window, since showing an id that still has a window
    // reuses that window.
    WindowHost::close(UpdateView::windowId);
}

std::unique_ptr<Updater> tst_UpdateViews::makeUpdater(bool installable, bool withKey, std::function<void()> quit,
                                                      const QString &feed)
{
    // Info for a Quillmere 2.0 bundle; the feed key is written even when feed is empty, which is
    // how the no-feed test gets an updater without a feed URL.
    QJsonObject info = UpdateFixtures::info(QStringLiteral("org.quillmere.Quillmere"), QStringLiteral("2.0"));
    info.insert(QStringLiteral("OrbellUpdateFeedURL"), feed);
    // Without the key, the window falls back to the download page, as the no-key row of updateView
    // expects.
    if (withKey)
        info.insert(QStringLiteral("OrbellUpdatePublicKey"), QStringLiteral("AAAA"));
    // Pre-increment: the first updater lives in folder 1, the next in 2, each with its own cache
    // and settings file.
    const QString parent = m_dir.filePath(QString::number(++m_count));
    UpdaterEnvironment env;
    env.bundle = AppBundle::at(UpdateFixtures::makeAppDir(parent, QStringLiteral("Quillmere"), info));
    env.executableName = QStringLiteral("quillmere");
    env.cacheRoot = parent + QStringLiteral("/cache");
    env.settingsFile = parent + QStringLiteral("/settings.conf");
    // Gives the same answer for every location, so installable alone decides whether the copy may
    // install in place.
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

    // The notes as the window must show them, markup included.
    const QString notes = *withDownload.notes;
    // Idle shows the same checking screen and spinner as checking.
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
    // Not installable in place: the page button replaces Download & Install, and a hint about
    // moving the app is added.
    QTest::addRow("available, not in place")
        << UpdaterPhase::available(withDownload) << false << true
        << QStringList{"Quillmere 2.1 is available", notes, "Move Quillmere into your home folder to get updates automatically."}
        << QStringList{"Later", "Open Download Page (default)"} << false << false;
    // Without a public key the same fallback happens, but with no hint.
    QTest::addRow("available, no key") << UpdaterPhase::available(withDownload) << true << false
                                       << QStringList{"Quillmere 2.1 is available", notes}
                                       << QStringList{"Later", "Open Download Page (default)"} << false << false;
    // Without a download record there are no notes, and the window names the running version
    // instead.
    QTest::addRow("available, no download record") << UpdaterPhase::available(pageOnly) << true << true
                                                   << QStringList{"Quillmere 2.1 is available", "You have 2.0."}
                                                   << QStringList{"Later", "Open Download Page (default)"} << false << false;
    // While downloading there are no buttons at all; the bar shows the fraction times 1000, so
    // 0.45 becomes 450.
    QTest::addRow("downloading") << UpdaterPhase::downloading(withDownload, 0.45) << true << true
                                 << QStringList{"Downloading Quillmere 2.1…"} << QStringList{} << false << true;
    QTest::addRow("ready") << UpdaterPhase::ready(withDownload) << true << true
                           << QStringList{"Quillmere 2.1 is ready", notes, "It installs automatically the next time you quit Quillmere."}
                           << QStringList{"Later", "Restart Now (default)"} << false << false;
    // A failure shows a heading and the error message itself.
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
    // The phase is set after the view exists, so this checks how the view updates on a change, not
    // only its first build.
    updater->setPhaseForTesting(phase);
    QCOMPARE(labelTexts(&view), labels);
    QCOMPARE(buttonTexts(&view), buttons);
    // Exactly one spinner or progress bar when the row asks for one, none otherwise.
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
    auto *notes = view.findChild<NotesView *>(QStringLiteral("notes"));
    // Markup in the notes shows literally, so <b>faster</b> stays as text.
    QVERIFY(notes->toPlainText().contains(QStringLiteral("<b>faster</b>")));
    UpdateFeed empty = withDownload;
    empty.notes = QString();
    // With empty notes, the notes view holds no text at all.
    updater->setPhaseForTesting(UpdaterPhase::ready(empty));
    QCOMPARE(view.findChild<NotesView *>(QStringLiteral("notes"))->toPlainText(), QString());
}

void tst_UpdateViews::notesFollowALightDarkSwitch()
{
    const QPalette before = QApplication::palette();
    // Puts the application palette back however the test exits, so later tests see the scheme they
    // started with.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    QWidget window;
    // Owned by window; the reference only shortens the calls below.
    auto &notes = *new NotesView(QStringLiteral("Sharper lines."), QApplication::font(), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The notes are drawn in the palette's placeholder colour.
    QCOMPARE(notes.palette().color(QPalette::Text), before.color(QPalette::PlaceholderText));
    // The desktop switches to dark and back while the notes are on screen.
    for (const QPalette &desktop : {darkPalette(), QApplication::style()->standardPalette()}) {
        // Each switch is checked for the Active and the Inactive group alike, waiting up to
        // Patience::ms for each.
        QApplication::setPalette(desktop);
        // Widgets take a new application palette from the event loop.
        for (const auto group : {QPalette::Active, QPalette::Inactive})
            QTRY_COMPARE_WITH_TIMEOUT(notes.palette().color(group, QPalette::Text), desktop.color(group, QPalette::PlaceholderText),
                                      Patience::ms);
    }
}

void tst_UpdateViews::notesOfAnyLengthStayCheap_data()
{
    QTest::addColumn<QString>("notes");
    // Repeats piece until the text has at least size characters, so it may overshoot by up to one
    // piece.
    const auto repeated = [](const QString &piece, qsizetype size) {
        QString text;
        while (text.size() < size)
            text += piece;
        return text;
    };
    // 256 × 1024 = 262144 characters here, and 4 × 1024 × 1024 = 4194304 in the larger rows.
    QTest::addRow("256 KiB of lines") << repeated(QStringLiteral("Lines redraw faster; the tray shows drops.\n"), 256 * 1024);
    QTest::addRow("4 MiB of lines") << repeated(QStringLiteral("Lines redraw faster; the tray shows drops.\n"), 4 * 1024 * 1024);
    QTest::addRow("4 MiB in one paragraph") << repeated(QStringLiteral("word "), 4 * 1024 * 1024);
    QTest::addRow("4 MiB without a space") << repeated(QStringLiteral("x"), 4 * 1024 * 1024);
}

void tst_UpdateViews::notesOfAnyLengthStayCheap()
{
    // A hostile feed's notes: the window opens, stays answering and small, and shows every
    // character, scrolling past a capped height.
    QFETCH(QString, notes);
    auto updater = makeUpdater();
    // The window's first showing (fonts, style) is not the notes' cost.
    updater->setPhaseForTesting(UpdaterPhase::available(withDownload));
    // Shows and closes once, then returns to idle, so the timed show below starts from a closed
    // window.
    UpdateView::showWindow(*updater);
    QTRY_VERIFY_WITH_TIMEOUT(WindowHost::window(UpdateView::windowId)->isVisible(), Patience::ms);
    WindowHost::close(UpdateView::windowId);
    updater->setPhaseForTesting(UpdaterPhase::idle());
    UpdateFeed feed = withDownload;
    feed.notes = notes;
    notes.clear();
    // Baseline and peak are resident-memory readings from the fixtures; the peak is reset so only
    // growth from here on counts.
    const qint64 base = UpdateFixtures::residentBytes();
    UpdateFixtures::resetPeakResident();
    // Created before the show, so it spans the whole time the notes are being laid out.
    UpdateFixtures::Heartbeat heartbeat;
    QElapsedTimer clock;
    clock.start();
    // Posted to the event loop, so the show runs inside the loop that the QTRY wait below keeps
    // spinning.
    QTimer::singleShot(0, updater.get(), [&] {
        updater->setPhaseForTesting(UpdaterPhase::available(feed));
        UpdateView::showWindow(*updater);
    });
    QWidget *window = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((window = WindowHost::window(UpdateView::windowId)) && window->isVisible(), Patience::ms);
    auto *view = window->findChild<NotesView *>(QStringLiteral("notes"));
    QVERIFY(view);
    // Waits until the view reports itself complete before scrolling and comparing its text.
    QTRY_VERIFY_WITH_TIMEOUT(view->isComplete(), Patience::ms);
    // The user scrolls to the end.
    QTimer::singleShot(0, view, [view] { view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum()); });
    // Gives the scroll and its repaint time to run before memory is read.
    QTest::qWait(100);
    const qint64 grew = UpdateFixtures::peakResidentBytes() - base;
    qInfo("shown in %lld ms, memory +%lld KiB, %s", clock.elapsed(), grew / 1024, qPrintable(heartbeat.describe()));
    // The limits apply only where the fixtures say the readings belong to this program: growth
    // below 100 MiB and no stall of 250 ms or more.
    if (UpdateFixtures::residentSizeIsTheProgramsOwn)
        QVERIFY2(grew < 100 * 1024 * 1024, qPrintable(QString::number(grew)));
    if (UpdateFixtures::pausesAreTheProgramsOwn)
        QVERIFY2(heartbeat.longestStallMs() < 250, qPrintable(heartbeat.describe()));
    // The view is no taller than the capped text height plus its top and bottom margins, and the
    // scroll bar's range shows the rest is reached by scrolling.
    QVERIFY(view->height() <= NotesView::maximumTextHeight + view->contentsMargins().top() + view->contentsMargins().bottom());
    QVERIFY(view->verticalScrollBar()->maximum() > 0);
    // Line breaks are removed on both sides, so only the characters are compared, every one of
    // them.
    QCOMPARE(view->toPlainText().remove(u'\n'), QString(*feed.notes).remove(u'\n'));
}

void tst_UpdateViews::laterAndOkCloseOnly()
{
    auto updater = makeUpdater();
    updater->setPhaseForTesting(UpdaterPhase::ready(withDownload));
    UpdateView::showWindow(*updater);
    QWidget *window = WindowHost::window(UpdateView::windowId);
    QVERIFY(window && window->isVisible());
    // Later only hides the window, and the ready phase stays.
    button(window, QStringLiteral("Later"))->click();
    QVERIFY(!window->isVisible());
    QCOMPARE(updater->phase().kind, Kind::ready);

    updater->setPhaseForTesting(UpdaterPhase::upToDate());
    UpdateView::showWindow(*updater);
    window = WindowHost::window(UpdateView::windowId);
    // Return activates the default OK button, which likewise closes the window without changing
    // the phase.
    QTest::keyClick(window->findChild<UpdateView *>(), Qt::Key_Return);
    QVERIFY(!window->isVisible());
    QCOMPARE(updater->phase().kind, Kind::upToDate);
}

// Receives the URLs QDesktopServices would open, so nothing is launched and the test can count
// them.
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
    // An https URL with a space in the host and broken escapes must not open, although its scheme
    // is allowed.
    QTest::addRow("malformed") << "https://exa mple.org/%%" << false;
}

void tst_UpdateViews::openDownloadPageOpensOnlyWebPages()
{
    QFETCH(QString, url);
    QFETCH(bool, opens);
    UrlCatcher catcher;
    // Routes every scheme in the table to the catcher, file and javascript included, so a wrong
    // open would be counted.
    for (const char *scheme : {"https", "http", "file", "javascript"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    // Not installable, so the default button is Open Download Page.
    auto updater = makeUpdater(false);
    UpdateFeed feed = pageOnly;
    feed.url = url;
    updater->setPhaseForTesting(UpdaterPhase::available(feed));
    UpdateView::showWindow(*updater);
    QWidget *window = WindowHost::window(UpdateView::windowId);
    button(window, QStringLiteral("Open Download Page"))->click();
    QCOMPARE(catcher.opened.size(), opens ? 1 : 0);
    // The window closes whether or not the URL opened.
    QVERIFY(!window->isVisible());
    for (const char *scheme : {"https", "http", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void tst_UpdateViews::downloadAndInstallStartsTheDownload()
{
    auto updater = makeUpdater();
    UpdateView view(*updater);
    updater->setPhaseForTesting(UpdaterPhase::available(withDownload));
    // The click starts the download, and QTRY waits for the phase to turn to downloading.
    button(&view, QStringLiteral("Download & Install"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(updater->phase().kind, Kind::downloading, Patience::ms);
    // While downloading, the window shows no buttons.
    QCOMPARE(buttonTexts(&view), QStringList());
    QSignalSpy finished(updater.get(), &Updater::downloadFinished);
    QVERIFY(finished.wait(Patience::ms));
    // The download ends in the failed phase, and the window's labels include its message.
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
    // Restart Now calls the quit callback exactly once and marks the updater to relaunch after
    // installing.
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
    // The same bar object after a progress change: only its value moves, 0.7 to 700.
    QCOMPARE(view.findChild<QProgressBar *>(), bar);
    QCOMPARE(bar->value(), 700);
}

void tst_UpdateViews::settingsStatus_data()
{
    QTest::addColumn<UpdaterPhase>("phase");
    QTest::addColumn<QString>("status");
    // Idle with no earlier check shows an empty status.
    QTest::addRow("idle, never checked") << UpdaterPhase::idle() << "";
    QTest::addRow("checking") << UpdaterPhase::checking() << "Checking…";
    QTest::addRow("up to date") << UpdaterPhase::upToDate() << "You’re up to date.";
    QTest::addRow("available") << UpdaterPhase::available(withDownload) << "Version 2.1 is available.";
    // 0.456 is cut, not rounded: 45.6% shows as 45%.
    QTest::addRow("downloading cuts the percentage") << UpdaterPhase::downloading(withDownload, 0.456)
                                                     << "Downloading 2.1… 45%";
    QTest::addRow("ready") << UpdaterPhase::ready(withDownload) << "Version 2.1 installs when you quit.";
    // A failed phase shows its message as the status.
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
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTest::addRow("now") << qint64(0) << english << "now";
    QTest::addRow("one second") << qint64(1) << english << "1 second ago";
    QTest::addRow("five minutes") << qint64(300) << english << "5 minutes ago";
    QTest::addRow("one hour") << qint64(3600) << english << "1 hour ago";
    // A full day reads as yesterday, while three days read as a count.
    QTest::addRow("yesterday") << qint64(86400) << english << "yesterday";
    QTest::addRow("three days") << qint64(3 * 86400) << english << "3 days ago";
    // Negative ages, times ahead of now, read as now.
    QTest::addRow("future reads as now") << qint64(-50) << english << "now";
    // The C locale has no words of its own and reads as English.
    QTest::addRow("C locale reads English") << qint64(300) << QLocale::c() << "5 minutes ago";
    // The user's language where the system has its words.
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::addRow("German minutes") << qint64(300) << german << "vor 5 Minuten";
    QTest::addRow("German yesterday") << qint64(86400) << german << "gestern";
}

void tst_UpdateViews::relativeDates()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    // A fixed now keeps the rows independent of the clock; each row subtracts secondsAgo from it.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    QCOMPARE(RelativeDate::describe(now.addSecs(-secondsAgo), now, locale), text);
}

void tst_UpdateViews::lastCheckedAfterAFailedScheduledCheck()
{
    // A good check, then a scheduled one that fails: nothing is under way, and the status
    // tells when the last good check was.
    static QTemporaryDir certificates;
    // certificates is static, so its folder lives until the program ends.
    const TestCertificates authority = TestCertificates::make(certificates.path());
    QVERIFY(!authority.caFile.isEmpty());
    authority.trustInThisProcess();
    TestHttpsServer server(authority);
    QVERIFY(server.listen());
    // The server answers the feed path with status 200 and a feed naming the installed 2.0.
    server.route("/feed.json", {200, R"({"version":"2.0","url":"https://example.org"})", -1});
    auto updater = makeUpdater(true, true, {}, server.url(QStringLiteral("/feed.json")));
    UpdateSettingsView view(*updater);
    auto *status = view.findChild<QLabel *>(QStringLiteral("status"));
    QSignalSpy finished(updater.get(), &Updater::checkFinished);
    updater->check(false);
    QVERIFY(finished.wait(Patience::ms));
    QCOMPARE(status->text(), QStringLiteral("You’re up to date."));

    // From here the server answers the feed path with status 500; the same spy waits for the next
    // checkFinished.
    server.route("/feed.json", {500, "down", -1});
    updater->check(false);
    QVERIFY(finished.wait(Patience::ms));
    // The failed scheduled check returns the updater to idle rather than to a failed phase.
    QCOMPARE(updater->phase(), UpdaterPhase::idle());
    QVERIFY2(status->text().startsWith(QStringLiteral("Last checked ")) && status->text().endsWith(u'.'),
             qPrintable(status->text()));
    // The exact text is "Last checked " plus RelativeDate's wording for lastChecked against the
    // current time, for example "Last checked now.".
    QCOMPARE(status->text(), QStringLiteral("Last checked %1.")
                                 .arg(RelativeDate::describe(*updater->lastChecked(), QDateTime::currentDateTime())));
}

void tst_UpdateViews::settingsSwitchWritesTheSetting()
{
    auto updater = makeUpdater();
    UpdateSettingsView view(*updater);
    // The heading, the Version caption and the running version come first.
    QCOMPARE(labelTexts(&view).mid(0, 3), (QStringList{"Updates", "Version", "2.0"}));
    QVERIFY(labelTexts(&view).contains(QStringLiteral("New versions download in the background and install when you quit Quillmere.")));
    auto *toggle = view.findChild<QCheckBox *>();
    QCOMPARE(toggle->text(), QStringLiteral("Download and install updates automatically"));
    QVERIFY(toggle->isChecked());
    // m_count still names the folder that makeUpdater just used.
    const QString file = m_dir.filePath(QString::number(m_count) + QStringLiteral("/settings.conf"));
    toggle->click();
    // One click turns it off both in the updater and in the settings file, stored as the text
    // false; a second click writes true.
    QCOMPARE(updater->automaticallyDownloads(), false);
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(Updater::autoUpdateKey).toString(), QStringLiteral("false"));
    toggle->click();
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(Updater::autoUpdateKey).toString(), QStringLiteral("true"));
    // The settings tab asks for at least 420 × 260.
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
    QTRY_COMPARE_WITH_TIMEOUT(view.findChild<QLabel *>(QStringLiteral("status"))->text(), QStringLiteral("Checking…"),
                              Patience::ms);
    // A user check requests the window exactly once.
    QCOMPARE(window.count(), 1);
    QSignalSpy finished(updater.get(), &Updater::checkFinished);
    QVERIFY(finished.wait(Patience::ms));
    // This check fails, and as a user check it shows the failure as the status.
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("status"))->text(), UpdateError::checkFailed());
}

void tst_UpdateViews::windowHostKeepsOneWindowPerId()
{
    int built = 0;
    // Counts how often WindowHost asks for content, which should happen only when it builds a
    // window.
    const auto content = [&built] {
        ++built;
        return new QLabel(QStringLiteral("content"));
    };
    // Closing an id that has no window yet must not disturb the steps below.
    WindowHost::close(QStringLiteral("never-shown"));
    WindowHost::show(QStringLiteral("a"), QStringLiteral("A"), QSize(300, 0), content);
    const QPointer<QWidget> first = WindowHost::window(QStringLiteral("a"));
    // A second show for a shown id keeps the first window: no new content, and title A and width
    // 300 stay.
    WindowHost::show(QStringLiteral("a"), QStringLiteral("Other"), QSize(500, 0), content);
    QCOMPARE(WindowHost::window(QStringLiteral("a")), first);
    QCOMPARE(built, 1);
    QCOMPARE(first->windowTitle(), QStringLiteral("A"));
    QCOMPARE(first->width(), 300);
    // Fixed width: minimum and maximum are equal.
    QCOMPARE(first->minimumWidth(), first->maximumWidth());
    QVERIFY(first->windowFlags() & Qt::WindowStaysOnTopHint);
    // Qt::Tool includes the Window bit, so the test masks with Tool and compares the whole value.
    QVERIFY((first->windowFlags() & Qt::Tool) == Qt::Tool);
    QVERIFY(!(first->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    WindowHost::show(QStringLiteral("b"), QStringLiteral("B"), QSize(300, 0), content);
    QVERIFY(WindowHost::window(QStringLiteral("b")) != first);
    // Closing a hides only that window; b stays visible.
    WindowHost::close(QStringLiteral("a"));
    QVERIFY(!first->isVisible());
    QVERIFY(WindowHost::window(QStringLiteral("b"))->isVisible());
    // Showing a closed id builds a new window, so built reaches 3: a, b and the new a.
    WindowHost::show(QStringLiteral("a"), QStringLiteral("A"), QSize(300, 0), content);
    QVERIFY(WindowHost::window(QStringLiteral("a")) != first);
    QCOMPARE(built, 3);
    WindowHost::close(QStringLiteral("a"));
    WindowHost::close(QStringLiteral("b"));
    // The host keeps a closed window until it is shown again, and hands a replaced one to
    // the event loop, which this test never returns to: the test's windows go with it.
    delete WindowHost::window(QStringLiteral("a"));
    delete WindowHost::window(QStringLiteral("b"));
    // Runs the pending deleteLater requests now, which removes the replaced first window and
    // clears the QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
}

void tst_UpdateViews::aCopyWithoutAFeedSaysWhereItsUpdatesComeFrom_data()
{
    QTest::addColumn<QString>("folder");
    // An empty folder name means the updater gets no feed URL.
    QTest::addRow("no feed") << QString();
    // Others may change what stands beside the app folder there.
    QTest::addRow("a feed, in a folder that everyone may write") << "shared";
    // Nobody else may write there, but its owner may, and the folder is not this user's.
    QTest::addRow("a feed, in another user's folder") << "foreign";
}

// No feed or no safe place, no check: every control that would do nothing gives way to one
// sentence.
void tst_UpdateViews::aCopyWithoutAFeedSaysWhereItsUpdatesComeFrom()
{
    QFETCH(QString, folder);
    const bool withFeed = !folder.isEmpty();
    QString source = updateSource;
    if (withFeed) {
        // The folder the next makeUpdater call will use as parent, made here so its permissions
        // are set before the app folder inside it exists.
        const QString parent = m_dir.filePath(QString::number(m_count + 1));
        QVERIFY(QDir().mkpath(parent));
        if (folder == QLatin1String("shared")) {
            // Opens the folder to writing by everyone, per the row; the expected sentence names
            // this folder.
            QVERIFY(QFile::setPermissions(parent, QFileDevice::Permissions(0x7777)));
            source = UpdateError::sharedFolder(QStringLiteral("Quillmere"), parent);
        } else {
            if (::geteuid() != 0)
                QSKIP("a folder of another user's needs root");
            // Hands the folder to account 65534, an account other than the one running the test.
            QCOMPARE(::chown(QFile::encodeName(parent).constData(), 65534, 65534), 0);
            source = UpdateError::foreignFolder(QStringLiteral("Quillmere"), parent);
        }
    }
    // Without a folder row the feed is the empty string, so the updater has no feed URL.
    auto updater = withFeed ? makeUpdater() : makeUpdater(true, true, {}, QString());
    QCOMPARE(bool(updater->feedURL()), withFeed);
    // None of these copies updates itself: one has no feed, one sits in a shared folder, one in a
    // foreign folder.
    QVERIFY(!updater->updatesItself());

    UpdateSettingsView settings(*updater);
    QVERIFY(labelTexts(&settings).contains(source));
    // Every label carrying the sentence must be visible, not just present.
    for (QLabel *label : settings.findChildren<QLabel *>()) {
        if (label->text() == source)
            QVERIFY(label->isVisibleTo(&settings));
    }
    // The switch, Check Now and the status label are all hidden in these cases.
    QVERIFY(!settings.findChild<QCheckBox *>()->isVisibleTo(&settings));
    QVERIFY(!button(&settings, QStringLiteral("Check Now"))->isVisibleTo(&settings));
    QVERIFY(!settings.findChild<QLabel *>(QStringLiteral("status"))->isVisibleTo(&settings));
    // The heading and the version still come first.
    QCOMPARE(labelTexts(&settings).mid(0, 3), (QStringList{"Updates", "Version", "2.0"}));

    UpdateView::showWindow(*updater);
    QWidget *window = WindowHost::window(UpdateView::windowId);
    QVERIFY(window && window->isVisible());
    // The window holds only the app name with its version and the sentence, and just an OK button.
    QCOMPARE(labelTexts(window), (QStringList{"Quillmere 2.0", source}));
    QCOMPARE(buttonTexts(window), QStringList{"OK (default)"});
    button(window, QStringLiteral("OK"))->click();
    QVERIFY(!window->isVisible());
    // OK leaves the phase idle, since no check was started.
    QCOMPARE(updater->phase().kind, Kind::idle);
}

void tst_UpdateViews::aFolderItsGroupMayWriteSaysTheTruth_data()
{
    // The folder that holds the app folder is this user's, of mode 0775, and of this group.
    QTest::addColumn<int>("group");
    // -1 stands for the user's own primary group in the chown below.
    QTest::addRow("the user's own group, nobody else in it") << -1;
    QTest::addRow("the group of another account") << 65534;
}

void tst_UpdateViews::aFolderItsGroupMayWriteSaysTheTruth()
{
    QFETCH(int, group);
    if (::geteuid() != 0)
        QSKIP("which groups are private to whom is known here for root alone");
    const QString parent = m_dir.filePath(QString::number(m_count + 1));
    QVERIFY(QDir().mkpath(parent));
    QCOMPARE(::chmod(QFile::encodeName(parent).constData(), 0775), 0);
    // uid_t(-1) leaves the owner as it is, per chown; only the group changes.
    QCOMPARE(::chown(QFile::encodeName(parent).constData(), uid_t(-1), group < 0 ? ::getgid() : gid_t(group)), 0);
    auto updater = makeUpdater();
    const bool othersMayChangeIt = group >= 0;
    // The copy updates itself only when the group is the user's own.
    QCOMPARE(updater->updatesItself(), !othersMayChangeIt);

    const QString sentence = UpdateError::sharedFolder(QStringLiteral("Quillmere"), parent);
    UpdateSettingsView settings(*updater);
    // The shared-folder sentence appears exactly when others may change the folder, and Check Now
    // and the switch show exactly when they may not.
    QCOMPARE(labelTexts(&settings).contains(sentence), othersMayChangeIt);
    QCOMPARE(button(&settings, QStringLiteral("Check Now"))->isVisibleTo(&settings), !othersMayChangeIt);
    QCOMPARE(settings.findChild<QCheckBox *>()->isVisibleTo(&settings), !othersMayChangeIt);
}

void tst_UpdateViews::kitStartAndCommand()
{
    // Before start, the brand is the palette's highlight colour twice.
    const QColor accent = QApplication::palette().color(QPalette::Highlight);
    QCOMPARE(Orbell::brand(), (QList<QColor>{accent, accent}));
    const QList<QColor> three{QColor(0x2F, 0x80, 0xED), QColor(0x56, 0xCC, 0xF2), Qt::red};
    Orbell::start(three);
    QCOMPARE(Orbell::brand(), three);
    // A second start does not replace the first brand.
    Orbell::start({Qt::green});
    QCOMPARE(Orbell::brand(), three);
    // The test program is no application folder: its updater has no feed and stays idle.
    QVERIFY(!Orbell::updater().feedURL());
    // updater() returns the same object on every call.
    QCOMPARE(&Orbell::updater(), &Orbell::updater());

    QObject owner;
    QAction *action = OrbellCommands::checkForUpdatesAction(&owner);
    QCOMPARE(action->text(), QStringLiteral("Check for Updates…"));
    // The action has no keyboard shortcut.
    QVERIFY(action->shortcut().isEmpty());
    action->trigger();
    // Nothing to check: the window says where this copy's updates come from.
    QTRY_VERIFY_WITH_TIMEOUT(WindowHost::window(UpdateView::windowId) && WindowHost::window(UpdateView::windowId)->isVisible(),
                             Patience::ms);
    // The sentence names the running application rather than Quillmere.
    QVERIFY(labelTexts(WindowHost::window(UpdateView::windowId))
                .contains(QString(updateSource).replace(QStringLiteral("Quillmere"), QCoreApplication::applicationName())));
    QCOMPARE(Orbell::updater().phase().kind, Kind::idle);
    WindowHost::close(UpdateView::windowId);
}

void tst_UpdateViews::renderShots()
{
    // KIT_SHOTS_DIR comes from the build, and the folder is made if it is missing.
    const QString folder = QStringLiteral(KIT_SHOTS_DIR);
    QDir().mkpath(folder);
    // Kept so the palette can be restored after both schemes.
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
            // The failed shot uses a copy that cannot install in place; every other shot uses one
            // that can.
            auto updater = makeUpdater(name != u"failed");
            updater->setPhaseForTesting(phase);
            UpdateView::showWindow(*updater);
            QWidget *window = WindowHost::window(UpdateView::windowId);
            QVERIFY(window->grab().save(folder + QStringLiteral("/update-") + name + suffix));
            // Every window shot is 420 pixels wide.
            QCOMPARE(window->width(), 420);
            WindowHost::close(UpdateView::windowId);
        }
        // The settings tab shot shows a download at 45%.
        auto updater = makeUpdater();
        updater->setPhaseForTesting(UpdaterPhase::downloading(withDownload, 0.456));
        UpdateSettingsView settings(*updater);
        // Shown at 520 × 520; it goes away when it leaves scope at the end of each pass.
        settings.resize(520, 520);
        settings.show();
        QVERIFY(settings.grab().save(folder + QStringLiteral("/updates-tab") + suffix));
    }
    QApplication::setPalette(light);
}

QTEST_MAIN(tst_UpdateViews)
#include "tst_UpdateViews.moc"
