#pragma once

#include "Theme.h"

#include <QWidget>

class NumericText;

// One line of text whose digits roll when it changes inside an animated store change.
class RollingText : public QWidget
{
    Q_OBJECT

public:
    RollingText(const QFont &font, ThemeColor color, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NumericText *m_text;
    ThemeColor m_color;
};
