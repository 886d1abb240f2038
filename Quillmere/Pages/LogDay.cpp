/*
 * Lays out one day of the log by hand, with no QLayout: a fixed-height header at the top and a
 * KeyedList of LogRows below it. The list is given its own height for the current width. setDay()
 * hands the day's event ids to the list as keys, then fills each row with its event and with
 * whether it is first or last, which LogRow uses to end its rail. place() runs after setDay(), on
 * each resize and on each layout request, so the list's geometry keeps up with its rows' heights.
 */
#include "LogDay.h"

#include "Kicker.h"
#include "KeyedList.h"
#include "LogRow.h"
#include "Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

LogDayHeader::LogDayHeader(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(fixedHeight());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int LogDayHeader::fixedHeight()
{
    // Top space, one line of the kicker font and bottom space, rounded up so the header never cuts
    // off its text.
    return int(std::ceil(Theme::Space::l + QFontMetricsF(Kicker::font()).height() + Theme::Space::s));
}

void LogDayHeader::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    setAccessibleName(title);
    update();
}

void LogDayHeader::setIndent(double indent)
{
    m_indent = indent;
    update();
}

void LogDayHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Appearance appearance = Theme::appearance(this);
    painter.fillRect(rect(), Theme::paper.resolve(appearance));
    const QFont font = Kicker::font();
    painter.setFont(font);
    painter.setPen(Theme::ink2.resolve(appearance));
    // The baseline sits one ascent below the Space::l that fixedHeight() reserves above the text.
    painter.drawText(QPointF(m_indent, Theme::Space::l + QFontMetricsF(font).ascent()), m_title.toUpper());
}

LogDay::LogDay(QWidget *parent)
    : QWidget(parent)
    , m_header(new LogDayHeader(this))
    , m_rows(new KeyedList([](const QString &) { return new LogRow; }, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LogDay::setDay(const SignalLog::Day &day, const QString &title, const QDateTime &now)
{
    m_header->setTitle(title);
    QStringList keys;
    keys.reserve(day.events.size());
    for (const ActivityEvent &event : day.events)
        keys.append(event.id.toString());
    m_rows->setKeys(keys);
    for (qsizetype i = 0; i < day.events.size(); ++i) {
        // A key that yields no row is skipped, not filled.
        if (auto *row = static_cast<LogRow *>(m_rows->row(keys.at(i))))
            row->setEntry(day.events.at(i), i == 0, i == day.events.size() - 1, now);
    }
    updateGeometry();
    place();
}

void LogDay::refreshAges(const QDateTime &now)
{
    for (LogRow *row : rows())
        row->refreshAge(now);
}

LogRow *LogDay::row(const QUuid &id) const
{
    return static_cast<LogRow *>(m_rows->row(id.toString()));
}

QList<LogRow *> LogDay::rows() const
{
    QList<LogRow *> list;
    for (const QString &key : m_rows->keys())
        list.append(static_cast<LogRow *>(m_rows->row(key)));
    return list;
}

int LogDay::heightForWidth(int width) const
{
    return LogDayHeader::fixedHeight() + m_rows->heightForWidth(width);
}

QSize LogDay::sizeHint() const
{
    const int width = std::max(this->width(), 480);
    return QSize(width, heightForWidth(width));
}

void LogDay::resizeEvent(QResizeEvent *)
{
    place();
}

bool LogDay::event(QEvent *event)
{
    // A child asks for a new layout when, for example, a row's height changes. This widget has no
    // layout to answer that, so it recomputes its own size hint and re-places the list here.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void LogDay::place()
{
    const int header = LogDayHeader::fixedHeight();
    m_header->setGeometry(0, 0, width(), header);
    m_rows->setGeometry(0, header, width(), m_rows->heightForWidth(width()));
}
