#pragma once

#include <QWidget>

// The demo's main window: it always draws as the focused window, whether or not the
// desktop gave it the focus, so a recording never shows it greyed out.
class DemoKeyWindow : public QWidget
{
public:
    explicit DemoKeyWindow(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void drawAsActive();
};
