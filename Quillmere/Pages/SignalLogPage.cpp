/*
 * Shows the store's activity events under a filter tab, grouped by day, in a stacked layout that
 * switches between an empty state and a scrolling list. refresh runs on every store change: it
 * recounts the tabs, filters the events, regroups them into m_grouped and hands off to showRows.
 * showRows builds day sections for the first m_shown entries and queues showMore for the next
 * batch, so a long log fills in one batch per turn of the event loop. updatePinned floats a copy
 * of the current day's header over the viewport, and followClock asks the store's clock to call
 * showRows again when a shown age or day title would change.
 */
#include "SignalLogPage.h"

#include "Confirmation.h"
#include "FadeIn.h"
#include "Hairline.h"
#include "KeyedList.h"
#include "LogDay.h"
#include "LogRow.h"
#include "Motion.h"
#include "PageHeader.h"
#include "PageScrollArea.h"
#include "PageTexts.h"
#include "QuietButtonStyle.h"
#include "ShareStore.h"
#include "SignalLine.h"
#include "TabStrip.h"
#include "Theme.h"
#include "ThemedLabel.h"
#include "ThemedPalette.h"

#include <QEvent>
#include <QHideEvent>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Builds a quiet-style push button that is not auto-default.
QPushButton *quietButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    QuietButtonStyle::apply(button, false);
    return button;
}

// Keys one list section per calendar day: the ISO text of the date part of day.start. Two Day
// values on the same date therefore share one section.
QString dayKey(const SignalLog::Day &day)
{
    return day.start.date().toString(Qt::ISODate);
}

} // namespace

