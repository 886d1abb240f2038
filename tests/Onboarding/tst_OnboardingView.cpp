// The welcome guide driven as a user drives it: paging with the footer and the keys, every
// way out marking it as seen, the hand-over to the editor, and its demo board.
#include "../Store/FakeServices.h"
#include "Patience.h"

#include "Keycap.h"
#include "LabelSwap.h"
#include "Motion.h"
#include "MotionValue.h"
#include "Onboarding.h"
#include "OnboardingView.h"
#include "PageDots.h"
#include "SignalLine.h"
#include "ThemedLabel.h"
#include "WelcomeBoard.h"

#include <QFile>
#include <QPaintEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// Holds a store built by StoreFixture and the guide opened on it. The guide is declared after the
// store, so it is destroyed first and never outlives the store it was built on.
struct GuideFixture
{
    StoreFixture fixture;
    std::unique_ptr<ShareStore> store = fixture.make();
    std::unique_ptr<OnboardingView> guide;

    // Replaces any guide opened before and waits for the window to become active, so that key
    // clicks reach it. A window that never activates only warns, and the test's own checks then
    // report what went wrong.
    OnboardingView &open(int page = 0)
    {
        guide = std::make_unique<OnboardingView>(*store, page);
        guide->show();
        guide->activateWindow();
        if (!QTest::qWaitForWindowActive(guide.get()))
            qWarning("the guide did not become active");
        return *guide;
    }
    // Reads the flag from the store's settings in memory; everyWayOutMarksTheGuideSeen also
    // rereads the settings file to prove the flag reached disk.
    bool seen() const { return store->settings().didShowWelcome(); }
};

// Gathers, in the guide's coordinates, what every widget of the guide repaints.
class PaintLog : public QObject
{
public:
    // Only the root and the widgets that exist when the log is made are watched, so a page built
    // later by paging goes unrecorded unless a new log is made.
    PaintLog(QWidget *root, QRegion &painted)
        : m_root(root)
        , m_painted(painted)
    {
        root->installEventFilter(this);
        for (QWidget *child : root->findChildren<QWidget *>())
            child->installEventFilter(this);
    }

protected:
    // Each paint region comes in the painted widget's own coordinates, so it is shifted by that
    // widget's offset within the root before being added. Returning false lets every paint go
    // ahead as normal.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *widget = static_cast<QWidget *>(watched);
            m_painted += static_cast<QPaintEvent *>(event)->region().translated(widget->mapTo(m_root, QPoint(0, 0)));
        }
        return false;
    }

private:
    QWidget *m_root;
    // The caller owns the region and must keep it alive for as long as the log is installed.
    QRegion &m_painted;
};

// Gathers the text of every ThemedLabel below root, in findChildren order. Most tests only check
// that a text is among them, but heroForEveryIndex compares the whole list in order.
QStringList labels(QWidget *root)
{
    QStringList texts;
    for (ThemedLabel *label : root->findChildren<ThemedLabel *>())
        texts.append(label->text());
    return texts;
}

} // namespace

class TestOnboardingView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shouldShow_data();
    void shouldShow();
    void footerFollowsThePage();
    void returnMovesOnAndFinishes();
    void tabGoesRoundEveryControlInReadingOrder_data();
    void tabGoesRoundEveryControlInReadingOrder();
    void everyWayOutMarksTheGuideSeen_data();
    void everyWayOutMarksTheGuideSeen();
    void demoDataLeavesTheSettingAlone();
    void lastPageHandsOverToTheEditorWhenThereAreNoLines();
    void lastPageFollowsTheLines();
    void pagesShowTheirTextsAndDetails();
    void notificationRequestIsMadeOnce();
    void noNotificationServerIsSaidPlainly();
    void notificationLabelSwapsItsSymbol_data();
    void notificationLabelSwapsItsSymbol();
    void pagesSlideByDirection();
    void dotsShowPassedCurrentAndAhead();
    void demoSamples();
    void heroForEveryIndex();
    void marchingLineRepaintsOnlyItsTrace();
};

// An empty variable means no environment variable is set for the row. The last row expects the
// guide to stay hidden when the demo variable is present, even with an empty value.
void TestOnboardingView::shouldShow_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("seen");
    QTest::addColumn<bool>("shows");

    QTest::addRow("first run") << QByteArray() << QByteArray() << false << true;
    QTest::addRow("seen") << QByteArray() << QByteArray() << true << false;
    QTest::addRow("snapshot mode") << QByteArray("QUILLMERE_SNAPSHOT_DIR") << QByteArray("/tmp/x") << false << false;
    QTest::addRow("demo mode, empty value") << QByteArray("QUILLMERE_DEMO_DIR") << QByteArray("") << false << false;
}

