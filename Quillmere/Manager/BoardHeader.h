#pragma once

#include <QStringList>
#include <QWidget>

// The column header at the top of the board: LINE, then "THIS COMPUTER — LAST 10 MIN —
// SERVER" joined by hairlines over the signal lines (a compact "COMPUTER — 10 MIN —" when
// the column is narrow), then LATENCY · FREE over the figures.
class BoardHeader : public QWidget
{
    Q_OBJECT

public:
    explicit BoardHeader(double span, QWidget *parent = nullptr);

    double span() const { return m_span; }
    void setSpan(double seconds);

    // The signal column's labels as drawn at the current width.
    QStringList signalLabels() const;
    bool isCompact() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList labels(bool compact) const;
    double idealWidth(bool compact) const;

    double m_span;
};
