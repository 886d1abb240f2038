#pragma once

#include <QTimer>
#include <QWidget>

// A small indeterminate progress spinner; its timer runs only while it is visible.
class KitSpinner : public QWidget
{
    Q_OBJECT

public:
    explicit KitSpinner(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};
