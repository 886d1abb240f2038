#pragma once

#include <SignalLog.h>

#include <QWidget>

class KeyedList;
class LogRow;

// The header of one day of the signal log: the day's title as a kicker on the page's paper,
// which hides the rows that scroll under it while it is pinned.
class LogDayHeader : public QWidget
{
    Q_OBJECT

public:
    explicit LogDayHeader(QWidget *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // Where the title starts from the left edge.
    void setIndent(double indent);

    static int fixedHeight();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    double m_indent = 0;
};

// One day of the signal log: its header over its entries, newest first, one row per entry
// kept by the entry's id.
class LogDay : public QWidget
{
    Q_OBJECT

public:
    explicit LogDay(QWidget *parent = nullptr);

    // Ages are worked out against `now`.
    void setDay(const SignalLog::Day &day, const QString &title, const QDateTime &now);
    // Works every row's age out again.
    void refreshAges(const QDateTime &now);

    LogDayHeader *header() const { return m_header; }
    LogRow *row(const QUuid &id) const;
    QList<LogRow *> rows() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void place();

    LogDayHeader *m_header;
    KeyedList *m_rows;
};
