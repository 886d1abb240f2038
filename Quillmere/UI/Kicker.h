#pragma once

#include "Theme.h"

#include <QWidget>

// A small upper-case caption in the monospaced kicker type, on one line.
class Kicker : public QWidget
{
    Q_OBJECT

public:
    explicit Kicker(const QString &text = QString(), ThemeColor color = Theme::ink3, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    ThemeColor color() const { return m_color; }
    void setColor(ThemeColor color);

    // The text as drawn: upper case.
    QString displayText() const { return m_text.toUpper(); }
    static QFont font();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    ThemeColor m_color;
};
