#pragma once

#include <QWidget>

class QVariantAnimation;

// A small indeterminate spinner: an arc turning while the widget is shown; nothing runs
// while it is hidden.
class BusySpinner : public QWidget
{
    Q_OBJECT

public:
    enum class Size {
        regular, // in a line's action column
        small,   // beside a heading
    };

    explicit BusySpinner(QWidget *parent = nullptr);
    explicit BusySpinner(Size size, QWidget *parent = nullptr);

    // Keeps the arc still while the desktop asks for reduced motion.
    void setStillWhenMotionReduced(bool still);

    bool isSpinning() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Size m_size;
    bool m_stillWhenMotionReduced = false;
    QVariantAnimation *m_turn;
};