// The variable is set only around the single call and removed straight after, so later rows and
// tests do not inherit it. Each row starts from a fresh settings file made by its own
// StoreFixture.
void TestOnboardingView::shouldShow()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(bool, seen);
    QFETCH(bool, shows);
    StoreFixture fixture;
    StoreSettings settings(fixture.settingsFile());
    if (seen)
        settings.setDidShowWelcome(true);
    if (!variable.isEmpty())
        qputenv(variable.constData(), value);
    const bool result = Onboarding::shouldShow(settings);
    if (!variable.isEmpty())
        qunsetenv(variable.constData());
    QCOMPARE(result, shows);
}

// Back is hidden on the first page and Skip is hidden on the last. The primary button is the
// dialog's default, and that is what lets Return press it.
void TestOnboardingView::footerFollowsThePage()
{
    GuideFixture f;
    OnboardingView &guide = f.open();
    QVERIFY(guide.skipButton()->isVisible());
    QVERIFY(!guide.backButton()->isVisible());
    QCOMPARE(guide.primaryButton()->text(), QStringLiteral("Continue"));
    QVERIFY(guide.primaryButton()->isDefault());

    QTest::mouseClick(guide.primaryButton(), Qt::LeftButton);
    QCOMPARE(guide.page(), 1);
    QVERIFY(guide.isForward());
    QVERIFY(guide.backButton()->isVisible());
    QVERIFY(guide.skipButton()->isVisible());

    QTest::mouseClick(guide.backButton(), Qt::LeftButton);
    QCOMPARE(guide.page(), 0);
    QVERIFY(!guide.isForward());

    // Jumps straight to the last page without pressing through the pages before it.
    guide.go(3);
    QVERIFY(!guide.skipButton()->isVisible());
    QVERIFY(guide.backButton()->isVisible());
    QCOMPARE(guide.primaryButton()->text(), QStringLiteral("Add Your First Line"));
    // The dots count from one, so page index 3 reads as step 4.
    QCOMPARE(guide.dots()->accessibleName(), QStringLiteral("Step 4 of 4"));

    f.store->upsert(makeShare(QStringLiteral("team")), std::nullopt);
    // A fresh fixture with one saved line is opened directly on the last page, and its button
    // offers Done instead of adding a first line.
    GuideFixture withLines;
    withLines.store->upsert(makeShare(QStringLiteral("team")), std::nullopt);
    QCOMPARE(withLines.open(3).primaryButton()->text(), QStringLiteral("Done"));
}

// Return presses the default primary button on each page. The seen flag stays false while the
// guide moves forward and is only set once Return is pressed on the last page, which also closes
// the guide.
void TestOnboardingView::returnMovesOnAndFinishes()
{
    GuideFixture f;
    OnboardingView &guide = f.open();
    for (int page = 1; page <= 3; ++page) {
        QTest::keyClick(&guide, Qt::Key_Return);
        QCOMPARE(guide.page(), page);
        QVERIFY(!f.seen());
    }
    QTest::keyClick(&guide, Qt::Key_Return);
    QVERIFY(!guide.isVisible());
    QVERIFY(f.seen());
}

// Every control of a page is a Tab stop, in the order a user reads them: the page's own
// controls, then Skip, Back and the primary button. A page made by paging comes after the
// footer in the window's chain, so pages opened at start and pages paged to both count.
void TestOnboardingView::tabGoesRoundEveryControlInReadingOrder_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("paged");
    QTest::addColumn<QStringList>("expected");
    const QStringList first{QStringLiteral("Skip"), QStringLiteral("Continue")};
    const QStringList middle{QStringLiteral("Skip"), QStringLiteral("Back"), QStringLiteral("Continue")};
    const QStringList last{QStringLiteral("Check Notifications"), QStringLiteral("Back"),
                           QStringLiteral("Add Your First Line")};
    for (const bool paged : {false, true}) {
        const char *how = paged ? "paged to" : "opened at";
        QTest::addRow("first page, %s", how) << 0 << paged << first;
        QTest::addRow("second page, %s", how) << 1 << paged << middle;
        QTest::addRow("third page, %s", how) << 2 << paged << middle;
        QTest::addRow("last page, %s", how) << 3 << paged << last;
    }
}

