#pragma once

#include <QWidget>

// A 1-point rule in the theme's rule colour, as long as it is laid out: across by default,
// or down.
class Hairline : public QWidget
{
    Q_OBJECT

public:
    explicit Hairline(QWidget *parent = nullptr);
    explicit Hairline(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
