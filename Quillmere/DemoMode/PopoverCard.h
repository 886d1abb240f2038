#pragma once

#include <QWidget>

// The tray popup's content as a floating card on the demo stage: on the window colour,
// with rounded corners and a hairline border. Sized to the content's own size hint.
class PopoverCard : public QWidget
{
public:
    static constexpr double cornerRadius = 12;

    explicit PopoverCard(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_content;
    QWidget *m_border;
};
