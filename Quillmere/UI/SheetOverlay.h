#pragma once

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

// The layer a sheet lies on inside its window: it covers the whole window, dims what lies
// beneath and takes its clicks, and holds the sheet at its centre. A window smaller than the
// sheet scrolls the sheet rather than cut it off. Being part of the window, the sheet moves
// and stacks with it on every platform; a compositor that places dialogs as it likes (on
// Wayland) never sees a window of its own.
class SheetOverlay : public QWidget
{
    Q_OBJECT

public:
    // Space kept between the sheet and the window's edges.
    static constexpr int margin = 16;

    explicit SheetOverlay(QWidget *window);

    // Lays `sheet` (made a plain child widget) on the layer and shows the layer.
    void hold(QWidget *sheet);
    void release();

    QWidget *sheet() const { return m_sheet; }
    // The window size that shows the held sheet whole, margins included.
    QSize neededSize() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_window;
    QScrollArea *m_scroll;
    QWidget *m_stage;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_sheet;
};