// For each row, Tab pressed twice round the page must reach the expected stops, and Backtab twice
// round must reach them in reverse.
void TestOnboardingView::tabGoesRoundEveryControlInReadingOrder()
{
    QFETCH(int, page);
    QFETCH(bool, paged);
    QFETCH(QStringList, expected);
    GuideFixture f;
    // A paged row opens on a different page first (page 3 when the target is 0, otherwise page 0),
    // so the target page is built by paging rather than at start.
    OnboardingView &guide = f.open(paged ? (page == 0 ? 3 : 0) : page);
    if (paged) {
        guide.go(page);
        // The page it left is gone once the change has run.
        QTRY_VERIFY_WITH_TIMEOUT(!guide.currentPage()->graphicsEffect(), Patience::ms);
    }
    // Names a stop by its button text, or by its class when it is not a button, or "nothing" when
    // no widget has focus, so a failed comparison shows where the focus went.
    const auto name = [](QWidget *widget) {
        const auto *button = qobject_cast<QAbstractButton *>(widget);
        return button ? button->text() : QString::fromLatin1(widget ? widget->metaObject()->className() : "nothing");
    };
    // Presses the key 2 × n times on whatever widget holds focus, where n is the number of
    // expected stops, and records each stop it lands on.
    const auto lap = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QStringList stops;
        for (int i = 0; i < 2 * int(expected.size()); ++i) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            stops.append(name(QApplication::focusWidget()));
        }
        return stops;
    };
    // Each lap starts on the primary button, which is why that button appears at the end of each
    // round.
    guide.primaryButton()->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), guide.primaryButton());
    // Twice round from the primary button, which ends each round.
    QCOMPARE(lap(Qt::Key_Tab, Qt::NoModifier), expected + expected);
    // For the last page, [Check, Back, Add] becomes [Add, Check, Back] after the move and [Back,
    // Check, Add] after the reverse. That is the order Shift+Tab visits starting from Add.
    QStringList backwards = expected;
    backwards.move(backwards.size() - 1, 0);
    std::reverse(backwards.begin(), backwards.end());
    QCOMPARE(lap(Qt::Key_Backtab, Qt::ShiftModifier), backwards + backwards);
}

// Escape is tried on every page, and each of the other ways out is tried on one page.
void TestOnboardingView::everyWayOutMarksTheGuideSeen_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("page");
    for (int page = 0; page < 4; ++page)
        QTest::addRow("escape on page %d", page) << "escape" << page;
    QTest::addRow("Ctrl+W") << "ctrl+w" << 2;
    QTest::addRow("skip") << "skip" << 1;
    QTest::addRow("window closed") << "close" << 2;
    QTest::addRow("done") << "primary" << 3;
}

void TestOnboardingView::everyWayOutMarksTheGuideSeen()
{
    QFETCH(QString, way);
    QFETCH(int, page);
    GuideFixture f;
    OnboardingView &guide = f.open(page);
    if (way == QLatin1String("escape"))
        QTest::keyClick(&guide, Qt::Key_Escape);
    else if (way == QLatin1String("ctrl+w"))
        QTest::keyClick(&guide, Qt::Key_W, Qt::ControlModifier);
    else if (way == QLatin1String("skip"))
        QTest::mouseClick(guide.skipButton(), Qt::LeftButton);
    else if (way == QLatin1String("close"))
        guide.close();
    else
        QTest::mouseClick(guide.primaryButton(), Qt::LeftButton);
    QVERIFY(!guide.isVisible());
    QVERIFY(f.seen());
    // A second StoreSettings reads the file again, so the flag must have been written to disk and
    // not only held in memory.
    StoreSettings reread(f.fixture.settingsFile());
    QVERIFY(reread.didShowWelcome());
}

// With demo data loaded, leaving the guide must not create a settings file at all.
void TestOnboardingView::demoDataLeavesTheSettingAlone()
{
    GuideFixture f;
    f.store->loadDemo();
    QTest::keyClick(&f.open(3), Qt::Key_Escape);
    QVERIFY(!f.guide->isVisible());
    QVERIFY(!QFile::exists(f.fixture.settingsFile()));
}

