#pragma once

#include <QScrollArea>

// The vertical scroller of a page's content: no frame, no background of its own (the
// page's paper shows through), never sideways; the content is as wide as the page. It is
// no Tab stop of its own, and it scrolls to the control that takes the focus.
class PageScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit PageScrollArea(QWidget *parent = nullptr);

    // Scrolls `content`, which keeps no background of its own either.
    void setContent(QWidget *content);
};
