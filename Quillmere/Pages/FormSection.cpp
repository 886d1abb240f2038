/*
 * Builds one section of a settings form: a kicker header over a `Panel`, with rows added one by
 * one to the panel's zero-margin column. Each row is wrapped in its own padded widget that is a
 * direct child of the panel. `Panel::paintEvent` finds those children to draw the hairlines
 * between them, so anything else parented directly to the panel would also get a line.
 */
#include "FormSection.h"

#include "Kicker.h"
#include "Theme.h"
#include "ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Used as each row's top and bottom margin and as the margin that tells the last row apart from
// the others when the hairlines are drawn.
constexpr int rowPadding = 10;
// Insets the row content, the hairline ends and the header by the same amount, so all three line
// up.
constexpr int sidePadding = 14;

// The rounded panel behind a section's rows, with a hairline under every row but the last.
class Panel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = Theme::appearance(this);
        QPainterPath shape;
        // The half-pixel inset keeps the 1 px border on pixel centres.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::Radius::panel, Theme::Radius::panel);
        painter.fillPath(shape, Theme::panel.resolve(appearance));
        painter.setPen(QPen(Theme::rule.resolve(appearance), 1.0));
        painter.drawPath(shape);
        const auto rows = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (const QWidget *row : rows) {
            // Hidden rows take no hairline. A row ending within `rowPadding` of the bottom is the
            // last one: in a panel 100 high with two 50-high rows, the first ends at 49 and gets a
            // line, while the second ends at 99, which is past 90, so it gets none.
            if (!row->isVisible() || row->geometry().bottom() >= height() - rowPadding)
                continue;
            // With zero spacing the next row starts at bottom + 1, so the line falls on that row's
            // first pixel row, inside its top padding.
            const double y = row->geometry().bottom() + 1.5;
            painter.drawLine(QPointF(sidePadding, y), QPointF(width() - sidePadding, y));
        }
    }
};

} // namespace

FormSection::FormSection(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_panel(new Panel(this))
    , m_rows(new QVBoxLayout(m_panel))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *header = new Kicker(title, Theme::ink3, this);
    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(sidePadding, 0, 0, 0);
    headerRow->addWidget(header);
    column->addLayout(headerRow);
    column->addWidget(m_panel);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
}

QFont FormSection::captionFont()
{
    return Theme::systemFont(10.5);
}

ThemedLabel *FormSection::addRow(const QString &label, QWidget *control)
{
    auto *row = new QWidget(m_panel);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(sidePadding, rowPadding, sidePadding, rowPadding);
    auto *text = new ThemedLabel(label, Theme::Typo::body(), Theme::ink, row);
    // The label's stretch of 1 pushes the control to the trailing edge.
    layout->addWidget(text, 1);
    layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_rows->addWidget(row);
    return text;
}

void FormSection::addRow(QWidget *content)
{
    auto *row = new QWidget(m_panel);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(sidePadding, rowPadding, sidePadding, rowPadding);
    layout->addWidget(content);
    m_rows->addWidget(row);
}

ThemedLabel *FormSection::addCaption(const QString &text)
{
    // The caption is its own row, so it gets the hairline of the row above it like any other row.
    auto *caption = new ThemedLabel(text, captionFont(), Theme::ink2);
    caption->setWordWrap(true);
    addRow(caption);
    return caption;
}
