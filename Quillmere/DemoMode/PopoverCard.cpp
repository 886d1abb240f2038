/*
 * Wraps content in a floating card. The card paints a rounded, window-coloured shape; the content
 * fills it through a layout without margins and is masked to the same rounded path on each resize;
 * a border child sized to the card sits above the content and draws the hairline. card() and
 * cornerRadius give all three shapes.
 */
#include "PopoverCard.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace {

QPainterPath card(const QRectF &bounds)
{
    QPainterPath path;
    path.addRoundedRect(bounds, PopoverCard::cornerRadius, PopoverCard::cornerRadius);
    return path;
}

// The hairline border, drawn over the content.
class CardBorder : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.12), 1));
        // The half-pixel inset keeps the 1 px pen, which is centred on the path, wholly inside the
        // widget.
        painter.drawPath(card(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
    }
};

} // namespace

PopoverCard::PopoverCard(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    m_border = new CardBorder(this);
    // Clicks pass through the border to the content beneath it.
    m_border->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_border->raise();
}

void PopoverCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The content is cut to the card's corners; the border is drawn over it by the card.
    m_content->setMask(QRegion(card(QRectF(m_content->rect())).toFillPolygon().toPolygon()));
    m_border->setGeometry(rect());
}

void PopoverCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(card(QRectF(rect())), palette().color(QPalette::Window));
}
