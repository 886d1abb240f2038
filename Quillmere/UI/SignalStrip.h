#pragma once

#include <LineContinuity.h>

#include <QList>
#include <QString>
#include <QWidget>

class NumericText;
class QPainter;
class ShareStore;

// The small panel at the foot of the manager window's sidebar: "<live>/<total> LIVE", the
// number of lines that need attention ("2 down"), and one short segment per saved line in
// the line's own continuity. Clicking anywhere on it shows the signal log page. Hovering a
// segment names the line and its status. It repaints only when what it draws changed; a
// change of either count rolls the digits along the snappy spring, whoever made it.
//
// When the lines are too many for a segment each to show its continuity, the row shows one
// segment per continuity instead, as wide as its share of the lines but never too thin to
// read, so that a dropped line stays visible among hundreds; hovering it names its lines.
class SignalStrip : public QWidget
{
    Q_OBJECT

public:
    struct Segment
    {
        LineContinuity continuity = LineContinuity::dotted;
        QString help; // "<name>: <status label>"

        bool operator==(const Segment &) const = default;
    };
    struct Content
    {
        int connected = 0;
        int total = 0;
        int attention = 0;
        QList<Segment> segments;

        bool operator==(const Content &) const = default;
    };

    explicit SignalStrip(ShareStore &store, QWidget *parent = nullptr);

    static Content contentOf(const ShareStore &store);
    const Content &content() const { return m_content; }
    QString countText() const;
    QString downText() const; // empty when nothing needs attention

    // What the row draws: a segment per line, or a segment per continuity when the lines are
    // too many for the width; each with its help text.
    struct Piece
    {
        LineContinuity continuity = LineContinuity::dotted;
        QRectF rect;
        QString help;
    };
    QList<Piece> pieces() const;
    // The help text shown under the pointer at `position`.
    QString helpAt(QPointF position) const;

    // One segment of the strip in `rect` (2.5 points high), as the strip and the board draw it.
    static void paintSegment(QPainter *painter, const QRectF &rect, LineContinuity continuity, const QWidget *widget);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;

private:
    void refresh();
    QRectF segmentRow() const;

    ShareStore &m_store;
    Content m_content;
    NumericText *m_count;
    NumericText *m_down;
};