// The stack holds the empty state and the list. The closing refresh fills every part once, so it
// has to come after both build calls have set the member pointers it touches.
SignalLogPage::SignalLogPage(ShareStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(&store)
    , m_header(new PageHeader(PageTexts::logTitle, QString(), this))
    , m_clear(quietButton(PageTexts::clear, this))
    , m_tabs(new TabStrip(this))
{
    m_clear->setToolTip(PageTexts::clearHelp);
    m_header->trailingLayout()->addWidget(m_clear);
    connect(m_clear, &QPushButton::clicked, this, &SignalLogPage::confirmClear);

    // Tab ids are the filters' raw values; an id that does not parse back to a filter is ignored.
    connect(m_tabs, &TabStrip::selectionChanged, this, [this](const QString &id) {
        if (const auto filter = SignalLog::filterFromRawValue(id))
            setFilter(*filter);
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    auto *tabRow = new QHBoxLayout;
    // The labels line up with the header's title; the ring's room sits in the inset.
    tabRow->setContentsMargins(int(Theme::pageInset) - TabStrip::focusRoom, 0, int(Theme::pageInset), 0);
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);
    column->addLayout(tabRow);
    column->addWidget(new Hairline(this));
    m_body = new QStackedLayout;
    m_body->addWidget(buildEmptyState());
    m_body->addWidget(buildList());
    column->addLayout(m_body, 1);

    // Any change to the events rebuilds the page, while a change to the retention setting only
    // rewrites the summary text.
    connect(m_store, &ShareStore::eventsChanged, this, &SignalLogPage::refresh);
    connect(&m_store->settings(), &StoreSettings::changed, this, [this](const QString &key) {
        if (key == StoreSettings::logRetentionDaysKey)
            refreshSummary();
    });
    refresh();
}

// Example: 1 drop, 0 recoveries and a retention of 0 give "1 drop · 0 recoveries · kept always".
// Only an exact count of 1 takes the singular, and any retention of zero or less reads "always".
QString SignalLogPage::summary(const QList<ActivityEvent> &events, int retentionDays)
{
    const SignalLog::Counts counts = SignalLog::counts(events);
    QString text = QString::number(counts.drops) + (counts.drops == 1 ? QStringLiteral(" drop") : QStringLiteral(" drops"));
    text += QStringLiteral(" · ") + QString::number(counts.recoveries)
        + (counts.recoveries == 1 ? QStringLiteral(" recovery") : QStringLiteral(" recoveries"));
    text += QStringLiteral(" · kept ");
    text += retentionDays <= 0 ? QStringLiteral("always") : QString::number(retentionDays) + QStringLiteral(" days");
    return text;
}

// Takes the order from the positions of the first 'M' and the first 'd' in the locale's short date
// pattern. "M/d/yy" puts M at 0 before d at 2, giving "MMM d"; "dd.MM.yy" puts M at 3 after d at
// 0, giving "d MMM". A pattern with no 'M', or with an 'M' but no 'd', falls back to day first.
QString SignalLogPage::dayTitle(const QDate &day, const QDate &today, const QLocale &locale)
{
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    const bool monthFirst = pattern.indexOf(u'M') >= 0 && pattern.indexOf(u'M') < pattern.indexOf(u'd');
    const QString date = locale.toString(day, monthFirst ? QStringLiteral("MMM d") : QStringLiteral("d MMM"));
    QString lead;
    // Today and yesterday are compared as whole dates; any other day leads with its short weekday
    // name.
    if (day == today)
        lead = PageTexts::today;
    else if (day == today.addDays(-1))
        lead = PageTexts::yesterday;
    else
        lead = locale.dayName(day.dayOfWeek(), QLocale::ShortFormat);
    return lead + QStringLiteral(" · ") + date;
}

// The line, title and body are left blank here, because refresh sets them from the current filter.
QWidget *SignalLogPage::buildEmptyState()
{
    m_empty = new QWidget(this);
    auto *column = new QVBoxLayout(m_empty);
    column->setContentsMargins(0, 0, 0, 40);
    column->setSpacing(10);
    column->addStretch(1);
    m_emptyLine = new SignalLine({}, LineContinuity::dotted, 40, std::nullopt, 1.6, 3.5, m_empty);
    m_emptyLine->setFixedSize(260, 20);
    column->addWidget(m_emptyLine, 0, Qt::AlignHCenter);
    m_emptyTitle = new ThemedLabel(QString(), Theme::Typo::title(), Theme::ink, m_empty);
    column->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptyBody = new ThemedLabel(QString(), Theme::Typo::body(), Theme::ink2, m_empty);
    column->addWidget(m_emptyBody, 0, Qt::AlignHCenter);
    m_showEverything = quietButton(PageTexts::showEverything, m_empty);
    column->addSpacing(4);
    column->addWidget(m_showEverything, 0, Qt::AlignHCenter);
    connect(m_showEverything, &QPushButton::clicked, this,
            [this] { withMotion(Motion::spring(), [this] { setFilter(SignalLog::Filter::all); }); });
    column->addStretch(1);
    return m_empty;
}

// The content's resize and layout requests are routed through eventFilter so the pinned header is
// placed again when sections grow. The pinned header is a child of the viewport rather than of the
// content, so it does not scroll with the rows.
QWidget *SignalLogPage::buildList()
{
    m_list = new PageScrollArea(this);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    const int inset = int(Theme::pageInset);
    column->setContentsMargins(inset, 0, inset, int(Theme::Space::xl));
    column->setSpacing(0);
    // KeyedList calls this factory to make a new LogDay for each key it has not seen before.
    m_days = new KeyedList([](const QString &) { return new LogDay; }, content);
    column->addWidget(m_days);
    column->addStretch(1);
    m_list->setContent(content);
    content->installEventFilter(this);

    m_pinned = new LogDayHeader(m_list->viewport());
    m_pinned->setIndent(inset);
    m_pinned->hide();
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &SignalLogPage::updatePinned);
    return m_list;
}

// The tab strip is set even when the filter is unchanged, so it always shows the filter in force.
// A real change resets m_shown to 0, so refresh starts again from a single batch.
void SignalLogPage::setFilter(SignalLog::Filter filter)
{
    m_tabs->setSelection(SignalLog::rawValue(filter));
    if (filter == m_filter)
        return;
    m_filter = filter;
    m_shown = 0;
    refresh();
}

QList<LogDay *> SignalLogPage::days() const
{
    QList<LogDay *> list;
    for (const QString &key : m_days->keys())
        list.append(static_cast<LogDay *>(m_days->row(key)));
    return list;
}

void SignalLogPage::refreshSummary()
{
    m_header->setSummary(summary(m_store->events(), m_store->settings().logRetentionDays()));
}

// The tab counts run over all events, not the filtered ones, so each tab shows its own total.
void SignalLogPage::refresh()
{
    const QList<ActivityEvent> &events = m_store->events();
    refreshSummary();
    m_clear->setEnabled(!events.isEmpty());

    QList<TabStrip::Tab> tabs;
    for (const SignalLog::Filter filter : SignalLog::allFilters()) {
        const int count = int(std::count_if(events.cbegin(), events.cend(), [filter](const ActivityEvent &event) {
            return SignalLog::includes(filter, event.kind);
        }));
        tabs.append({SignalLog::rawValue(filter), SignalLog::rawValue(filter), count});
    }
    m_tabs->setTabs(tabs);
    m_tabs->setSelection(SignalLog::rawValue(m_filter));

    QList<ActivityEvent> filtered;
    for (const ActivityEvent &event : events) {
        if (SignalLog::includes(m_filter, event.kind))
            filtered.append(event);
    }

    const bool drops = m_filter == SignalLog::Filter::drops;
    m_emptyLine->setContinuity(drops ? LineContinuity::solid : LineContinuity::dotted);
    m_emptyTitle->setText(drops ? PageTexts::noDrops : PageTexts::nothingLogged);
    m_emptyBody->setText(drops ? PageTexts::noDropsBody : PageTexts::nothingLoggedBody);
    // The button appears only when the current filter hides something and the log is not empty.
    m_showEverything->setVisible(m_filter != SignalLog::Filter::all && !events.isEmpty());

    m_grouped = SignalLog::byDay(filtered, QTimeZone::systemTimeZone());
    m_filteredCount = filtered.size();
    // Keeps rows that are already shown, but starts with at least one batch and never exceeds the
    // filtered total. With 45 filtered entries, an m_shown of 0 becomes min(45, max(0, 20)) = 20,
    // and an m_shown of 60 becomes 45.
    m_shown = std::min(m_filteredCount, std::max(m_shown, batch));
    showRows();
    // The cast gives both branches of the conditional one pointer type.
    QWidget *shown = filtered.isEmpty() ? m_empty : static_cast<QWidget *>(m_list);
    showWithFade(m_body, shown);
}

void SignalLogPage::showRows()
{
    // m_showingMore keeps at most one showMore queued at a time. Because the call is queued, the
    // current batch is laid out and painted before the next batch is added.
    if (m_shown < m_filteredCount && !m_showingMore) {
        m_showingMore = true;
        QMetaObject::invokeMethod(this, &SignalLogPage::showMore, Qt::QueuedConnection);
    }
    // The newest entries first, as many as have rows by now.
    QList<SignalLog::Day> visible;
    // Takes entries newest first until m_shown are covered, cutting the last day short. With
    // m_shown 20 and days of 12 and 15 entries, the first day keeps all 12 (8 left) and the second
    // keeps 8 (left -7), then the loop stops.
    qsizetype left = m_shown;
    for (const SignalLog::Day &day : std::as_const(m_grouped)) {
        if (left <= 0)
            break;
        visible.append(SignalLog::Day{day.start, day.events.mid(0, left)});
        left -= day.events.size();
    }
    QStringList keys;
    for (const SignalLog::Day &day : std::as_const(visible))
        keys.append(dayKey(day));
    // setKeys brings the sections into line with the visible days; each section is then filled
    // with the same now, so titles and ages agree.
    m_days->setKeys(keys);
    const QDateTime now = this->now();
    const QDate today = now.toLocalTime().date();
    const QLocale locale;
    for (const SignalLog::Day &day : std::as_const(visible)) {
        if (auto *section = static_cast<LogDay *>(m_days->row(dayKey(day))))
            section->setDay(day, dayTitle(day.start.date(), today, locale), now);
    }
    // The sections may have moved, so the pinned header is placed again. followClock comes last
    // and schedules the next wake from the same now.
    updatePinned();
    followClock(now);
}

// Uses the store's clock when the store has one, and system UTC time otherwise.
QDateTime SignalLogPage::now() const
{
    const auto &clock = m_store->services().clock;
    return clock ? clock->now() : QDateTime::currentDateTimeUtc();
}

// Any earlier wake is cancelled first. Without a store clock, or while the page is hidden, no new
// wake is scheduled.
void SignalLogPage::followClock(const QDateTime &now)
{
    stopFollowingClock();
    const auto &clock = m_store->services().clock;
    if (!clock || !isVisible())
        return;
    // "Today" turns into "Yesterday" at the local midnight.
    const QDateTime local = now.toLocalTime();
    // Seconds until the next local midnight, the latest moment the wake can happen.
    double seconds = local.msecsTo(local.date().addDays(1).startOfDay()) / 1000.0;
    // An age reads in minutes for its first hour, then in hours for a day, then in days
    // (weeks, months) at the coarsest.
    for (const LogDay *day : days()) {
        for (const LogRow *row : day->rows()) {
            const double elapsed = row->event().date.msecsTo(now) / 1000.0;
            // Seconds until an age's reading changes. At 125 s the unit is 60, giving 60 - 5 = 55
            // s; at 7300 s the unit is 3600, giving 3500 s. An event 30 s in the future (elapsed
            // -30) waits 90 s.
            const double unit = elapsed < 3600 ? 60 : elapsed < 86400 ? 3600 : 86400;
            seconds = std::min(seconds, elapsed < 0 ? 60 - elapsed : unit - std::fmod(elapsed, unit));
        }
    }
    // The wait is at least one second. The tick clears itself before showRows runs, and showRows
    // calls followClock again, which keeps the chain going.
    m_clockTick = clock->after(std::max(seconds, 1.0), this, [this] {
        m_clockTick.reset();
        showRows();
    });
}

void SignalLogPage::stopFollowingClock()
{
    // exchange empties the member before cancel runs.
    if (m_clockTick)
        std::exchange(m_clockTick, nullptr)->cancel();
}

void SignalLogPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hidden, the page let the clock run on without it.
    showRows();
}

