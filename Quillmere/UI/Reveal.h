#pragma once

#include "Motion.h"

#include <QWidget>

class MotionValue;

// A place for one widget that opens and closes: its height eases between nothing and the
// widget's own height (with a gap above it) while the widget fades in or out, so what lies
// below in a layout moves along instead of jumping. The widget keeps its size all the way
// and is clipped, never squeezed. At rest it is plainly shown or hidden, with no effect.
class Reveal : public QWidget
{
    Q_OBJECT

public:
    Reveal(QWidget *content, int gap, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    bool isOpen() const { return m_open; }
    // Opens or closes along `animation` while on screen, at once otherwise or without one.
    void setOpen(bool open, const MotionSpec *animation);
    bool isAnimating() const;
    // How far open: 0 closed, 1 open (a spring may pass 1 for a moment).
    MotionValue *presence() const { return m_presence; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int contentHeight(int width) const;
    int scaled(int height) const;
    void apply();

    QWidget *m_content;
    int m_gap;
    bool m_open = true;
    MotionValue *m_presence;
};
