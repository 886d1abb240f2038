/*
 * Draws the guide's step indicator and eases it between pages. `bars` gives the resting layout as
 * plain data, and `paintEvent` derives each bar from `m_shown`, a fractional index. `setIndex`
 * drives `m_shown` through `m_move`, whose value changes repaint the widget, so a page change
 * reads as the long bar sliding across.
 */
#include "PageDots.h"

#include "Motion.h"
#include "OnboardingTexts.h"
#include "Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Bars are this tall and are drawn as capsules with a radius of half this, so their ends are fully
// round.
constexpr double barHeight = 2;
constexpr double spacing = 4;
constexpr double currentWidth = 22;
constexpr double otherWidth = 10;

} // namespace

PageDots::PageDots(int index, int count, QWidget *parent)
    : QWidget(parent)
    , m_index(index)
    , m_count(count)
    , m_shown(index)
    , m_move(new QVariantAnimation(this))
{
    setAccessibleName(OnboardingTexts::step(index, count));
    // Each animation step stores the in-between index and repaints; the widths and inks come from
    // it in `paintEvent`.
    connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shown = value.toDouble();
        update();
    });
}

void PageDots::setIndex(int index)
{
    // Setting the same index again leaves any running slide alone.
    if (index == m_index)
        return;
    m_index = index;
    setAccessibleName(OnboardingTexts::step(index, m_count));
    // Stopping first lets a new move start from wherever `m_shown` has reached, so a quick second
    // click continues from mid-slide instead of jumping.
    m_move->stop();
    // A hidden widget snaps to the new index, since no one would see the slide.
    if (!isVisible()) {
        m_shown = index;
        update();
        return;
    }
    Motion::configure(m_move, Motion::effective(Motion::spring()));
    m_move->setStartValue(m_shown);
    m_move->setEndValue(double(index));
    m_move->start();
}

// Walks left to right, advancing by width plus spacing. For index 1 of 4: x 0 w 10 passed, x 14 w
// 22 live, x 40 w 10 ahead, x 54 w 10 ahead.
QList<PageDots::Bar> PageDots::bars(int index, int count)
{
    QList<Bar> result;
    double x = 0;
    for (int i = 0; i < count; ++i) {
        const Ink ink = i == index ? Ink::live : (i < index ? Ink::passed : Ink::ahead);
        const double width = i == index ? currentWidth : otherWidth;
        result.append({x, width, ink});
        x += width + spacing;
    }
    return result;
}

QSize PageDots::sizeHint() const
{
    // One long bar plus a short bar and a gap for each other page: for 4 pages, 22 + 3 × 14 = 64.
    const double width = currentWidth + (m_count - 1) * (otherWidth + spacing);
    return {int(std::ceil(width)), 8};
}

void PageDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Theme::appearance(this);
    const double top = (height() - barHeight) / 2;
    double x = 0;
    for (int i = 0; i < m_count; ++i) {
        // How much of the current bar's length this one has while the index moves.
        const double nearness = std::max(0.0, 1.0 - std::abs(m_shown - i));
        // Between neighbours the two nearness values add up to 1, so their extra lengths add up to
        // one long bar's and the row keeps its total width. At `m_shown` 1.25, bar 1 is 19 wide
        // and bar 2 is 13.
        const double width = otherWidth + (currentWidth - otherWidth) * nearness;
        const QRectF bar(x, top, width, barHeight);
        QPainterPath capsule;
        capsule.addRoundedRect(bar, barHeight / 2, barHeight / 2);
        // Only a bar more than halfway to current takes the live gradient; the others are coloured
        // by whether they lie behind `m_shown`.
        if (nearness > 0.5)
            painter.fillPath(capsule, Theme::live(bar.topLeft(), bar.topRight(), appearance));
        else
            painter.fillPath(capsule, (i < m_shown ? Theme::ink2 : Theme::ruleStrong).resolve(appearance));
        x += width + spacing;
    }
}