void SignalLogPage::hideEvent(QHideEvent *event)
{
    stopFollowingClock();
    QWidget::hideEvent(event);
}

// The flag is cleared first so that showRows can queue the following batch.
void SignalLogPage::showMore()
{
    m_showingMore = false;
    m_shown = std::min(m_filteredCount, m_shown + batch);
    showRows();
}

// Finds the last section whose top is above the scroll offset, plus the top of the section after
// it. A section whose top equals the offset is not chosen, because its own header is already in
// view. When the next section's top comes within one header height, the pinned header is pushed
// up: with a height of 28, top 500 and nextY 520, the header sits at y = 20 - 28 = -8.
void SignalLogPage::updatePinned()
{
    const int top = m_list->verticalScrollBar()->value();
    const QList<LogDay *> sections = days();
    const QWidget *content = m_list->widget();
    LogDay *current = nullptr;
    int nextY = -1;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const int y = sections[i]->mapTo(content, QPoint(0, 0)).y();
        if (y < top) {
            current = sections[i];
            nextY = i + 1 < sections.size() ? sections[i + 1]->mapTo(content, QPoint(0, 0)).y() : -1;
        }
    }
    if (!current) {
        m_pinned->hide();
        return;
    }
    const int height = LogDayHeader::fixedHeight();
    int y = 0;
    if (nextY >= 0 && nextY - top < height)
        y = nextY - top - height;
    m_pinned->setTitle(current->header()->title());
    m_pinned->setGeometry(0, y, m_list->viewport()->width(), height);
    m_pinned->show();
    m_pinned->raise();
}

bool SignalLogPage::eventFilter(QObject *watched, QEvent *event)
{
    // Reacts only to the list's content widget, and only to resizes and layout requests.
    if (watched == m_list->widget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        updatePinned();
    return QWidget::eventFilter(watched, event);
}

void SignalLogPage::confirmClear()
{
    // Nothing happens when a confirmation is already open or when there is nothing to clear.
    if ((m_confirmation && m_confirmation->isVisible()) || m_store->events().isEmpty())
        return;
    // The button names a number; exactly those entries go, whatever arrives meanwhile.
    QSet<QUuid> counted;
    for (const ActivityEvent &event : m_store->events())
        counted.insert(event.id);

    const Confirmation confirmation{PageTexts::clearTitle, PageTexts::clearMessage,
                                    PageTexts::clearEntries(counted.size()), PageTexts::cancel};
    // The callback captures the store as a raw pointer and the id set by value, then clears
    // exactly those ids.
    m_confirmation = confirmation.present(this, m_store, [store = m_store.data(), counted] { store->clearEvents(counted); });
}

void SignalLogPage::paintEvent(QPaintEvent *)
{
    // Hands the widget to ThemedPalette::followInPaint and draws nothing else.
    ThemedPalette::followInPaint(this);
}
