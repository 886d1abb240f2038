#pragma once

#include <QWidget>

class QVariantAnimation;

// The guide's step indicator: one short bar per page, the current one long and in the
// live gradient, the pages passed in secondary ink and those ahead faint.
class PageDots : public QWidget
{
    Q_OBJECT

public:
    PageDots(int index, int count, QWidget *parent = nullptr);

    int index() const { return m_index; }
    int count() const { return m_count; }
    void setIndex(int index);

    // The bars as drawn at rest: x, width, and which ink.
    enum class Ink { live, passed, ahead };
    struct Bar
    {
        double x = 0;
        double width = 0;
        Ink ink = Ink::ahead;
        bool operator==(const Bar &) const = default;
    };
    static QList<Bar> bars(int index, int count);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_index;
    int m_count;
    double m_shown; // the index being drawn, between two pages while it moves
    QVariantAnimation *m_move;
};
