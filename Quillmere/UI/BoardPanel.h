#pragma once

#include "Theme.h"

#include <QWidget>

class QPainter;

// The raised panel the board, the signal strip and the route cards sit on: the panel colour
// in a rounded rectangle with a 1-point rule-coloured border drawn inside its edge.
//
//   auto *panel = new BoardPanel(Theme::Radius::panel);
//   auto *layout = new QVBoxLayout(panel);   // children go on the panel
//
// Or paint it yourself: BoardPanel::paint(&painter, rect(), 8, Theme::appearance(this)).
class BoardPanel : public QWidget
{
    Q_OBJECT

public:
    explicit BoardPanel(double radius = Theme::Radius::panel, QWidget *parent = nullptr);

    double radius() const { return m_radius; }

    static void paint(QPainter *painter, const QRectF &rect, double radius, Appearance appearance);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
};
