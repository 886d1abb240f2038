#pragma once

#include <QList>
#include <QWidget>

// A still drawing of this computer with three links to three stations, each live or not:
// the picture for routes and servers where there is nothing real to draw. It fills the
// size it is given.
class RouteDiagramPlaceholder : public QWidget
{
    Q_OBJECT

public:
    // One flag per link, top to bottom; a missing flag counts as not live.
    explicit RouteDiagramPlaceholder(const QList<bool> &live = {false, false, false}, QWidget *parent = nullptr);

    QList<bool> live() const { return m_live; }
    void setLive(const QList<bool> &live);

    // Where link i ends (its station node is centred 5 points further right).
    static QPointF linkEnd(int i, QSizeF size);
    static QPointF macCentre(QSizeF size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool isLive(int i) const { return i < m_live.size() && m_live.at(i); }

    QList<bool> m_live;
};
