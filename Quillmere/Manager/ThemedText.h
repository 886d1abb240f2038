#pragma once

#include <Theme.h>

#include <QWidget>

// A few lines of plain text in one font and one Theme colour, resolved at paint time, so it
// follows the appearance without a palette of its own. Lines break only at "\n"; a line
// wider than the widget is cut at its end.
class ThemedText : public QWidget
{
    Q_OBJECT

public:
    ThemedText(const QString &text, const QFont &font, ThemeColor color, Qt::Alignment alignment = Qt::AlignLeft,
               QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    ThemeColor m_color;
    Qt::Alignment m_alignment;
};
