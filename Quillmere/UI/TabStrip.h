#pragma once

#include "MotionValue.h"

#include <QList>
#include <QRectF>
#include <QWidget>

#include <optional>

class NumericText;
class QPainter;

// A row of text tabs bound to the caller's selection, each with an optional count, and an
// underline that slides to the selected tab.
class TabStrip : public QWidget
{
    Q_OBJECT

public:
    struct Tab
    {
        QString id;                // tells the tabs apart
        QString label;             // shown as it is
        std::optional<int> count;  // shown beside the label when present, 0 included

        bool operator==(const Tab &) const = default;
    };

    explicit TabStrip(QWidget *parent = nullptr);

    // Room on either side of a tab for the focus ring around it: the first label starts
    // this far in from the strip's left edge.
    static constexpr int focusRoom = 6;

    QList<Tab> tabs() const { return m_tabs; }
    // Replaces the tabs; counts that change inside a withMotion() change roll.
    void setTabs(const QList<Tab> &tabs);

    std::optional<QString> selection() const { return m_selection; }
    // The caller's selection; none, or an id no tab has, selects no tab. Inside a
    // withMotion() change the underline slides along that animation, and the labels of the
    // tab left and the tab chosen change their weight and colour with it.
    void setSelection(const std::optional<QString> &id);

    qsizetype selectedIndex() const;
    QRectF tabRect(qsizetype index) const;
    // Where the underline is drawn now; empty while no tab is selected.
    QRectF underlineRect() const;
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user picked the tab `id`; emitted inside the change's withMotion().
    void selectionChanged(const QString &id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();
    void pick(qsizetype index);
    void moveUnderline(const MotionSpec *animation, bool wasSelected);
    void swapLabels(qsizetype previous, const MotionSpec *animation);
    void paintLabel(QPainter *painter, const QString &label, const QRectF &rect, bool selected) const;
    qsizetype indexAt(QPointF position) const;
    static QFont labelFont(bool selected);
    static QFont countFont();

    QList<Tab> m_tabs;
    QList<NumericText *> m_counts;
    QList<QRectF> m_rects;
    std::optional<QString> m_selection;
    qsizetype m_pressed = -1;
    MotionValue *m_underlineLeft;
    MotionValue *m_underlineWidth;
    MotionValue *m_underlineOpacity;
    MotionValue *m_labelSwap; // the two labels' change of look, 1 when settled
    qsizetype m_previousSelected = -1;
};