// On the fake clock, the editor request has not appeared 0.34 seconds after Done and has appeared
// by 0.36 seconds. It carries no spec, so the editor opens empty to add a line. With a line
// already saved, no editor appears even after a full second, but the guide is still marked seen.
void TestOnboardingView::lastPageHandsOverToTheEditorWhenThereAreNoLines()
{
    GuideFixture f;
    OnboardingView &guide = f.open(3);
    QTest::mouseClick(guide.primaryButton(), Qt::LeftButton);
    QVERIFY(!guide.isVisible());
    f.fixture.clock->advance(0.34);
    QVERIFY(!f.store->editor());
    f.fixture.clock->advance(0.02);
    QVERIFY(f.store->editor());
    QVERIFY(!f.store->editor()->spec);

    GuideFixture withLines;
    withLines.store->upsert(makeShare(QStringLiteral("team")), std::nullopt);
    QTest::mouseClick(withLines.open(3).primaryButton(), Qt::LeftButton);
    withLines.fixture.clock->advance(1);
    QVERIFY(!withLines.store->editor());
    QVERIFY(withLines.seen());
}

// A line saved or deleted elsewhere while the last page is open (the tray's Save, the
// manager window) changes what its button says and does.
void TestOnboardingView::lastPageFollowsTheLines()
{
    // Saving a line while the last page is open turns its button into Done, and deleting that line
    // turns it back.
    GuideFixture f;
    OnboardingView &guide = f.open(3);
    QCOMPARE(guide.primaryButton()->text(), QStringLiteral("Add Your First Line"));
    const ShareSpec line = makeShare(QStringLiteral("team"));
    f.store->upsert(line, std::nullopt);
    QCOMPARE(guide.primaryButton()->text(), QStringLiteral("Done"));
    f.store->deleteShare(line);
    QCOMPARE(guide.primaryButton()->text(), QStringLiteral("Add Your First Line"));

    // With the line saved again, pressing Done only closes the guide: a second later no editor has
    // been requested.
    f.store->upsert(line, std::nullopt);
    QTest::mouseClick(guide.primaryButton(), Qt::LeftButton);
    QVERIFY(!guide.isVisible());
    f.fixture.clock->advance(1);
    QVERIFY(!f.store->editor());
}

// Each page is checked for its own texts. Page 3 also checks its keycaps and the sample host shown
// beside them.
void TestOnboardingView::pagesShowTheirTextsAndDetails()
{
    GuideFixture f;
    OnboardingView &guide = f.open();
    QStringList texts = labels(guide.currentPage());
    QVERIFY(texts.contains(QStringLiteral("Every share is a line")));
    QVERIFY(texts.contains(QStringLiteral("The same lines in the tray, one click to connect or eject")));
    QVERIFY(texts.contains(QStringLiteral("SMB, AFP, NFS and WebDAV, side by side on one board")));
    QVERIFY(texts.contains(QStringLiteral("Projects")));

    guide.go(1);
    texts = labels(guide.currentPage());
    QVERIFY(texts.contains(QStringLiteral("Passwords stay in your keyring")));
    QVERIFY(texts.contains(QStringLiteral("Dropped lines come back")));

    guide.go(2);
    QStringList keys;
    for (Keycap *cap : guide.currentPage()->findChildren<Keycap *>()) {
        keys.append(cap->keys());
        // Each cap is at least 26 pixels wide, so short keys still get a full cap.
        QVERIFY(cap->width() >= 26);
    }
    // In the desktop's form, as the menus show them.
    QCOMPARE(keys, (QStringList{"Ctrl+N", "Ctrl+Shift+K", "Ctrl+R", "Ctrl+1 – Ctrl+4"}));
    // The caps line up on their right edges.
    const auto caps = guide.currentPage()->findChildren<Keycap *>();
    // Each cap's right edge is compared with the first cap's right edge.
    for (Keycap *cap : caps)
        QCOMPARE(cap->geometry().right(), caps.first()->geometry().right());
    QVERIFY(labels(guide.currentPage()).contains(QStringLiteral("fs1.corp.lan")));

    guide.go(3);
    texts = labels(guide.currentPage());
    QVERIFY(texts.contains(QStringLiteral("Change this any time in your desktop’s notification settings.")));
    // Nothing asks for permission here: the guide says what it does instead.
    QVERIFY(texts.contains(QStringLiteral("Quillmere can send a notification when a line drops and when it comes back. "
                                          "No permission is needed: Quillmere checks that your desktop’s notification "
                                          "service answers.")));
}

