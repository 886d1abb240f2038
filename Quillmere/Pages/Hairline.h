#pragma once

#include <QWidget>

// A 1-point rule in the theme's rule colour, as wide as it is laid out.
class Hairline : public QWidget
{
    Q_OBJECT

public:
    explicit Hairline(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
