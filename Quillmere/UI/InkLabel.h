#pragma once

#include "Theme.h"

#include <QLabel>

// A plain-text label whose ink is a Theme colour, resolved each time it is drawn.
class InkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit InkLabel(const QString &text = QString(), const QFont &font = Theme::Typo::body(),
                         ThemeColor color = Theme::ink, QWidget *parent = nullptr);

    ThemeColor color() const { return m_color; }
    void setColor(ThemeColor color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeColor m_color;
};
