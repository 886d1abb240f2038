#include "SheetOverlay.h"

#include "ScrollToFocus.h"
#include "Theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr ThemeColor scrim = ThemeColor::dynamic(0x0F1B2D, 0x000000, 0.32, 0.5);
constexpr ThemeColor shadow = ThemeColor::dynamic(0x0F1B2D, 0x000000, 0.05, 0.12);
constexpr ThemeColor edge = ThemeColor::dynamic(0x0F1B2D, 0xE4EBF5, 0.18, 0.16);
constexpr int shadowSteps = 6;

} // namespace

SheetOverlay::SheetOverlay(QWidget *window)
    : QWidget(window)
    , m_window(window)
    , m_scroll(new QScrollArea(this))
    , m_stage(new QWidget)
    , m_layout(new QVBoxLayout(m_stage))
{
    // Clicks and wheel turns on the dimmed part stop here, short of the window beneath.
    setAttribute(Qt::WA_NoMousePropagation);
    hide();
    // Only the scrim is painted here: the scroll area and its stage let it show through.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // A sheet larger than its window: Tab down to its buttons brings them into view.
    ScrollToFocus::follow(m_scroll);
    m_scroll->setWidgetResizable(true);
    m_layout->setContentsMargins(margin, margin, margin, margin);
    m_scroll->setWidget(m_stage);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_stage->setAutoFillBackground(false); // setWidget() turned it on
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    window->installEventFilter(this);
}

void SheetOverlay::hold(QWidget *sheet)
{
    if (m_sheet && m_sheet != sheet)
        m_sheet->removeEventFilter(this);
    m_sheet = sheet;
    // A dialog made for a window of its own becomes part of this one; it keeps its own
    // background, which its window used to paint.
    sheet->setParent(m_stage, Qt::Widget);
    sheet->setAutoFillBackground(true);
    // The layout places it: a dialog would otherwise centre itself on the screen as it shows.
    sheet->setAttribute(Qt::WA_Moved);
    sheet->installEventFilter(this);
    m_layout->addWidget(sheet, 0, Qt::AlignCenter);
    setGeometry(m_window->rect());
    show();
    raise();
}

void SheetOverlay::release()
{
    if (m_sheet) {
        m_sheet->removeEventFilter(this);
        m_layout->removeWidget(m_sheet);
    }
    m_sheet = nullptr;
    hide();
}

QSize SheetOverlay::neededSize() const
{
    if (!m_sheet)
        return {};
    return m_sheet->size().expandedTo(m_sheet->minimumSizeHint()) + QSize(2 * margin, 2 * margin);
}

bool SheetOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        setGeometry(m_window->rect());
    else if (watched == m_sheet && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        update();
    return QWidget::eventFilter(watched, event);
}

void SheetOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), scrim.resolve(this));
    if (!m_sheet || !m_sheet->isVisible())
        return;
    const QRectF sheet(m_sheet->mapTo(this, QPoint(0, 0)), m_sheet->size());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow.resolve(this));
    // A soft shadow that falls a little below the sheet, built from a few widening rings.
    for (int step = shadowSteps; step > 0; --step) {
        const QRectF ring = sheet.adjusted(-step, -step + 2, step, step + 2);
        painter.drawRoundedRect(ring, step + 2, step + 2);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(edge.resolve(this), 1));
    painter.drawRect(sheet.adjusted(-0.5, -0.5, 0.5, 0.5));
}
