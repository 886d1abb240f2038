#pragma once

#include "DemoCapture.h"
#include "DemoWindowShadow.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>

class QWidget;

// Films our own top-level windows by rendering each with QWidget::grab() at its place on
// the screen, in stacking order, honouring its window opacity. Needs no compositor and
// sees no other application's windows.
//
// Stacking follows the windows' layers (tool tips and popups over stay-on-top windows over
// normal ones), and within a layer the order in which they were last shown, raised or
// activated; windows never shown while this capture lived keep their creation order.
// A window is rendered again only after it repainted, so a still window costs a blit.
//
// As on a desktop, windows cast a soft drop shadow on what lies below them, except those
// flagged Qt::NoDropShadowWindowHint. The shadow is made again only when the window's size
// changes.
class DemoWindowCapture final : public QObject, public DemoCapture
{
public:
    DemoWindowCapture();

    bool hasWindowsIn(const QRect &region) const override;
    bool draw(QPainter &painter, const QRect &region) override;

    // Puts `window` on top of its layer, for stacking changes no event tells about.
    void raised(QWidget *window);

    // Our visible windows over `region`, bottom to top.
    QList<QWidget *> stack(const QRect &region) const;
    static bool castsShadow(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Shot
    {
        QPixmap pixmap;
        bool dirty = true;
        DemoWindowShadow shadow;
    };

    static int layer(const QWidget *window);
    // Forgets `window` once it is destroyed.
    void track(QWidget *window);
    Shot *shotOf(QWidget *window);
    static const DemoWindowShadow &shadowOf(Shot &shot);

    QHash<QWidget *, quint64> m_raisedAt;
    quint64 m_sequence = 0;
    QHash<QWidget *, Shot> m_shots;
};
