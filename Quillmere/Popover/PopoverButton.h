#pragma once

#include "Theme.h"

#include <QAbstractButton>

// A borderless button of the popover: an optional symbol and an optional label in one
// colour, dimmed while pressed or disabled, its whole rectangle clickable. It keeps room
// around its content for the focus ring.
class PopoverButton : public QAbstractButton
{
    Q_OBJECT

public:
    // The room on the left and right, and above and below, of a button without a frame.
    static constexpr QSize focusRoom{5, 2};

    PopoverButton(const QString &symbol, const QString &label, const QFont &font, ThemeColor color,
                  QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    // The help shown under the pointer: plain text, whatever it holds.
    void setHelp(const QString &help);
    // Fixed size instead of the label's own.
    void setFrame(QSize size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    ThemeColor m_color;
    QSize m_frame;
};
