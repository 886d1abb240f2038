#pragma once

#include "Theme.h"

#include <QWidget>

// A few lines (or a wrapped paragraph) of plain text in a Theme font and colour, resolved
// when it is painted. Never interprets markup, so names, hosts and messages from outside
// show exactly as they are.
class ThemeText : public QWidget
{
    Q_OBJECT

public:
    ThemeText(const QString &text, const QFont &font, ThemeColor color, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setColor(ThemeColor color);
    ThemeColor color() const { return m_color; }
    // How a line that does not fit is shortened (Qt::ElideNone: clipped). Without word wrap,
    // lines break only at "\n".
    void setElideMode(Qt::TextElideMode mode);
    // Wraps onto as many lines as the width needs, never cut.
    void setWordWrap(bool wrap);
    void setAlignment(Qt::Alignment alignment);

    // The text as it fits the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QStringList shownLines() const;

    QString m_text;
    ThemeColor m_color;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    bool m_wrap = false;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
