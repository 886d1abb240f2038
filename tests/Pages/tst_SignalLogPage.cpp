// The Signal Log page with the demo log and with an empty one: summary, tab counts, days
// and rows, the empty states, the pinned day header, and clearing exactly what the
// dialog counted.
#include "PagesFixture.h"
#include "Patience.h"

#include <LogDay.h>
#include <LogRow.h>
#include <PageHeader.h>
#include <PageScrollArea.h>
#include <PageTexts.h>
#include <SignalLine.h>
#include <SignalLogPage.h>
#include <TabStrip.h>
#include <ThemedLabel.h>

#include <QGraphicsOpacityEffect>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Joins each tab's label and count with a space, writing -1 where a tab has no count, so a missing
// count never compares equal to a count of zero; the demo's Drops tab reads "Drops 5".
QStringList tabTexts(const TabStrip *tabs)
{
    QStringList texts;
    for (const TabStrip::Tab &tab : tabs->tabs())
        texts.append(tab.label + u' ' + QString::number(tab.count.value_or(-1)));
    return texts;
}

// Logs one entry of the given kind under the fixed name "Projects", so each test names only the
// kind and the message.
void log(ShareStore &store, ActivityEvent::Kind kind, const QString &message)
{
    store.log(kind, QStringLiteral("Projects"), message);
}

} // namespace

