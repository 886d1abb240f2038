#pragma once

#include <ActivityEvent.h>
#include <SignalLog.h>

#include <QWidget>

#include <optional>

class ThemedLabel;

// One signal-log entry in a day of the Signal Log page: the time with seconds, a marker on
// the rail that joins the entries of one day, the title (the line's name or a word for the
// kind), the kind as a kicker when a line is named, the age, and the message below, which
// the user can select and copy.
class LogRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr double timeWidth = 70;
    static constexpr double markerWidth = 30;
    // The marker's centre lies this far below the top of the row.
    static constexpr double markerY = 8;

    explicit LogRow(QWidget *parent = nullptr);

    const ActivityEvent &event() const { return m_event; }
    bool isFirst() const { return m_first; }
    bool isLast() const { return m_last; }
    // The age is worked out against `now`.
    void setEntry(const ActivityEvent &event, bool first, bool last,
                  const QDateTime &now = QDateTime::currentDateTimeUtc());
    // Works the age out again against `now`.
    void refreshAge(const QDateTime &now);

    // The word for a kind: "Connected", "Server down", "Route", …
    static QString word(ActivityEvent::Kind kind);

    QString timeText() const { return m_time; }
    QString title() const;
    std::optional<QString> kicker() const;
    QString age() const { return m_age; }
    // The message as a selectable label. A row draws its message itself until the pointer
    // first comes over it or the keyboard focus first reaches it (or at once while assistive
    // technology is active), so that a long log opens without building a label per entry.
    ThemedLabel *messageLabel();
    bool hasMessageLabel() const { return m_message != nullptr; }
    // Where the rail is drawn, in row coordinates; none when it is not drawn.
    std::optional<QLineF> rail() const;
    QRectF markerRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    // The entry's accessor above shares its name with the widget's event handler.
    using QWidget::event;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    double messageHeight(int width) const;
    QRect messageRect() const;
    double contentX() const;
    double titleLineHeight() const;
    void updateAccessibleName();

    ActivityEvent m_event;
    bool m_first = true;
    bool m_last = true;
    QString m_time;
    QString m_age;
    ThemedLabel *m_message = nullptr;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
};
