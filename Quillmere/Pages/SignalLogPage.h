#pragma once

#include <ActivityEvent.h>
#include <SignalLog.h>

#include <QDate>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <memory>

class ClockTimer;
class KeyedList;
class LogDay;
class LogDayHeader;
class PageHeader;

class QPushButton;
class PageScrollArea;
class QStackedLayout;
class ShareStore;
class SignalLine;
class TabStrip;
class ThemedLabel;

// The manager window's Signal Log page: the summary, four filter tabs with their counts, and
// the log by day, newest first, each day's header pinned while its entries scroll under it.
// "Clear…" asks first and then removes exactly the entries its button counted.
class SignalLogPage : public QWidget
{
    Q_OBJECT

public:
    explicit SignalLogPage(ShareStore &store, QWidget *parent = nullptr);

    // "5 drops · 6 recoveries · kept 30 days"
    static QString summary(const QList<ActivityEvent> &events, int retentionDays);
    // "Today · 7 Dec", "Yesterday · 6 Dec", "Mon · 4 Dec", in the locale's order.
    static QString dayTitle(const QDate &day, const QDate &today, const QLocale &locale);

    SignalLog::Filter filter() const { return m_filter; }
    void setFilter(SignalLog::Filter filter);

    PageHeader *header() const { return m_header; }
    TabStrip *tabs() const { return m_tabs; }
    QPushButton *clearButton() const { return m_clear; }
    QWidget *emptyState() const { return m_empty; }
    ThemedLabel *emptyTitle() const { return m_emptyTitle; }
    ThemedLabel *emptyBody() const { return m_emptyBody; }
    SignalLine *emptyLine() const { return m_emptyLine; }
    QPushButton *showEverythingButton() const { return m_showEverything; }
    PageScrollArea *list() const { return m_list; }
    QList<LogDay *> days() const;
    // The header pinned at the top of the list while its day scrolls under it.
    LogDayHeader *pinnedHeader() const { return m_pinned; }
    // How many entries have rows now; the rest follow a batch per turn of the loop.
    qsizetype shownEntries() const { return m_shown; }
    static constexpr qsizetype batch = 20;

    // The clear confirmation while it is open.
    QMessageBox *clearConfirmation() const { return m_confirmation; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildEmptyState();
    QWidget *buildList();
    void refresh();
    void refreshSummary();
    void updatePinned();
    void confirmClear();
    void showMore();
    void showRows();
    QDateTime now() const;
    // Wakes the page when the first shown age or day title is due to read differently.
    void followClock(const QDateTime &now);
    void stopFollowingClock();

    QPointer<ShareStore> m_store;
    SignalLog::Filter m_filter = SignalLog::Filter::all;
    PageHeader *m_header;
    QPushButton *m_clear;
    TabStrip *m_tabs;
    QStackedLayout *m_body = nullptr;
    QWidget *m_empty = nullptr;
    SignalLine *m_emptyLine = nullptr;
    ThemedLabel *m_emptyTitle = nullptr;
    ThemedLabel *m_emptyBody = nullptr;
    QPushButton *m_showEverything = nullptr;
    PageScrollArea *m_list = nullptr;
    KeyedList *m_days = nullptr;
    LogDayHeader *m_pinned = nullptr;
    QPointer<QMessageBox> m_confirmation;
    // How many of the filtered entries have rows. A long log gets its rows a screenful at
    // a time, one batch per turn of the event loop, so that no frame waits for all of them.
    qsizetype m_shown = 0;
    bool m_showingMore = false;
    // The filtered log by day, worked out when the log or the filter changes.
    QList<SignalLog::Day> m_grouped;
    qsizetype m_filteredCount = 0;
    // While shown, the call that brings ages and day titles up to the clock.
    std::shared_ptr<ClockTimer> m_clockTick;
};