class tst_SignalLogPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Test mode keeps the store's files out of the user's real data folders; the fixed light
    // appearance and UK English locale make rendered pages, summaries and day titles come out the
    // same on any desktop.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Theme::setAppearanceOverride(Appearance::light);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    // Each row gives how many drop and recovery entries to build, a retention in days and the
    // summary expected. Zero and negative retention both read "kept always". Drop and recovery
    // nouns turn singular at one, but the day count stays plural ("kept 1 days").
    void summaryWordsItsCounts_data()
    {
        QTest::addColumn<int>("drops");
        QTest::addColumn<int>("recoveries");
        QTest::addColumn<int>("retention");
        QTest::addColumn<QString>("summary");
        QTest::addRow("empty, always") << 0 << 0 << 0 << "0 drops · 0 recoveries · kept always";
        QTest::addRow("one of each") << 1 << 1 << 30 << "1 drop · 1 recovery · kept 30 days";
        QTest::addRow("two of each") << 2 << 2 << 30 << "2 drops · 2 recoveries · kept 30 days";
        QTest::addRow("one day stays plural") << 3 << 1 << 1 << "3 drops · 1 recovery · kept 1 days";
        QTest::addRow("negative keeps always") << 0 << 0 << -4 << "0 drops · 0 recoveries · kept always";
    }
    // Builds the drops as dropped entries and the recoveries as serverUp entries, then adds one
    // info entry that must count as neither. For "one of each", one dropped, one serverUp and one
    // info entry give "1 drop · 1 recovery".
    void summaryWordsItsCounts()
    {
        QFETCH(int, drops);
        QFETCH(int, recoveries);
        QFETCH(int, retention);
        QFETCH(QString, summary);
        QList<ActivityEvent> events;
        for (int i = 0; i < drops; ++i)
            events.append({QUuid::createUuid(), QDateTime::currentDateTimeUtc(), ActivityEvent::Kind::dropped, {}, {}});
        for (int i = 0; i < recoveries; ++i)
            events.append({QUuid::createUuid(), QDateTime::currentDateTimeUtc(), ActivityEvent::Kind::serverUp, {}, {}});
        events.append({QUuid::createUuid(), QDateTime::currentDateTimeUtc(), ActivityEvent::Kind::info, {}, {}});
        QCOMPARE(SignalLogPage::summary(events, retention), summary);
    }

    // With 7 Dec 2026 as today, that date and the day before get words, an older date gets its
    // short weekday, and a US locale puts the month before the day.
    void dayTitlesReadTodayYesterdayOrTheWeekday_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("title");
        const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QTest::addRow("today") << uk << QDate(2026, 12, 7) << "Today · 7 Dec";
        QTest::addRow("yesterday") << uk << QDate(2026, 12, 6) << "Yesterday · 6 Dec";
        QTest::addRow("weekday") << uk << QDate(2026, 12, 1) << "Tue · 1 Dec";
        QTest::addRow("month first") << us << QDate(2026, 12, 1) << "Tue · Dec 1";
    }
    void dayTitlesReadTodayYesterdayOrTheWeekday()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDate, day);
        QFETCH(QString, title);
        // The reference date is passed in explicitly, so the result never depends on the real
        // clock.
        QCOMPARE(SignalLogPage::dayTitle(day, QDate(2026, 12, 7), locale), title);
    }

    // The demo log holds 15 entries. The tab counts need not add up to All, because one entry can
    // fall under more than one tab.
    void demoLogShowsEveryFigure()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        store->loadDemo();
        SignalLogPage page(*store);
        page.resize(884, 680);
        page.show();
        QCOMPARE(page.header()->summary(), QStringLiteral("5 drops · 6 recoveries · kept 30 days"));
        QCOMPARE(tabTexts(page.tabs()), (QStringList{"All 15", "Drops 5", "Recoveries 6", "Changes 7"}));
        QVERIFY(page.clearButton()->isEnabled());
        QCOMPARE(page.clearButton()->toolTip(), QStringLiteral("Remove every entry from the signal log"));
        // Rows are counted across every day group; the total matches the All count, so each demo
        // entry has a row.
        int rows = 0;
        for (const LogDay *day : page.days())
            rows += int(day->rows().size());
        QCOMPARE(rows, 15);
        // Rows run newest first within the first day. A drop carries the kicker "Dropped", while
        // the "Server down" row has no kicker at all.
        const LogRow *newest = page.days().first()->rows().first();
        QCOMPARE(newest->title(), QStringLiteral("Finance"));
        QCOMPARE(newest->kicker(), std::optional<QString>(QStringLiteral("Dropped")));
        QVERIFY(newest->isFirst());
        const LogRow *serverDown = page.days().first()->rows().at(1);
        QCOMPARE(serverDown->title(), QStringLiteral("Server down"));
        QCOMPARE(serverDown->kicker(), std::nullopt);
        QVERIFY(page.days().first()->header()->title().startsWith(QStringLiteral("Today · ")));
        renderBoth(&page, QStringLiteral("signal-log-demo"));

        // A tab filters the list only; the counts and the summary stay.
        QTest::mouseClick(page.tabs(), Qt::LeftButton, {}, page.tabs()->tabRect(1).center().toPoint());
        QCOMPARE(page.filter(), SignalLog::Filter::drops);
        rows = 0;
        for (const LogDay *day : page.days())
            rows += int(day->rows().size());
        QCOMPARE(rows, 5);
        QCOMPARE(tabTexts(page.tabs()), (QStringList{"All 15", "Drops 5", "Recoveries 6", "Changes 7"}));
        QCOMPARE(page.header()->summary(), QStringLiteral("5 drops · 6 recoveries · kept 30 days"));
    }

    // A started store with nothing logged shows the log's own empty state: dotted line, no
    // show-everything button and a disabled clear button.
    void emptyLogAndEmptyFilters()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        SignalLogPage page(*store);
        page.resize(884, 600);
        page.show();
        QVERIFY(page.emptyState()->isVisible());
        QCOMPARE(page.emptyTitle()->text(), QStringLiteral("Nothing logged yet"));
        QCOMPARE(page.emptyBody()->text(), QStringLiteral("Connections, drops and recoveries are written here as they happen."));
        QCOMPARE(page.emptyLine()->params().continuity, LineContinuity::dotted);
        QVERIFY(!page.showEverythingButton()->isVisible());
        QVERIFY(!page.clearButton()->isEnabled());
        QCOMPARE(tabTexts(page.tabs()), (QStringList{"All 0", "Drops 0", "Recoveries 0", "Changes 0"}));
        QCOMPARE(page.header()->summary(), QStringLiteral("0 drops · 0 recoveries · kept 30 days"));

        // One mounted entry counts under both Recoveries and Changes but not Drops, which is why
        // the tab counts overlap.
        log(*store, ActivityEvent::Kind::mounted, QStringLiteral("Mounted at /media/Projects"));
        QCOMPARE(tabTexts(page.tabs()), (QStringList{"All 1", "Drops 0", "Recoveries 1", "Changes 1"}));
        // Drops now matches nothing. A filter that comes up empty gets its own wording, a solid
        // line and a show-everything button, unlike the dotted line of an empty log.
        page.setFilter(SignalLog::Filter::drops);
        QVERIFY(page.emptyState()->isVisible());
        QCOMPARE(page.emptyTitle()->text(), QStringLiteral("No drops"));
        QCOMPARE(page.emptyBody()->text(), QStringLiteral("No line has dropped. Nice and steady."));
        QCOMPARE(page.emptyLine()->params().continuity, LineContinuity::solid);
        QVERIFY(page.showEverythingButton()->isVisible());
        renderBoth(&page, QStringLiteral("signal-log-no-drops"));
        // Show everything resets both the page filter and the tab selection to All, and the list
        // comes back.
        QTest::mouseClick(page.showEverythingButton(), Qt::LeftButton);
        QCOMPARE(page.filter(), SignalLog::Filter::all);
        QCOMPARE(page.tabs()->selection(), std::optional<QString>(QStringLiteral("All")));
        QVERIFY(page.list()->isVisible());

        // The mounted entry falls under Changes and under Recoveries, so neither filter shows the
        // empty state.
        page.setFilter(SignalLog::Filter::changes);
        QVERIFY(!page.emptyState()->isVisible());
        page.setFilter(SignalLog::Filter::recoveries);
        QVERIFY(!page.emptyState()->isVisible());
    }

    // The page is never shown, yet each retention change reaches the summary at once; zero reads
    // "kept always".
    void retentionChoiceShowsAtOnce()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        SignalLogPage page(*store);
        store->settings().setLogRetentionDays(0);
        QCOMPARE(page.header()->summary(), QStringLiteral("0 drops · 0 recoveries · kept always"));
        store->settings().setLogRetentionDays(90);
        QCOMPARE(page.header()->summary(), QStringLiteral("0 drops · 0 recoveries · kept 90 days"));
    }

    void rowsStayAsEntriesArrive_data()
    {
        addMotionRows();
    }
    // Runs once with reduce motion off and once with it on.
    void rowsStayAsEntriesArrive()
    {
        QFETCH(bool, reduceMotion);
        const ReduceMotionOverride motion(reduceMotion);
        StoreFixture fixture;
        auto store = fixture.started();
        log(*store, ActivityEvent::Kind::dropped, QStringLiteral("Lost connection"));
        SignalLogPage page(*store);
        page.resize(884, 600);
        page.show();
        // A row present when the page is built is both first and last, has no rail, and starts no
        // transition and no effect.
        LogRow *older = page.days().first()->rows().first();
        QVERIFY(older->isFirst() && older->isLast());
        QVERIFY(!older->rail());
        QVERIFY(!rowTransition(older) && !older->graphicsEffect());

        // The new entry gets a row of its own above the one that stays; it fades in while
        // rising the last 8 points into its place (in place under reduce motion).
        log(*store, ActivityEvent::Kind::recovered, QStringLiteral("Back online"));
        // The new entry is inserted at index 0; the older row stays the same object, moved to
        // index 1, and loses its first place.
        QCOMPARE(page.days().first()->rows().size(), 2);
        QCOMPARE(page.days().first()->rows().at(1), older);
        QVERIFY(!older->isFirst() && older->isLast());
        LogRow *arrived = page.days().first()->rows().first();
        QVERIFY(arrived->isFirst());
        QVERIFY(!rowTransition(older));
        MotionValue *entry = rowTransition(arrived);
        QVERIFY(entry);
        // The arrival uses the fade timing under reduce motion and the snappy one otherwise; it
        // starts fully transparent.
        QCOMPARE(entry->animation()->duration(),
                 Motion::durationMs(reduceMotion ? Motion::fade() : Motion::snappy()));
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(arrived->graphicsEffect());
        QVERIFY(fade);
        QCOMPARE(fade->opacity(), 0.0);
        // Without reduce motion the row starts 8 points below its place and ends at 0; under
        // reduce motion it starts at 0. At rest the older row sits exactly one arrived-row height
        // below.
        const int startY = arrived->y();
        stepAnimation(entry, 0.2);
        QVERIFY(fade->opacity() > 0.0 && fade->opacity() < 1.0);
        stepAnimation(entry, 1.0);
        QVERIFY(!arrived->graphicsEffect());
        QCOMPARE(arrived->y(), 0);
        QCOMPARE(startY, reduceMotion ? 0 : 8);
        QCOMPARE(older->y(), arrived->height());

        // A change that leaves the log as it was (clearing no entry) starts nothing.
        store->clearEvents(QSet<QUuid>{});
        QCOMPARE(store->events().size(), 2);
        QVERIFY(!rowTransition(older) && !rowTransition(arrived));

        // Emptied, the log's empty state fades in as the list fades out.
        store->clearEvents();
        QVERIFY(page.emptyState()->isVisible());
        MotionValue *shown = rowTransition(page.emptyState());
        QVERIFY(shown);
        auto *listLeaving = page.findChild<QWidget *>(QStringLiteral("leavingPicture"));
        QVERIFY(listLeaving && rowTransition(listLeaving));
        stepAnimation(shown, 1.0);
        QVERIFY(!page.emptyState()->graphicsEffect());
    }

    // Five drops are logged and the filter is set to Recoveries, which matches none of them. The
    // clear dialog still counts all five, so clearing acts on the whole log, not on the filter.
    void clearingRemovesExactlyWhatWasCounted()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        for (int i = 0; i < 5; ++i)
            log(*store, ActivityEvent::Kind::dropped, QStringLiteral("Drop %1").arg(i));
        SignalLogPage page(*store);
        page.resize(884, 600);
        page.show();
        page.setFilter(SignalLog::Filter::recoveries);
        QTest::mouseClick(page.clearButton(), Qt::LeftButton);
        QMessageBox *box = page.clearConfirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Clear the signal log?"));
        QCOMPARE(box->informativeText(), QStringLiteral("This can’t be undone. Your lines, routes and settings aren’t affected."));
        QVERIFY(messageButton(box, QStringLiteral("Clear 5 Entries")));

        // An entry that arrives while the dialog is open is not among the five.
        log(*store, ActivityEvent::Kind::recovered, QStringLiteral("Back online"));
        QTest::mouseClick(messageButton(box, QStringLiteral("Clear 5 Entries")), Qt::LeftButton);
        QCOMPARE(messages(*store), QStringList{QStringLiteral("Back online")});
        QFile file(fixture.dataFile(QStringLiteral("activity.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).array().size(), 1);
        QCOMPARE(page.filter(), SignalLog::Filter::recoveries);

        QCoreApplication::processEvents();
        QTest::mouseClick(page.clearButton(), Qt::LeftButton);
        box = page.clearConfirmation();
        // One remaining entry gives the singular "Entry" label, and Cancel leaves the store
        // untouched.
        QVERIFY(messageButton(box, QStringLiteral("Clear 1 Entry")));
        QTest::mouseClick(messageButton(box, QStringLiteral("Cancel")), Qt::LeftButton);
        QCOMPARE(store->events().size(), 1);
    }

    // With 100 entries the first layout holds only SignalLogPage::batch rows, newest ("Note 99")
    // first. The rest arrive later, within Patience::ms, with the oldest ("Note 0") last.
    void longLogGetsItsRowsABatchAtATime()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        for (int i = 0; i < 100; ++i)
            log(*store, ActivityEvent::Kind::info, QStringLiteral("Note %1").arg(i));
        SignalLogPage page(*store);
        page.resize(884, 600);
        page.show();
        const auto rowCount = [&page] {
            qsizetype rows = 0;
            for (const LogDay *day : page.days())
                rows += day->rows().size();
            return rows;
        };
        QCOMPARE(rowCount(), SignalLogPage::batch);
        QCOMPARE(page.days().first()->rows().first()->event().message, QStringLiteral("Note 99"));
        QTRY_COMPARE_WITH_TIMEOUT(rowCount(), 100, Patience::ms);
        QCOMPARE(page.days().first()->rows().last()->event().message, QStringLiteral("Note 0"));
        // Rows draw their messages until the pointer comes over them.
        QVERIFY(!page.days().first()->rows().first()->hasMessageLabel());
    }

    // The fixture's clock is advanced by hand. Its pending count is read before the page is shown,
    // so the page's own requests can be told apart from the fixture's.
    void agesAndDayTitlesFollowTheClockWhileShown()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        log(*store, ActivityEvent::Kind::dropped, QStringLiteral("Lost connection"));
        SignalLogPage page(*store);
        page.resize(884, 600);
        const int idle = fixture.clock->pending();
        page.show();
        LogRow *row = page.days().first()->rows().first();
        const auto title = [&] { return page.days().first()->header()->title(); };
        // Works out the expected day title from the entry's local date and the fixture clock's
        // current date, so the check holds at any real time of day.
        const auto titleNow = [&] {
            return SignalLogPage::dayTitle(row->event().date.toLocalTime().date(),
                                           fixture.clock->now().toLocalTime().date(), QLocale());
        };
        QCOMPARE(row->age(), QStringLiteral("just now"));
        QVERIFY(title().startsWith(PageTexts::today));

        // Nothing new is logged; the page keeps up with the clock by itself.
        fixture.clock->advance(61);
        // The age steps from minutes to hours to days as the clock moves. After 61 s, 2 h and 24 h
        // it reads "1 day ago", and the day title has left "Today".
        QCOMPARE(row->age(), QStringLiteral("1 min. ago"));
        fixture.clock->advance(2 * 3600);
        QCOMPARE(row->age(), QStringLiteral("2 hr. ago"));
        fixture.clock->advance(24 * 3600);
        QCOMPARE(row->age(), QStringLiteral("1 day ago"));
        QVERIFY(!title().startsWith(PageTexts::today));
        QCOMPARE(title(), titleNow());

        // Hidden, it asks the clock for nothing and changes nothing; shown, it catches up.
        page.hide();
        QCOMPARE(fixture.clock->pending(), idle);
        fixture.clock->advance(3 * 86400);
        QCOMPARE(row->age(), QStringLiteral("1 day ago"));
        page.show();
        QCOMPARE(row->age(), QStringLiteral("4 days ago"));
        QCOMPARE(title(), titleNow());
        QCOMPARE(fixture.clock->pending(), idle + 1);
    }

    // At 400 points high the demo list scrolls more than 200 points. The pinned header is hidden
    // at the top and appears after 120 points, at y 0, showing the first day's title. At the
    // bottom it shows the last day's title, and it hides again at 0.
    void dayHeaderStaysPinnedWhileItsEntriesScroll()
    {
        StoreFixture fixture;
        auto store = fixture.make();
        store->loadDemo();
        SignalLogPage page(*store);
        page.resize(884, 400);
        page.show();
        QCoreApplication::processEvents();
        QScrollBar *bar = page.list()->verticalScrollBar();
        QVERIFY(bar->maximum() > 200);
        QVERIFY(!page.pinnedHeader()->isVisible());
        bar->setValue(120);
        QVERIFY(page.pinnedHeader()->isVisible());
        QCOMPARE(page.pinnedHeader()->title(), page.days().first()->header()->title());
        QCOMPARE(page.pinnedHeader()->y(), 0);
        bar->setValue(bar->maximum());
        QCOMPARE(page.pinnedHeader()->title(), page.days().last()->header()->title());
        bar->setValue(0);
        QVERIFY(!page.pinnedHeader()->isVisible());
    }
};

// QTEST_MAIN builds the application object and runs every private slot in the order declared.
QTEST_MAIN(tst_SignalLogPage)
#include "tst_SignalLogPage.moc"