// Only the first click on the button asks the notifier. The button then reads Notifications Ready
// and is disabled, so a second click adds no request.
void TestOnboardingView::notificationRequestIsMadeOnce()
{
    GuideFixture f;
    OnboardingView &guide = f.open(3);
    // Returns the first push button on the current page, or null if the page has none.
    auto findAsk = [&guide] {
        for (QPushButton *button : guide.currentPage()->findChildren<QPushButton *>())
            return button;
        return static_cast<QPushButton *>(nullptr);
    };
    QPushButton *ask = findAsk();
    QCOMPARE(ask->text(), QStringLiteral("Check Notifications"));
    QTest::mouseClick(ask, Qt::LeftButton);
    QCOMPARE(f.fixture.notifier->authorizationRequests, 1);
    QCOMPARE(ask->text(), QStringLiteral("Notifications Ready"));
    QVERIFY(!ask->isEnabled());
    QTest::mouseClick(ask, Qt::LeftButton);
    QCOMPARE(f.fixture.notifier->authorizationRequests, 1);

    // After paging away and back, the button is looked up again on the current page. Its text and
    // disabled state must be unchanged, and the guide itself must remember that it asked.
    guide.go(2);
    guide.go(3);
    QCOMPARE(findAsk()->text(), QStringLiteral("Notifications Ready"));
    QVERIFY(!findAsk()->isEnabled());
    QVERIFY(guide.askedNotifications());
}

// With serverAnswers set to false, the single request still happens, but the button and a note
// report that no service answered, in place of the ready state.
void TestOnboardingView::noNotificationServerIsSaidPlainly()
{
    GuideFixture f;
    f.fixture.notifier->serverAnswers = false;
    OnboardingView &guide = f.open(3);
    const auto findAsk = [&guide] { return guide.currentPage()->findChild<QPushButton *>(); };
    QTest::mouseClick(findAsk(), Qt::LeftButton);
    QCOMPARE(f.fixture.notifier->authorizationRequests, 1);
    QCOMPARE(findAsk()->text(), QStringLiteral("No Notification Service"));
    QVERIFY(!findAsk()->isEnabled());
    const QString note =
        QStringLiteral("Nothing on this desktop answered for notifications, so Quillmere’s can’t be shown yet.");
    QVERIFY(labels(guide.currentPage()).contains(note));
    QVERIFY(!labels(guide.currentPage()).contains(QStringLiteral("Notifications Ready")));

    // The answer stays with the guide as it pages.
    guide.go(2);
    guide.go(3);
    QCOMPARE(findAsk()->text(), QStringLiteral("No Notification Service"));
    QVERIFY(labels(guide.currentPage()).contains(note));
}

void TestOnboardingView::notificationLabelSwapsItsSymbol_data()
{
    QTest::addColumn<bool>("reduce");
    QTest::addRow("motion") << false;
    QTest::addRow("reduced motion") << true;
}

// The motion variable is set for this row only. The scope guard sets it back to 1 when the test
// ends, whether it passes or fails.
void TestOnboardingView::notificationLabelSwapsItsSymbol()
{
    QFETCH(bool, reduce);
    qputenv("QUILLMERE_REDUCE_MOTION", reduce ? "1" : "0");
    const auto restore = qScopeGuard([] { qputenv("QUILLMERE_REDUCE_MOTION", "1"); });
    GuideFixture f;
    OnboardingView &guide = f.open(3);
    const auto findAsk = [&guide] { return guide.currentPage()->findChild<QPushButton *>(); };
    QPushButton *ask = findAsk();
    // No swap is running before the click, and the bell image is grabbed as the starting picture.
    QVERIFY(!LabelSwap::find(ask)->isRunning());
    const QImage bell = ask->grab().toImage();

    QTest::mouseClick(ask, Qt::LeftButton);
    QCOMPARE(ask->text(), QStringLiteral("Notifications Ready"));
    QVERIFY(!ask->isEnabled());
    const LabelSwap *swap = LabelSwap::find(ask);
    QVERIFY(swap->isRunning());
    QCOMPARE(swap->previousText(), QStringLiteral("Check Notifications"));
    // The symbol scales only under full motion. The animation lasts as long as a fade under
    // reduced motion and as long as a spring otherwise.
    QCOMPARE(swap->scales(), !reduce);
    QVariantAnimation *animation = swap->motion()->animation();
    QCOMPARE(animation->duration(), Motion::durationMs(reduce ? Motion::fade() : Motion::spring()));
    // Moving the animation to a quarter of its length and grabbing the button must give a picture
    // different from both the start and the end, which proves an in-between frame is drawn.
    animation->setCurrentTime(animation->duration() / 4);
    const QImage midway = ask->grab().toImage();
    // Moving the animation to its end finishes the swap with progress 1.
    animation->setCurrentTime(animation->duration());
    QVERIFY(!swap->isRunning());
    QCOMPARE(swap->progress(), 1.0);
    const QImage checkmark = ask->grab().toImage();
    QVERIFY(midway != bell && midway != checkmark);

    // Paging away and back shows the label as it is, without swapping it again.
    guide.go(2);
    guide.go(3);
    QCOMPARE(findAsk()->text(), QStringLiteral("Notifications Ready"));
    QVERIFY(!LabelSwap::find(findAsk())->isRunning());
}

