#pragma once

#include "Theme.h"

#include <QLabel>

// A label in one of the theme's colours and fonts, resolved when it is drawn so that it
// follows the appearance. Plain text unless told otherwise.
class ThemedLabel : public QLabel
{
    Q_OBJECT

public:
    ThemedLabel(const QString &text, const QFont &font, ThemeColor color, QWidget *parent = nullptr);

    ThemeColor color() const { return m_color; }
    void setColor(ThemeColor color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeColor m_color;
};
