#pragma once

#include "Theme.h"

#include <Toast.h>

#include <QWidget>

class QVariantAnimation;

// One toast drawn as a small raised card: the tinted symbol, then at most two lines of
// text, a thin live-gradient bar along its foot, and a soft shadow. The widget is larger
// than the card by the shadow's margin (cardRect() is the card). The symbol bounces once
// when the card is first shown. Clicking the card emits clicked().
//
// The text is shown exactly as given (plain text, never markup).
class ToastView : public QWidget
{
    Q_OBJECT

public:
    explicit ToastView(const Toast &toast, QWidget *parent = nullptr);

    const Toast &toast() const { return m_toast; }
    // The card's widest width; the text wraps (then is cut after two lines) to stay within it.
    void setMaximumCardWidth(double width);
    QRectF cardRect() const;
    // How much of the card is drawn, 0...1; the overlay fades cards in and out with it.
    void setPresence(double presence);
    double presence() const { return m_presence; }
    // The text as laid out: at most two lines, the second elided.
    QStringList shownLines() const;

    static QColor tintColor(ToastTint tint, Appearance appearance);
    static QMargins shadowMargins();

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QSizeF cardSize() const;
    QStringList layoutLines(double textWidth) const;

    Toast m_toast;
    double m_maxCardWidth = 480;
    double m_presence = 1.0;
    bool m_bounced = false;
    QVariantAnimation *m_bounce;
};