// A forward page starts one guide width to the right and a backward page one width to the left;
// each then slides to x = 0. Under reduced motion, the new page is placed at 0 straight away.
void TestOnboardingView::pagesSlideByDirection()
{
    qputenv("QUILLMERE_REDUCE_MOTION", "0");
    GuideFixture f;
    OnboardingView &guide = f.open(1);
    guide.go(2);
    QCOMPARE(guide.currentPage()->x(), guide.width());
    QTRY_COMPARE_WITH_TIMEOUT(guide.currentPage()->x(), 0, Patience::ms);
    guide.go(1);
    QCOMPARE(guide.currentPage()->x(), -guide.width());
    QTRY_COMPARE_WITH_TIMEOUT(guide.currentPage()->x(), 0, Patience::ms);

    qputenv("QUILLMERE_REDUCE_MOTION", "1");
    guide.go(2);
    QCOMPARE(guide.currentPage()->x(), 0);
}

// For page 2 of 4, the bars start at x = 0, 14, 28 and 54. Each finished or coming dot is 10 wide
// and the current bar is 22 wide, all with a gap of 4 between them, so 28 + 22 + 4 = 54. Pages
// before the current one are inked as passed, and pages after it as ahead.
void TestOnboardingView::dotsShowPassedCurrentAndAhead()
{
    using Ink = PageDots::Ink;
    const QList<PageDots::Bar> bars = PageDots::bars(2, 4);
    QCOMPARE(bars, (QList<PageDots::Bar>{{0, 10, Ink::passed}, {14, 10, Ink::passed}, {28, 22, Ink::live},
                                         {54, 10, Ink::ahead}}));
    PageDots dots(2, 4);
    QCOMPARE(dots.accessibleName(), QStringLiteral("Step 3 of 4"));
}

// Forty samples span 585 seconds from first to last. The last one lies about 15 seconds before the
// call, with one second allowed for the clock ticking during the test.
void TestOnboardingView::demoSamples()
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QList<LatencySample> projects = OnboardingView::demoSamples(2.4, 1.1, std::nullopt, 40);
    QCOMPARE(projects.size(), 40);
    QCOMPARE(*projects.first().ms, 2.95);
    QVERIFY(std::all_of(projects.begin(), projects.end(), [](const LatencySample &s) { return s.ms.has_value(); }));
    QCOMPARE(projects.first().date.secsTo(projects.last().date), 585);
    QVERIFY(qAbs(projects.last().date.secsTo(before) - 15) <= 1);

    // A third argument of 30 leaves samples 0 to 29 with values and every sample from 30 on empty.
    const QList<LatencySample> finance = OnboardingView::demoSamples(38, 9, 30, 40);
    QCOMPARE(*finance.first().ms, 42.5);
    for (int i = 0; i < 40; ++i)
        QCOMPARE(finance.at(i).ms.has_value(), i < 30);

    // A count of 0 gives no samples, and a third argument of 0 leaves every sample empty.
    QVERIFY(OnboardingView::demoSamples(1, 1, std::nullopt, 0).isEmpty());
    const QList<LatencySample> allGaps = OnboardingView::demoSamples(1, 1, 0, 5);
    QVERIFY(std::none_of(allGaps.begin(), allGaps.end(), [](const LatencySample &s) { return s.ms.has_value(); }));
    // A negative first argument still gives a first value of 0.4, not a negative one.
    const QList<LatencySample> floored = OnboardingView::demoSamples(-5, 1, std::nullopt, 3);
    QCOMPARE(*floored.first().ms, 0.4);
    // A third argument equal to the count leaves even the last sample with a value.
    QCOMPARE(OnboardingView::demoSamples(2.4, 1.1, 40, 40).last().ms.has_value(), true);
}

