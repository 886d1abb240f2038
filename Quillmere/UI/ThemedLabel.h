#pragma once

#include "Theme.h"

#include <QLabel>

// A plain-text label in one of the theme's colours and fonts; the colour is resolved each
// time it is drawn, so it follows the appearance.
class ThemedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ThemedLabel(const QString &text = QString(), const QFont &font = Theme::Typo::body(),
                         ThemeColor color = Theme::ink, QWidget *parent = nullptr);

    ThemeColor color() const { return m_color; }
    void setColor(ThemeColor color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeColor m_color;
};
