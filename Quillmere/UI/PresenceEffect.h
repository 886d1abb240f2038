#pragma once

#include <QGraphicsEffect>

// Draws its widget faded and scaled about its centre: how a control looks while it enters
// or leaves. Meant for the length of a transition only; a widget at rest has no effect.
class PresenceEffect : public QGraphicsEffect
{
    Q_OBJECT

public:
    explicit PresenceEffect(QObject *parent = nullptr);

    double opacity() const { return m_opacity; }
    double scale() const { return m_scale; }
    void setOpacity(double opacity);
    void setScale(double scale);

protected:
    void draw(QPainter *painter) override;

private:
    double m_opacity = 1.0;
    double m_scale = 1.0;
};
