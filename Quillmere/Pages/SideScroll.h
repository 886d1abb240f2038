#pragma once

#include <QScrollArea>

// A frameless, see-through area that shows its content at its full height and scrolls it
// sideways when it is wider than the room it is given.
class SideScroll : public QScrollArea
{
    Q_OBJECT

public:
    explicit SideScroll(QWidget *content, QWidget *parent = nullptr);

    bool isScrolling() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_scrolling = false;
};