// Indexes 3, 4 and -1 all give the hero showing Finance back, while index 0 gives the board with
// its three lines in order.
void TestOnboardingView::heroForEveryIndex()
{
    for (int page : {3, 4, -1}) {
        std::unique_ptr<QWidget> hero(WelcomeBoard::hero(page));
        QVERIFY(labels(hero.get()).contains(QStringLiteral("Finance is back")));
    }
    std::unique_ptr<QWidget> board(WelcomeBoard::hero(0));
    QCOMPARE(labels(board.get()), (QStringList{"Projects", "Archive", "Finance"}));
}

// The guide's one moving part is the dashed line of the first page: a frame of its dashes
// repaints the trace between its nodes and nothing else of the guide.
void TestOnboardingView::marchingLineRepaintsOnlyItsTrace()
{
    // The motion variable is forced to full motion so the dashes march, and the guard sets it back
    // to 1 afterwards.
    qputenv("QUILLMERE_REDUCE_MOTION", "0");
    const auto restore = qScopeGuard([] { qputenv("QUILLMERE_REDUCE_MOTION", "1"); });
    GuideFixture fixture;
    OnboardingView &guide = fixture.open(0);
    // The window must be exposed before any paint events arrive.
    QVERIFY(QTest::qWaitForWindowExposed(&guide));
    SignalLine *dashed = nullptr;
    // Of all the signal lines, only the dashed one may be marching.
    for (SignalLine *line : guide.findChildren<SignalLine *>()) {
        if (line->params().continuity == LineContinuity::dashed)
            dashed = line;
        else
            QVERIFY(!line->isMarching());
    }
    QVERIFY(dashed && dashed->isMarching());
    double seconds = 1000.0;
    // Freezing the line's clock lets the test decide how far the dashes move on each frame.
    dashed->setClock([&seconds] { return seconds; });

    QRegion painted;
    PaintLog log(&guide, painted);
    // Pending paints from showing the window are flushed and then discarded, so only the frames
    // below are counted.
    QCoreApplication::processEvents();
    painted = QRegion();
    // The dashes' clock, shared by every marching line.
    QList<QTimer *> tickers;
    // The active timers that are direct children of the application are taken to be the shared
    // dash clock; at least one must exist.
    for (QTimer *timer : qApp->findChildren<QTimer *>(Qt::FindDirectChildrenOnly)) {
        if (timer->isActive())
            tickers.append(timer);
    }
    QVERIFY(!tickers.isEmpty());
    for (int frame = 0; frame < 3; ++frame) {
        // Each frame moves the frozen clock on by 1/16 of a second and fires every ticker's
        // timeout directly. The painted region accumulates over all three frames.
        seconds += 1.0 / 16;
        for (QTimer *ticker : std::as_const(tickers))
            QVERIFY(QMetaObject::invokeMethod(ticker, "timeout", Qt::DirectConnection));
        QTRY_VERIFY_WITH_TIMEOUT(!painted.isEmpty(), Patience::ms);
    }
    // The dashed line's rectangle is computed in the guide's coordinates, matching the coordinates
    // PaintLog records.
    const QRect line(dashed->mapTo(&guide, QPoint(0, 0)), dashed->size());
    // All painting must fall inside that rectangle, and on failure the painted bounds are printed.
    QVERIFY2(line.contains(painted.boundingRect()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                  .arg(painted.boundingRect().x())
                                                                  .arg(painted.boundingRect().y())
                                                                  .arg(painted.boundingRect().width())
                                                                  .arg(painted.boundingRect().height())));
    // Two points on the baseline, each 1 + nodeRadius in from an end of the line, must stay
    // outside the painted region, so the frames repaint the trace between the nodes and not the
    // nodes themselves.
    const double r = dashed->params().nodeRadius;
    const int middle = line.top() + int(SignalLine::layout(dashed->params(), QSizeF(dashed->size())).baseline);
    QVERIFY(!painted.contains(QPoint(line.left() + int(1 + r), middle)));
    QVERIFY(!painted.contains(QPoint(line.right() - int(1 + r), middle)));
}

QTEST_MAIN(TestOnboardingView)
#include "tst_OnboardingView.moc"
